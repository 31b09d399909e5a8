// The repair's backup and its compacted copy hold the calls committed into
// the log of the call database and not yet written back into the file.
#include "common/calls_fixture.h"
#include "platform/dao.h"
#include "shared/databases.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using calls_fixture::CallDatabase;

int probeRows(const QString &file) {
    sqlite3 *h = nullptr;
    int n = -1;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(h, "SELECT count(*) FROM Probe", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return n;
}

TEST_F(CallDatabase, TheRepairsBackupAndCopyHoldTheRowsOfTheLog) {
    dao::ReleaseConnections();
    // A program that committed rows and ended without writing its log back
    // (as one killed would): the rows are in the log only.
    {
        sqlite3 *h = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(calls).constData(), &h), SQLITE_OK);
        sqlite3_db_config(h, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        QByteArray sql = "BEGIN; CREATE TABLE Probe (Body TEXT);";
        for (int i = 0; i < 300; ++i) sql += "INSERT INTO Probe (Body) VALUES ('row " + QByteArray::number(i) + "');";
        ASSERT_EQ(sqlite3_exec(h, (sql + "COMMIT;").constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(h);
    }
    const QByteArray log = pf.readFile("log.mdb-wal");
    ASSERT_FALSE(log.isEmpty());
    pf.writeFile("log_backup.mdb-shm", "stale shared memory of an earlier backup");

    platform::ScriptedResponder ui;
    short repairs = 0;
    dao::Database db = kvshared::RepairCallDatabase(calls, kvshared::CallDatabaseConnect(), repairs);
    ASSERT_TRUE(db.isValid());
    EXPECT_EQ(db.OpenRecordset("SELECT count(*) AS n FROM Probe").Value("n").toInt(), 300);
    db.Close();
    dao::ReleaseConnections();

    // The backup is the file together with its log, and restored so it
    // holds every row.
    EXPECT_EQ(pf.readFile("log_backup.mdb-wal"), log);
    EXPECT_FALSE(QFile::exists(pf.file("log_backup.mdb-shm")));
    QTemporaryDir restored;
    for (const char *suffix : {"", "-wal"})
        ASSERT_TRUE(QFile::copy(pf.file("log_backup.mdb") + suffix, restored.path() + "/log.mdb" + suffix));
    EXPECT_EQ(probeRows(restored.path() + "/log.mdb"), 300);
    EXPECT_TRUE(ui.prompts().isEmpty());
}

} // namespace
