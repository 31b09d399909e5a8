// The write-ahead log of a file gives its space back: a log that grew while a
// reader held a snapshot shrinks once the reader has gone and writing goes on.
#include "calls_sample.h"
#include "platform/dao.h"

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

} // namespace
