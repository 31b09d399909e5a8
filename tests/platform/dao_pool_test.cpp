// The idle connections the layer keeps to its files: a closed database's
// connection serves the next opening of the same file in the same mode, and
// gives nothing of the last user's state to the next one. The connections a
// process holds to a file are counted by its open descriptors.
#include "calls_sample.h"
#include "common/file_faults.h"
#include "platform/dao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

using sample::errorOf;

const char *kSchema = "CREATE TABLE Zapisi (Indeks INTEGER PRIMARY KEY AUTOINCREMENT, Body TEXT(20));";

class DaoPool : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file;
    int busyTimeout = dao::BusyTimeout();
    void SetUp() override { file = sample::CreateFromSchema(dir.path(), kSchema); }
    void TearDown() override {
        dao::SetBusyTimeout(busyTimeout);
        dao::ReleaseConnections();
    }
    static dao::Database open(const QString &path, bool readOnly = false, const QString &password = "secret") {
        return dao::OpenDatabase(path, false, readOnly, ";PWD=" + password);
    }
    static int rows(dao::Database &db) {
        return db.OpenRecordset("SELECT count(*) AS n FROM Zapisi").Value("n").toInt();
    }
    // The descriptors of this process open on the file (one a connection).
    static int handlesTo(const QString &path) {
        const QByteArray target = QFile::encodeName(QFileInfo(path).canonicalFilePath());
        int n = 0;
        for (const QString &fd : QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            char link[4096];
            const ssize_t len = ::readlink(QFile::encodeName("/proc/self/fd/" + fd).constData(), link, sizeof link);
            if (len <= 0) continue;
            const QByteArray name(link, int(len));
            if (name == target || name == target + " (deleted)") ++n;
        }
        return n;
    }
};

// Opening and closing again and again keeps one connection; ReleaseConnections
// closes the idle ones of one file only.
TEST_F(DaoPool, AClosedConnectionServesTheNextOpening) {
    for (int i = 0; i < 5; ++i) {
        dao::Database db = open(file);
        db.Execute("INSERT INTO Zapisi (Body) VALUES ('x')");
        db.Close();
        EXPECT_EQ(handlesTo(file), 1) << i;
    }
    {
        std::vector<dao::Database> many;
        for (int i = 0; i < 3; ++i) many.push_back(open(file));
        EXPECT_EQ(handlesTo(file), 3);
    }
    QTemporaryDir other;
    const QString second = sample::CreateFromSchema(other.path(), kSchema);
    open(second).Close();
    dao::ReleaseConnections(file);
    EXPECT_EQ(handlesTo(file), 0);
    EXPECT_EQ(handlesTo(second), 1);
    dao::Database again = open(file);
    EXPECT_EQ(rows(again), 5);
}

// A connection opened read-only is not reused for writing, nor a writing
// one for a read-only opening.
TEST_F(DaoPool, ReadOnlyAndWritingOpeningsKeepTheirOwnConnections) {
    open(file, true).Close();
    {
        dao::Database writer = open(file);
        EXPECT_TRUE(writer.Updatable());
        EXPECT_EQ(errorOf([&] { writer.Execute("INSERT INTO Zapisi (Body) VALUES ('w')"); }), 0);
    }
    {
        dao::Database reader = open(file, true);
        EXPECT_FALSE(reader.Updatable());
        EXPECT_EQ(errorOf([&] { reader.Execute("INSERT INTO Zapisi (Body) VALUES ('r')"); }), dao::errReadOnly);
        EXPECT_EQ(rows(reader), 1);
    }
    EXPECT_EQ(handlesTo(file), 2);
}

