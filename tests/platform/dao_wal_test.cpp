// The write-ahead log of a file gives its space back: a log that grew while a
// reader held a snapshot shrinks once the reader has gone and writing goes on.
// A read transaction keeps one state of the file (and of the files its links
// read) for a job while other connections write on. One state on several
// connections: sums read on each add up to one committed state, and a list
// holds the records of the state it was opened in, while another connection
// commits as fast as it can.
#include "calls_sample.h"
#include "platform/dao.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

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

// A table of amounts, and another connection (a program of its own would
// do the same) that commits as fast as it can while it lives: each
// transaction moves 1 from the first row to the last and adds a row of 0, so
// every committed state holds kTotal in all, and one row more than the one
// before.
struct MovingAmounts {
    static constexpr long long kRows = 20000, kTotal = 1000000;
    QTemporaryDir dir;
    QString file;
    std::atomic<bool> stop{false};
    std::atomic<long> commits{0};
    std::thread writer;
    MovingAmounts() {
        file = sample::CreateFromSchema(dir.path(), "CREATE TABLE Iznosi (Indeks INTEGER PRIMARY KEY, Iznos INTEGER);");
        sqlite3 *h = nullptr;
        sqlite3_open(file.toUtf8().constData(), &h);
        const QByteArray fill = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                               "INSERT INTO Iznosi (Indeks, Iznos) SELECT i, CASE i WHEN 1 THEN %2 ELSE 0 END FROM n")
                                    .arg(kRows)
                                    .arg(kTotal)
                                    .toUtf8();
        EXPECT_EQ(sqlite3_exec(h, fill.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(h);
        writer = std::thread([this] {
            sqlite3 *h = nullptr;
            sqlite3_open(file.toUtf8().constData(), &h);
            sqlite3_busy_timeout(h, 10000);
            sqlite3_exec(h, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
            while (!stop) {
                const int rc = sqlite3_exec(h,
                                            "BEGIN IMMEDIATE; UPDATE Iznosi SET Iznos = Iznos - 1 WHERE Indeks = 1; "
                                            "UPDATE Iznosi SET Iznos = Iznos + 1 WHERE Indeks = 20000; "
                                            "INSERT INTO Iznosi (Iznos) VALUES (0); COMMIT;",
                                            nullptr, nullptr, nullptr);
                if (rc == SQLITE_OK) ++commits;
                else sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
            }
            sqlite3_close(h);
        });
    }
    ~MovingAmounts() {
        stop = true;
        writer.join();
        dao::ReleaseConnections();
    }
    // Waits until the writer has committed once more since `since`.
    bool committedSince(long since) const {
        return QTest::qWaitFor([&] { return commits.load() > since; }, 60000);
    }
    static long long value(dao::Database &db, const QString &sql) {
        return db.OpenRecordset(sql, dao::dbOpenSnapshot).Fields(0).Value().toLongLong();
    }
};

TEST(OneState, SumsOnSeveralConnectionsAddUpToOneCommittedState) {
    MovingAmounts file;
    auto db = dao::OpenDatabase(file.file, false, false, ";PWD=secret");
    const QString lower = "SELECT sum(Iznos) FROM Iznosi WHERE Indeks < 10000";
    const QString upper = "SELECT sum(Iznos) FROM Iznosi WHERE Indeks >= 10000";
    const QString rows = "SELECT count(*) FROM Iznosi";
    EXPECT_FALSE(db.ReadsOneState());
    long given = 0;
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        dao::OneState state(db, 2);
        ASSERT_TRUE(db.ReadsOneState());
        std::vector<dao::Database> others = db.StateConnections();
        ASSERT_EQ(others.size(), state.Others().size());
        // Where the file moved at every try: everything through db.
        if (!others.empty()) ++given;
        while (others.size() < 2) others.push_back(db);
        // Each part read after another commit: only one state read on every
        // connection adds up to the whole.
        long seen = file.commits;
        const long long a = MovingAmounts::value(db, lower);
        ASSERT_TRUE(file.committedSince(seen));
        seen = file.commits;
        const long long b = MovingAmounts::value(others[0], upper);
        ASSERT_TRUE(file.committedSince(seen));
        EXPECT_EQ(a + b, MovingAmounts::kTotal);
        // The same rows on each, the db's own included.
        EXPECT_EQ(MovingAmounts::value(others[1], rows), MovingAmounts::value(db, rows));
    }
    EXPECT_FALSE(db.ReadsOneState());
    EXPECT_TRUE(db.StateConnections().empty());
    RecordProperty("states_on_several_connections", int(given));

    // Nothing moves: every connection asked for is given.
    file.stop = true;
    file.writer.join();
    file.writer = std::thread([] {});
    {
        dao::OneState state(db, 3);
        EXPECT_EQ(state.Others().size(), 3u);
        EXPECT_EQ(db.StateConnections().size(), 3u);
        // Inside a job's state begun before, none can share it.
        dao::OneState inner(db, 2);
        EXPECT_TRUE(inner.Others().empty());
    }
    {
        dao::ReadTransaction job(db);
        dao::OneState inner(db, 2);
        EXPECT_TRUE(inner.Others().empty());
        EXPECT_TRUE(db.StateConnections().empty());
    }
}

TEST(OneState, AListHoldsTheRecordsOfTheStateItWasOpenedIn) {
    MovingAmounts file;
    auto db = dao::OpenDatabase(file.file, false, false, ";PWD=secret");
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        dao::Recordset list;
        long long inState = 0;
        {
            dao::OneState state(db, 1);
            list = db.OpenRecordset("SELECT Indeks, Iznos FROM Iznosi ORDER BY Indeks DESC", dao::dbOpenDynaset);
            list.ReadRestInState();
            inState = MovingAmounts::value(db, "SELECT count(*) FROM Iznosi");
        }
        // The state has ended, and rows came since.
        ASSERT_TRUE(file.committedSince(file.commits));
        list.MoveLast();
        EXPECT_EQ(list.RecordCount(), inState);
        EXPECT_EQ(list.Value("Indeks").toLongLong(), 1);
    }
    // A list given up while its keys are read stops the read.
    dao::Recordset big;
    {
        dao::OneState state(db, 1);
        big = db.OpenRecordset("SELECT Indeks FROM Iznosi ORDER BY Iznos, Indeks", dao::dbOpenDynaset);
        big.ReadRestInState();
    }
    big.Close();
    // Without another connection in the state, the list is whole at once.
    {
        dao::ReadTransaction job(db);
        dao::Recordset whole = db.OpenRecordset("SELECT Indeks FROM Iznosi ORDER BY Indeks", dao::dbOpenDynaset);
        whole.ReadRestInState();
        const long long inJob = MovingAmounts::value(db, "SELECT count(*) FROM Iznosi");
        ASSERT_TRUE(file.committedSince(file.commits));
        whole.MoveLast();
        EXPECT_EQ(whole.RecordCount(), inJob);
    }
}

} // namespace
