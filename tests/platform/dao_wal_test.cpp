// The write-ahead log of a file gives its space back: a log that grew while a
// reader held a snapshot shrinks once the reader has gone and writing goes on.
// A read transaction keeps one state of the file (and of the files its links
// read) for a job while other connections write on.
#include "calls_sample.h"
#include "platform/dao.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

const char *kSchema = "CREATE TABLE Zapisi (Indeks INTEGER PRIMARY KEY AUTOINCREMENT, Podatoci BLOB);";

TEST(WriteAheadLog, ShrinksUnderItsLimitOnceTheLongReaderHasGone) {
    const qint64 limit = 32LL << 20; // what the layer keeps of a grown log
    QTemporaryDir dir;
    const QString file = sample::CreateFromSchema(dir.path(), kSchema);
    const QString wal = file + "-wal";
    {
        auto db = dao::OpenDatabase(file, false, false, ";PWD=secret");
        // Another program's long read: an open read transaction holds its
        // snapshot, so no checkpoint can restart the log meanwhile.
        sqlite3 *reader = nullptr;
        ASSERT_EQ(sqlite3_open_v2(file.toUtf8().constData(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM Zapisi;", nullptr, nullptr, nullptr), SQLITE_OK);
        for (int i = 0; i < 48; ++i) db.Execute("INSERT INTO Zapisi (Podatoci) VALUES (randomblob(1000000))");
        const qint64 grown = QFileInfo(wal).size();
        EXPECT_GT(grown, limit + (8LL << 20));
        ASSERT_EQ(sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(reader);
        // The writer goes on with small writes and keeps the file open.
        for (int i = 0; i < 3; ++i) db.Execute("INSERT INTO Zapisi (Podatoci) VALUES (randomblob(100))");
        const qint64 after = QFileInfo(wal).size();
        EXPECT_LE(after, limit) << "grown to " << grown;
        EXPECT_LT(after, 64000000);
    }
    dao::ReleaseConnections();
}

// A call file whose table Imenik_linked links to a main file's Imenik.
struct LinkedFiles {
    QTemporaryDir dir;
    QString main, calls;
    LinkedFiles() {
        QDir(dir.path()).mkpath("main");
        QDir(dir.path()).mkpath("calls");
        main = sample::CreateFromSchema(dir.filePath("main"), "CREATE TABLE Imenik (Broj TEXT(32), Opis TEXT(50));");
        calls = sample::CreateFromSchema(dir.filePath("calls"), kSchema);
    }
    // The call file, opened with its link attached.
    dao::Database open() const {
        auto db = dao::OpenDatabase(calls, false, false, ";PWD=secret");
        dao::TableDef link = db.CreateTableDef("Imenik_linked");
        link.Connect = ";DATABASE=" + main + ";PWD=secret";
        link.SourceTableName = "Imenik";
        db.TableDefs_().Append(link);
        return db;
    }
};

TEST(ReadTransaction, KeepsOneStateOfTheFileAndItsLinksWhileOthersWrite) {
    LinkedFiles files;
    const QString &file = files.calls, &mainFile = files.main;
    {
        auto db = files.open();
        auto other = dao::OpenDatabase(file, false, false, ";PWD=secret");
        auto otherMain = dao::OpenDatabase(mainFile, false, false, ";PWD=secret");
        other.BeginTrans();
        for (int i = 0; i < 3000; ++i) other.Execute("INSERT INTO Zapisi (Podatoci) VALUES (1)");
        other.CommitTrans();
        otherMain.Execute("INSERT INTO Imenik VALUES ('1', 'Ana')");
        auto count = [&] {
            auto rs = db.OpenRecordset("SELECT count(*) AS n, sum(Podatoci) AS s FROM Zapisi", dao::dbOpenSnapshot);
            return rs.Value("n").toString() + '|' + rs.Value("s").toString();
        };
        auto name = [&] { return db.OpenRecordset("SELECT Opis FROM Imenik_linked", dao::dbOpenSnapshot).Value("Opis").toString(); };
        const qint64 before = db.DataVersion();
        {
            dao::ReadTransaction job(db);
            // A walk of pages: the list reads its rows in small pages, with
            // no statement open between them.
            auto rs = db.OpenRecordset("SELECT Podatoci FROM Zapisi ORDER BY Indeks", dao::dbOpenDynaset);
            rs.setCacheSize(256);
            long sum = 0, n = 0;
            for (; !rs.Eof(); rs.MoveNext()) {
                sum += rs.Fields(0).Value().toLongLong();
                // Another desk writes meanwhile, and is not held up.
                if (++n == 100) {
                    other.Execute("UPDATE Zapisi SET Podatoci = 10");
                    other.Execute("DELETE FROM Zapisi WHERE Indeks > 1000");
                    otherMain.Execute("UPDATE Imenik SET Opis = 'Anna'");
                }
            }
            EXPECT_EQ(n, 3000);
            EXPECT_EQ(sum, 3000);
            EXPECT_EQ(count(), "3000|3000");
            EXPECT_EQ(name(), "Ana");
            EXPECT_EQ(db.DataVersion(), before);
            {
                // A second holder shares it; the first goes on after it.
                dao::ReadTransaction nested(db);
                EXPECT_EQ(count(), "3000|3000");
            }
            EXPECT_EQ(count(), "3000|3000");
            // The connection writes nothing meanwhile.
            try {
                db.Execute("DELETE FROM Zapisi");
                ADD_FAILURE() << "a write during the read transaction";
            } catch (const dao::Error &e) {
                EXPECT_EQ(e.Number, dao::errReadOnly) << e.Description.toStdString();
            }
            EXPECT_THROW(db.BeginTrans(), dao::Error);
            EXPECT_EQ(count(), "3000|3000");
        }
        // Afterwards the connection sees and writes what is stored now.
        EXPECT_EQ(count(), "1000|10000");
        EXPECT_EQ(name(), "Anna");
        EXPECT_NE(db.DataVersion(), before);
        db.Execute("DELETE FROM Zapisi WHERE Indeks > 999");
        EXPECT_EQ(count(), "999|9990");
        // A connection inside a write transaction of its own has no state to keep.
        db.BeginTrans();
        EXPECT_THROW({ dao::ReadTransaction job(db); }, dao::Error);
        db.Rollback();
    }
    dao::ReleaseConnections();
}

TEST(ReadTransaction, DataVersionMovesWithTheFilesLinksToo) {
    LinkedFiles files;
    {
        auto db = files.open();
        const qint64 v0 = db.DataVersion();
        EXPECT_EQ(db.DataVersion(), v0);
        auto otherMain = dao::OpenDatabase(files.main, false, false, ";PWD=secret");
        otherMain.Execute("INSERT INTO Imenik VALUES ('1', 'Ana')");
        EXPECT_NE(db.DataVersion(), v0);
    }
    dao::ReleaseConnections();
}

} // namespace
