// The end of a program leaves every database whole in its file: the log of
// each file is written back and removed, and copies the layer makes hold
// every committed row.
#include "calls_sample.h"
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
    static int rowsOf(const QString &file) {
        sqlite3 *h = nullptr;
        int n = -1;
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(h, "SELECT count(*) FROM Zapisi", -1, &st, nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW)
                n = sqlite3_column_int(st, 0);
            sqlite3_finalize(st);
        }
        sqlite3_close(h);
        return n;
    }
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
        const QString file = make(QStringLiteral("r%1.mdb").arg(n++));
        {
            dao::Database db = open(file);
            add(db, 25);
        }
        dao::CloseEveryConnection();
        ASSERT_TRUE(logsGone(file));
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