// The password is checked at every opening, also on a connection that was
// opened with the right one; a refused opening leaves no connection behind
// and spoils none.
TEST_F(DaoPool, EveryOpeningOfAPooledConnectionChecksItsPassword) {
    open(file).Close();
    struct Case { QString password; long number; } cases[] = {
        {"wrong", dao::errNotValidPassword}, {"", dao::errNotValidPassword}, {"Secret", dao::errNotValidPassword},
        {"secret", 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(errorOf([&] { open(file, false, c.password).Close(); }), c.number) << c.password.toStdString();
        EXPECT_EQ(errorOf([&] { open(file, true, c.password).Close(); }), c.number) << c.password.toStdString();
    }
    dao::ReleaseConnections(file);
    EXPECT_EQ(errorOf([&] { open(file, false, "wrong"); }), dao::errNotValidPassword);
    EXPECT_EQ(handlesTo(file), 0);
    dao::Database db = open(file);
    db.Execute("INSERT INTO Zapisi (Body) VALUES ('after')");
    EXPECT_EQ(rows(db), 1);
}

// What a user left open is not handed on: a transaction left open is rolled
// back when its database closes, so the next opening, and another program,
// find the file as it was and unlocked.
TEST_F(DaoPool, ATransactionLeftOpenIsRolledBackAtTheClose) {
    {
        dao::Database db = open(file);
        db.Execute("INSERT INTO Zapisi (Body) VALUES ('kept')");
        db.BeginTrans();
        db.Execute("INSERT INTO Zapisi (Body) VALUES ('dropped')");
    }
    dao::Database next = open(file);
    EXPECT_EQ(rows(next), 1);
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(file).constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, "INSERT INTO Zapisi (Body) VALUES ('other')", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(rows(next), 2);
}

// A commit whose write the disk refuses reports its own error and leaves
// the transaction to the caller's Rollback (not error 3034): nothing of it
// is stored, and the database goes on writing.
TEST_F(DaoPool, AFailedCommitLeavesItsTransactionToRollback) {
    dao::Database db = open(file);
    db.Execute("INSERT INTO Zapisi (Body) VALUES ('kept')");
    db.BeginTrans();
    for (int i = 0; i < 200; ++i) db.Execute("INSERT INTO Zapisi (Body) VALUES ('dropped')");
    long number = 0;
    {
        file_faults::FileLimit full(1);
        try {
            db.CommitTrans();
        } catch (const platform::RuntimeError &e) {
            number = e.Number;
        }
    }
    EXPECT_NE(number, 0);
    EXPECT_NE(number, 3034);
    EXPECT_NO_THROW(db.Rollback());
    EXPECT_EQ(rows(db), 1);
    db.Execute("INSERT INTO Zapisi (Body) VALUES ('after')");
    EXPECT_EQ(rows(db), 2);
}

// A password changed while a connection was in use holds for that
// connection too, once it is back among the idle ones.
TEST_F(DaoPool, APasswordChangedWhileAConnectionIsInUseHoldsForItsNextOpening) {
    dao::Database held = open(file);
    EXPECT_EQ(rows(held), 0);
    dao::SetPassword(file, "changed");
    held.Close();
    EXPECT_EQ(errorOf([&] { open(file).Close(); }), dao::errNotValidPassword);
    EXPECT_EQ(errorOf([&] { open(file, false, "changed").Close(); }), 0);
}

// A file replaced under the same name (a restored backup) is opened anew:
// the idle connection to the old file is dropped, not reused.
TEST_F(DaoPool, AReplacedFileIsOpenedAnew) {
    {
        dao::Database db = open(file);
        db.Execute("INSERT INTO Zapisi (Body) VALUES ('old')");
    }
    dao::CloseEveryConnection();
    QTemporaryDir other;
    const QString replacement = sample::CreateFromSchema(other.path(), kSchema);
    {
        dao::Database db = open(replacement);
        for (int i = 0; i < 3; ++i) db.Execute("INSERT INTO Zapisi (Body) VALUES ('new')");
    }
    dao::CloseEveryConnection();
    open(file).Close();
    ASSERT_EQ(handlesTo(file), 1);
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::rename(replacement, file));
    dao::Database db = open(file);
    EXPECT_EQ(rows(db), 3);
    EXPECT_EQ(handlesTo(file), 1);
}

// A reused connection waits for a lock as long as the layer says now, not as
// long as when it was opened.
TEST_F(DaoPool, AReusedConnectionTakesTheCurrentBusyTimeout) {
    dao::SetBusyTimeout(20000);
    open(file).Close();
    dao::SetBusyTimeout(50);
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(file).constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    dao::Database db = open(file);
    EXPECT_EQ(handlesTo(file), 2);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(errorOf([&] { db.Execute("INSERT INTO Zapisi (Body) VALUES ('x')"); }), dao::errTableLocked);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}

} // namespace
