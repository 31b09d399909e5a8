// A database on a full disk (a small tmpfs of the test's own, which needs
// root), where SQLite cannot make the shared-memory file its log needs: an
// opening is told the disk is full, a start that must read reads the file
// as it stands only while its log is empty, and once there is room every
// opening reads the live file.
#include "calls_sample.h"
#include "common/full_disk.h"
#include "platform/dao.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using sample::errorOf;

const char *kSchema = "CREATE TABLE Zapisi (Indeks INTEGER PRIMARY KEY AUTOINCREMENT, Body TEXT);";

class FullDiskFile : public ::testing::Test {
protected:
    QTemporaryDir folder;
    full_disk::Disk disk;
    QString file;

    void SetUp() override {
        std::string why;
        if (!disk.mount(folder.path(), &why)) GTEST_SKIP() << why;
        file = sample::CreateFromSchema(folder.path(), kSchema);
        add(100);
        dao::CloseEveryConnection();
        ASSERT_FALSE(QFile::exists(file + "-shm"));
    }
    void TearDown() override { dao::ReleaseConnections(); }
    static dao::Database open(const QString &file, bool readOnly = false) {
        return dao::OpenDatabase(file, false, readOnly, ";PWD=secret");
    }
    static int rows(dao::Database &db) { return db.OpenRecordset("SELECT count(*) AS n FROM Zapisi").Value("n").toInt(); }
    // Rows added by another program, which ends without writing its log
    // back when told (as a killed one does).
    void add(int n, bool leaveTheLog = false) {
        sqlite3 *h = nullptr;
        sqlite3_open_v2(QFile::encodeName(file).constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
        if (leaveTheLog) sqlite3_db_config(h, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < n; ++i) sqlite3_exec(h, "INSERT INTO Zapisi (Body) VALUES ('row')", nullptr, nullptr, nullptr);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(h);
    }
};

// Told as a full disk, 3026, for reading and for writing; while a start
// reads (FullDiskReading) the file is read as it stands and a write through
// that connection is refused as a full disk too. Once there is room, an
// opening for reading or writing, and the data version of one kept open,
// follow what another program stores.
TEST_F(FullDiskFile, AnOpeningIsToldTheDiskIsFullAndOnlyAStartReadsTheFileAsItStands) {
    ASSERT_TRUE(disk.fill(0));
    for (const bool readOnly : {false, true}) {
        const long number = errorOf([&] { open(file, readOnly); });
        EXPECT_EQ(number, 3026) << "reading only: " << readOnly;
    }
    {
        dao::FullDiskReading start;
        for (const bool readOnly : {false, true}) {
            SCOPED_TRACE(readOnly);
            dao::Database db = open(file, readOnly);
            EXPECT_EQ(rows(db), 100);
            EXPECT_FALSE(db.Updatable());
        }
        dao::Database db = open(file);
        EXPECT_EQ(errorOf([&] { db.Execute("INSERT INTO Zapisi (Body) VALUES ('x')"); }), 3026);
        dao::Recordset rs = db.OpenRecordset("SELECT * FROM Zapisi");
        rs.AddNew();
        rs.Fields("Body") = QStringLiteral("x");
        EXPECT_EQ(errorOf([&] { rs.Update(); }), 3026);
    }
    disk.free();
    dao::Database kept = open(file, true);
    EXPECT_EQ(rows(kept), 100);
    const qint64 version = kept.DataVersion();
    add(4000);
    EXPECT_NE(kept.DataVersion(), version);
    EXPECT_EQ(rows(kept), 4100);
    for (const bool readOnly : {false, true}) {
        dao::Database db = open(file, readOnly);
        EXPECT_EQ(rows(db), 4100) << "reading only: " << readOnly;
    }
}

// A log that holds calls (a writer killed before its checkpoint) and no
// shared-memory file: the file alone lacks them, so even a start is told
// the disk is full, and once there is room the log's rows are read.
TEST_F(FullDiskFile, AFileWhoseLogHoldsChangesIsNotReadAsItStands) {
    add(50, true);
    ASSERT_GT(QFileInfo(file + "-wal").size(), 0);
    ASSERT_TRUE(QFile::remove(file + "-shm"));
    ASSERT_TRUE(disk.fill(0));
    {
        dao::FullDiskReading start;
        EXPECT_EQ(errorOf([&] { open(file); }), 3026);
        EXPECT_EQ(errorOf([&] { open(file, true); }), 3026);
    }
    disk.free();
    dao::Database db = open(file);
    EXPECT_EQ(rows(db), 150);
}

} // namespace
