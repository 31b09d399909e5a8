// Re-pricing that fails part way: the batch the failure falls in is rolled
// back whole, the batches committed before it keep their new prices, the
// user is told once, and nothing stays open or locked behind the job.
#include "common/calls_fixture.h"
#include "common/file_faults.h"
#include "desktop/callmodel/reprice.h"
#include "desktop/common/form14.h"
#include "desktop/shell/repricejob.h"
#include "desktop/state.h"
#include "platform/dao.h"
#include "platform/dao_internal.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <optional>
#include <sqlite3.h>

namespace {

const double kOld = 99;
constexpr int kCalls = 12;
constexpr long kBatch = 5; // batches 1-5, 6-10, 11-12

class RepriceRollback : public calls_fixture::CallDatabase {
protected:
    int busyTimeout = dao::BusyTimeout();
    void SetUp() override {
        CallDatabase::SetUp();
        dao::Database db = open();
        for (int i = 1; i <= kCalls; ++i)
            db.Execute(QStringLiteral("INSERT INTO Razgovori (Indeks, Data, Vreme, Izvor, Dialed, Traenje, Charge, Cena) "
                                      "VALUES (%1, '2026-03-02', '10:00:00', '101', '070123', %2, 1, 99)")
                           .arg(i)
                           .arg(30 + i));
    }
    void TearDown() override {
        dao::SetBusyTimeout(busyTimeout);
        dao::ReleaseConnections();
    }
    dao::Database open() { return dao::OpenDatabase(calls, false, false, ";PWD=" + fixture::CallsPassword()); }
    // Another program's connection to the call database.
    sqlite3 *other() {
        sqlite3 *h = nullptr;
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(calls).constData(), &h, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        dao::RegisterJetCollation(h);
        sqlite3_busy_timeout(h, 5000);
        return h;
    }
    void run(const char *sql) {
        sqlite3 *h = other();
        char *error = nullptr;
        EXPECT_EQ(sqlite3_exec(h, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << sql;
        sqlite3_free(error);
        sqlite3_close(h);
    }
    // A write refused on one call, as a failing disk or a rule of the file
    // would refuse it.
    void refuseWriteOf(int rowIndex) {
        run(QStringLiteral("CREATE TRIGGER Refused BEFORE UPDATE OF Cena ON Razgovori WHEN NEW.Indeks = %1 "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                .arg(rowIndex)
                .toUtf8()
                .constData());
    }
    // The calls whose price changed, as another program reads the file.
    QList<int> repriced() {
        QList<int> out;
        sqlite3 *h = other();
        sqlite3_stmt *st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(h, "SELECT Indeks, Cena FROM Razgovori ORDER BY Indeks", -1, &st, nullptr), SQLITE_OK);
        while (sqlite3_step(st) == SQLITE_ROW)
            if (sqlite3_column_double(st, 1) != kOld) out << sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(h);
        return out;
    }
    static QList<int> upTo(int last) {
        QList<int> out;
        for (int i = 1; i <= last; ++i) out << i;
        return out;
    }
    static int progressWindows() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<kolvex::Form14 *>(w)) ++n;
        return n;
    }
};

// The command's job, with a write refused on one call: one box, the batches
// before that call's kept, the rest as they were; the connection the job
// gave back serves the next job, which re-prices every call.
TEST_F(RepriceRollback, TheJobKeepsTheBatchesBeforeTheFailureAndRollsItsOwnBack) {
    struct Case { const char *what; int refused, keptUpTo; } cases[] = {
        {"the middle of the second batch", 8, 5},
        {"the first call of the second batch", 6, 5},
        {"the last call of the last batch", kCalls, 10},
        {"the first call of all", 1, 0},
    };
    ASSERT_EQ(repriced(), QList<int>{});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        refuseWriteOf(c.refused);
        {
            platform::ScriptedResponder ui;
            ui.thenOk();
            kolvex::Recalculate_Ceni_na_Razgovori(QString(), kBatch);
            ASSERT_EQ(ui.texts().size(), 1);
            EXPECT_EQ(ui.texts()[0], "Recalculate_Ceni_na_Razgovori. Error number 3317. One or more values are prohibited by the "
                                     "validation rule set for the table.");
        }
        EXPECT_EQ(repriced(), upTo(c.keptUpTo));
        EXPECT_EQ(progressWindows(), 0);
        EXPECT_FALSE(kolvex::JobRunning(kolvex::Job::Repricing));

        run("DROP TRIGGER Refused");
        {
            platform::ScriptedResponder ui;
            kolvex::Recalculate_Ceni_na_Razgovori(QString(), kBatch);
            EXPECT_EQ(ui.texts(), QStringList{});
        }
        EXPECT_EQ(repriced(), upTo(kCalls));
        run("UPDATE Razgovori SET Cena = 99");
    }
}

// The computation over a database: a failure after the first batch (another
// program's write lock that outlasts the wait, a write the disk refuses)
// reaches the caller as it was, with the first batch committed and the
// failed one rolled back; no transaction is left open on the database,
// which goes on writing.
TEST_F(RepriceRollback, AFailureAfterTheFirstBatchReachesTheCallerWithThatBatchCommitted) {
    struct Case { const char *what; long number; } cases[] = {
        {"another program holds the write lock", dao::errTableLocked},
        {"the commit's write is refused (the file-size limit)", 3043},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dao::SetBusyTimeout(50);
        dao::ReleaseConnections();
        dao::Database db = open();
        sqlite3 *holder = nullptr;
        std::optional<file_faults::FileLimit> full;
        long number = 0;
        try {
            kolvex::Recalculate_Ceni_na_Razgovori(
                db, QString(),
                [&](long doneCount, long) {
                    if (doneCount != kBatch) return true;
                    if (c.number == dao::errTableLocked) {
                        holder = other();
                        EXPECT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
                    } else {
                        full.emplace(1);
                    }
                    return true;
                },
                kBatch);
        } catch (const platform::RuntimeError &e) {
            number = e.Number;
        }
        full.reset();
        if (holder) {
            sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(holder);
        }
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(repriced(), upTo(int(kBatch)));
        db.Execute("UPDATE Razgovori SET Cena = 99");
        db.Close();
        EXPECT_EQ(repriced(), QList<int>{});
    }
}

} // namespace
