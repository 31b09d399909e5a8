// Start drills of the real capture service: a start while another program
// holds the call database, with a write lock (as a desk's re-pricing holds
// it) or with a lock that refuses readers too. No box waits for a click:
// the port opens within seconds while the lock holds, and every line the
// exchange prints meanwhile is answered and, once the lock is gone, one
// exact row, priced from the tariffs and numbered after what is stored.
// And a damaged QUEUE.NUM at the start, told in the debug log.
#include "burst.h"
#include "common/other_program.h"
#include "sentrel_fixture.h"

#include <QElapsedTimer>
#include <sqlite3.h>

#ifdef SENTREL_EXE

namespace {

using fixture::Pty;
using namespace burst_drill;

// What a line of a format is stored as: its dialled number, extension,
// duration, time of day, type and price.
struct Format {
    const char *pbx;
    std::function<QString(int)> line;
    std::function<QStringList(int)> row;
};

const Format kTab = {"SMDR Tab", recordText, [](int i) {
    return QStringList{dialedOf(i), QString("2%1").arg(i % 100, 2, 10, QChar('0')), QString::number(10 + i % 50),
                       QString("10:%1:%2").arg(i / 60 % 60, 2, 10, QChar('0')).arg(i % 60, 2, 10, QChar('0')),
                       "Outgoing", "1.5"};
}};
const Format kFixed = {"SMDR Fixed", fixedRecordText, [](int i) {
    return QStringList{dialedOf(i), QString("2%1").arg(i % 100, 2, 10, QChar('0')), "207",
                       QString("09:%1:%2").arg(i / 60 % 60, 2, 10, QChar('0')).arg(i % 60, 2, 10, QChar('0')),
                       "Outgoing", "18"};
}};

class StartDrill : public sentrel_fixture::Sentrel {
protected:
    // The rows as stored, one list of the columns above each, read as
    // another program reads them.
    std::vector<QStringList> rows() {
        std::vector<QStringList> out;
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(calls.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 2000);
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(db, "select Dialed, Izvor, Traenje, Vreme, Tip, Cena from Razgovori order by Indeks", -1, &st,
                               nullptr);
            while (st && sqlite3_step(st) == SQLITE_ROW) {
                QStringList row;
                for (int c = 0; c < 6; ++c) row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)));
                out.push_back(row);
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return out;
    }
};

// The port opens within 5 s while the lock holds; the lines printed then
// are answered and stored, each one exact row, once the lock is gone, and
// the run's recording period is written. A stop or a kill while the lock
// still holds loses none of them: the service ends at once, and the next
// start stores them.
TEST_F(StartDrill, UnderALockThePortOpensAndEveryLineIsOneRowOnceTheLockIsGone) {
    enum class End { None, Stop, Kill };
    struct Case {
        const char *name;
        other_program::Lock::Kind lock;
        const Format &format;
        End end;
    };
    // The lock that refuses readers with the format whose link is
    // acknowledged: its answers wait for the profile too.
    const Case cases[] = {
        {"a write lock", other_program::Lock::Writers, kFixed, End::None},
        {"a lock that refuses readers too", other_program::Lock::ReadersToo, kTab, End::None},
        {"a lock that refuses readers too, SIGTERM before it goes", other_program::Lock::ReadersToo, kFixed, End::Stop},
        {"a lock that refuses readers too, kill -9 before it goes", other_program::Lock::ReadersToo, kTab, End::Kill},
    };
    int base = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pf.writeIni("KVL.INI", quietKeys(fixture::CallsPassword(), c.format.pbx));
        const int periodsBefore = periods();
        const size_t rowsBefore = rows().size();
        Pty pty;
        link(pty);
        other_program::Lock lock(calls, c.lock);
        ASSERT_TRUE(lock.held());
        QElapsedTimer clock;
        clock.start();
        start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return holdsOpen(pty.slavePath); }, 10000)) << "the port was not opened";
        const qint64 opened = clock.elapsed();
        std::printf("[ figures  ] %s: the port open %lld ms after the start\n", c.name, qlonglong(opened));
        EXPECT_LT(opened, 5000);
        const int n = 40;
        QByteArray lines;
        for (int i = base; i < base + n; ++i) lines += c.format.line(i).toLatin1();
        ASSERT_TRUE(pty.write(lines));
        ASSERT_TRUE(QTest::qWaitFor([&] { return unread(pty.slave) == 0; }, 10000));
        QTest::qWait(1500); // ticks of the service under the lock
        ASSERT_EQ(service.state(), QProcess::Running);
        // Answered once they are durable and the profile that says how is
        // read: under a lock that refuses readers, after it.
        QByteArray answers = pty.read();
        const bool refused = c.lock == other_program::Lock::ReadersToo;
        if (refused) {
            EXPECT_EQ(answers.count('\x06'), 0);
        }
        if (c.end == End::Stop) {
            clock.restart();
            ::kill(pid_t(service.processId()), SIGTERM);
            ASSERT_TRUE(service.waitForFinished(30000));
            EXPECT_LT(clock.elapsed(), 5000) << "the stop waited for the database";
            EXPECT_EQ(service.exitCode(), 0) << service.readAllStandardError().left(2000).toStdString();
        } else if (c.end == End::Kill) {
            killHard();
        }
        lock.release();
        if (c.end != End::None) start();

        const std::vector<QStringList> stored = [&] {
            std::vector<QStringList> r;
            (void)QTest::qWaitFor([&] { return (r = rows()).size() >= rowsBefore + n; }, 30000);
            return r;
        }();
        ASSERT_EQ(stored.size(), rowsBefore + n);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(stored[rowsBefore + size_t(i)], c.format.row(base + i)) << "line " << base + i;
        if (refused && c.end == End::None) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return (answers += pty.read()).count('\x06') >= n; }, 10000));
            EXPECT_EQ(answers.count('\x06'), n) << "every line answered once";
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return periods() >= periodsBefore + 1; }, 10000)) << "the recording period";
        ::kill(pid_t(service.processId()), SIGTERM);
        ASSERT_TRUE(service.waitForFinished(30000));
        EXPECT_EQ(service.exitCode(), 0) << service.readAllStandardError().left(2000).toStdString();
        EXPECT_EQ(rows().size(), rowsBefore + n) << "a line stored twice";
        base += 1000;
    }
}

// A damaged QUEUE.NUM found at the start reaches the debug log, below the
// start's banner, as well as the notice line.
TEST_F(StartDrill, ADamagedQueueNumFoundAtTheStartIsInTheDebugLog) {
    Pty pty;
    link(pty);
    pf.writeFile("QUEUE.NUM", "\x01garbage\n");
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return holdsOpen(pty.slavePath); }, 10000)) << "the port was not opened";
    const QString log = QString::fromUtf8(pf.readFile("LOG.TXT"));
    const qsizetype banner = log.indexOf("Orvel Sentrel was started on "), told = log.indexOf("QUEUE.NUM holds no number in range");
    EXPECT_GE(banner, 0);
    EXPECT_GT(told, banner) << qPrintable(log);
    ::kill(pid_t(service.processId()), SIGTERM);
    ASSERT_TRUE(service.waitForFinished(30000));
    EXPECT_EQ(service.exitCode(), 0);
}

} // namespace

#endif
