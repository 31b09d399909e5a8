// The end of a program leaves every database whole in its file: the log of
// each file is written back and removed, and copies the layer makes hold
// every committed row.
#include "calls_sample.h"
#include "common/other_program.h"
#include "platform/dao.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using sample::errorOf;

const char *kSchema = "CREATE TABLE Zapisi (Indeks INTEGER PRIMARY KEY AUTOINCREMENT, Body TEXT);";

class Ends : public ::testing::Test {
protected:
    QTemporaryDir dir, copies;
    QString make(const QString &name) {
        const QString made = sample::CreateFromSchema(dir.path(), kSchema);
        const QString file = dir.path() + "/" + name;
        EXPECT_TRUE(QFile::rename(made, file));
        return file;
    }
    static dao::Database open(const QString &file) { return dao::OpenDatabase(file, false, false, ";PWD=secret"); }
    static void add(dao::Database &db, int n) {
        for (int i = 0; i < n; ++i) db.Execute(QStringLiteral("INSERT INTO Zapisi (Body) VALUES ('row %1')").arg(i));
    }
    // A file of n rows that no connection holds, without a log.
    QString withRows(const QString &name, int n) {
        const QString file = make(name);
        {
            dao::Database db = open(file);
            add(db, n);
        }
        dao::CloseEveryConnection();
        EXPECT_TRUE(logsGone(file));
        return file;
    }
    static bool logsGone(const QString &file) {
        return !QFile::exists(file + "-wal") && !QFile::exists(file + "-shm");
    }
    // The rows of a copy of the file alone, as an administrator's backup of
    // the .mdb files would hold them; -1 when it cannot be read.
    int rowsOfCopy(const QString &file) {
        const QString copy = copies.path() + "/" + QFileInfo(file).fileName();
        QFile::remove(copy);
        if (!QFile::copy(file, copy)) return -1;
        return rowsOf(copy);
    }
    static int rowsOf(const QString &file) { return other_program::RowsOf(file, "Zapisi"); }
    // Another program's connection that stays open, so that no connection
    // of the layer is the file's last and the log stays beside it.
    static sqlite3 *keepOpen(const QString &file) {
        sqlite3 *h = nullptr;
        sqlite3_open_v2(QFile::encodeName(file).constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(h, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        return h;
    }
    void TearDown() override { dao::ReleaseConnections(); }
};

// Rows committed on several connections, pooled and in use, one of them in
// the middle of a list and with a prepared statement in its cache, one with
// a transaction open: after the close no log is left, the files alone hold every
// committed row and nothing of the open transaction.
TEST_F(Ends, ClosingEveryConnectionWritesEachLogBackAndRemovesIt) {
    const QString a = make("a.mdb"), b = make("b.mdb");
    dao::Database first = open(a);
    add(first, 120);
    dao::Database second = open(a);
    add(second, 30);
    {
        dao::Database pooled = open(b);
        add(pooled, 40);
    }
    dao::Recordset list = first.OpenRecordset("SELECT * FROM Zapisi ORDER BY Indeks", dao::dbOpenDynaset);
    list.MoveNext();
    dao::Command insert = first.Prepare("INSERT INTO Zapisi (Body) VALUES (?)");
    insert.Execute({QStringLiteral("prepared")});
    second.BeginTrans();
    add(second, 7);
    ASSERT_TRUE(QFile::exists(a + "-wal"));
    ASSERT_TRUE(QFile::exists(b + "-wal"));

    dao::CloseEveryConnection();

    for (const QString &file : {a, b}) EXPECT_TRUE(logsGone(file)) << file.toStdString();
    EXPECT_EQ(rowsOfCopy(a), 151);
    EXPECT_EQ(rowsOfCopy(b), 40);
    // What the program still holds reports the closed object; a new opening
    // opens anew.
    EXPECT_EQ(errorOf([&] { first.Execute("DELETE FROM Zapisi"); }), 3420);
    EXPECT_EQ(errorOf([&] { second.CommitTrans(); }), 3420);
    EXPECT_EQ(errorOf([&] { insert.Execute({QStringLiteral("late")}); }), 3420);
    dao::Database again = open(a);
    EXPECT_EQ(again.OpenRecordset("SELECT count(*) AS n FROM Zapisi").Value("n").toInt(), 151);
}

// Another program that keeps the file open keeps its log; the file alone
// still holds every row this one committed.
TEST_F(Ends, AnotherProgramKeepsTheLogButTheFileHoldsEveryRow) {
    const QString a = make("a.mdb");
    sqlite3 *other = keepOpen(a);
    {
        dao::Database db = open(a);
        add(db, 60);
    }
    dao::CloseEveryConnection();
    EXPECT_TRUE(QFile::exists(a + "-wal"));
    EXPECT_EQ(QFileInfo(a + "-wal").size(), 0);
    EXPECT_EQ(rowsOfCopy(a), 60);
    sqlite3_close(other);
    EXPECT_TRUE(logsGone(a));
}

// A connection that only reads cannot write a log back, so when it is the
// last to close SQLite leaves the log and the shared-memory file: a refused
// password's opening (the check of a linked file whose password this
// program was never given), an opening for reading alone, and one that
// closes after the file's writing connections. None leaves them; while
// another program holds the file, they stay for it to remove, and the rows
// it committed are not lost.
TEST_F(Ends, AConnectionThatOnlyReadsLeavesNoLog) {
    struct Case {
        const char *what;
        std::function<void(const QString &)> run;
    } cases[] = {
        {"a refused password",
         [](const QString &file) {
             EXPECT_EQ(errorOf([&] { dao::OpenDatabase(file, false, true, ";PWD=wrong"); }), 3031);
         }},
        {"reading alone, closed at the end",
         [](const QString &file) {
             dao::Database db = dao::OpenDatabase(file, false, true, ";PWD=secret");
             EXPECT_GE(db.OpenRecordset("SELECT count(*) AS n FROM Zapisi").Value("n").toInt(), 25);
             ASSERT_TRUE(QFile::exists(file + "-wal"));
             dao::CloseEveryConnection();
         }},
        {"reading after writing, closed at the end",
         [](const QString &file) {
             dao::Database writer = open(file);
             dao::Database reader = dao::OpenDatabase(file, false, true, ";PWD=secret");
             add(writer, 5);
             EXPECT_GE(reader.OpenRecordset("SELECT count(*) AS n FROM Zapisi").Value("n").toInt(), 30);
             dao::CloseEveryConnection();
         }},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = withRows(QStringLiteral("r%1.mdb").arg(n++), 25);
        c.run(file);
        EXPECT_TRUE(logsGone(file));
        EXPECT_GE(rowsOfCopy(file), 25);

        // Another program's rows in the log, and its connection open.
        sqlite3 *other = keepOpen(file);
        sqlite3_exec(other, "INSERT INTO Zapisi (Body) VALUES ('other')", nullptr, nullptr, nullptr);
        c.run(file);
        EXPECT_TRUE(QFile::exists(file + "-wal"));
        sqlite3_close(other);
        EXPECT_TRUE(logsGone(file));
        EXPECT_EQ(rowsOfCopy(file), rowsOf(file));
        dao::ReleaseConnections();
    }
}

// A file whose log holds changes another program committed and never wrote
// back (it ended without its checkpoint, as a killed one does): a
// connection that reads leaves the file's bytes and time as they were, an
// opening for reading, and an opening for writing of a file whose own mode
// lets nobody write it (also for root, whom the system lets write
// anything). Only a connection that was asked to write, read because it
// could not, and may write by the file's mode when it closes writes the log
// back.
TEST_F(Ends, AReadingLeavesTheFileAsItWas) {
    struct Case {
        const char *what;
        bool readOnly;
        QFile::Permissions mode, modeAtClose;
        bool writtenBack;
    } cases[] = {
        {"an opening for reading", true, QFile::ReadOwner | QFile::WriteOwner, QFile::ReadOwner | QFile::WriteOwner, false},
        {"an opening for writing of a file nobody may write", false, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther,
         QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther, false},
        {"an opening for writing of a file that may be written again when it closes", false, QFile::ReadOwner,
         QFile::ReadOwner | QFile::WriteOwner, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = withRows(QStringLiteral("k%1.mdb").arg(n++), 25);
        // Another program's 40 rows in the log only.
        sqlite3 *other = keepOpen(file);
        sqlite3_db_config(other, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_exec(other, "PRAGMA wal_autocheckpoint = 0", nullptr, nullptr, nullptr);
        for (int i = 0; i < 40; ++i) sqlite3_exec(other, "INSERT INTO Zapisi (Body) VALUES ('other')", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        ASSERT_GT(QFileInfo(file + "-wal").size(), 0);
        ASSERT_EQ(rowsOfCopy(file), 25);
        ASSERT_TRUE(QFile::setPermissions(file, c.mode));
        const QByteArray bytes = [&] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        const QDateTime time = QFileInfo(file).lastModified();

        dao::Database db = dao::OpenDatabase(file, false, c.readOnly, ";PWD=secret");
        EXPECT_FALSE(db.Updatable());
        EXPECT_EQ(db.OpenRecordset("SELECT count(*) AS n FROM Zapisi").Value("n").toInt(), 65);
        ASSERT_TRUE(QFile::setPermissions(file, c.modeAtClose));
        db.Close();
        dao::ReleaseConnections();
        if (c.writtenBack) {
            EXPECT_TRUE(logsGone(file));
            EXPECT_EQ(rowsOfCopy(file), 65);
        } else {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_TRUE(f.readAll() == bytes) << "the file's bytes changed";
            EXPECT_EQ(QFileInfo(file).lastModified(), time);
            EXPECT_GT(QFileInfo(file + "-wal").size(), 0) << "the log was written back";
        }
        // The log's rows are there for the next connection that may write.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        EXPECT_EQ(open(file).OpenRecordset("SELECT count(*) AS n FROM Zapisi").Value("n").toInt(), 65);
        dao::ReleaseConnections();
    }
}

// The compaction's copy and what it salvages hold the rows another program
// committed into the log and that are not yet written back into the file.
TEST_F(Ends, CompactionHoldsTheRowsOfTheLog) {
    const QString a = make("a.mdb");
    sqlite3 *other = keepOpen(a);
    {
        dao::Database db = open(a);
        add(db, 250);
    }
    dao::ReleaseConnections();
    ASSERT_GT(QFileInfo(a + "-wal").size(), 0);
    ASSERT_LT(rowsOfCopy(a), 250); // the file alone lacks them
    const QString compacted = dir.path() + "/c.mdb";
    dao::CompactDatabase(a, compacted, ";PWD=secret");
    EXPECT_EQ(rowsOf(compacted), 250);
    EXPECT_FALSE(QFile::exists(compacted + ".salvage"));
    // The source's log is left to its programs.
    EXPECT_GT(QFileInfo(a + "-wal").size(), 0);
    sqlite3_close(other);
}

} // namespace
