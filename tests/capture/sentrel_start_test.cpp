// Start drills of the real capture service: a start while another program
// holds the call database, with a write lock (as a desk's re-pricing holds
// it) or with a lock that refuses readers too. No box waits for a click:
// the port opens within seconds while the lock holds, and every line the
// exchange prints meanwhile is answered and, once the lock is gone, one
// exact row, priced from the tariffs and numbered after what is stored.
// And a damaged QUEUE.NUM at the start, told in the debug log.
#include "burst.h"
#include "capture/queue.h"
#include "common/other_program.h"
#include "sentrel_fixture.h"

#include <QElapsedTimer>
#include <map>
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
    // The rows as stored, one list of the columns above (or those named)
    // each, read as another program reads them.
    std::vector<QStringList> rows(const char *columns = "Dialed, Izvor, Traenje, Vreme, Tip, Cena") {
        std::vector<QStringList> out;
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(calls.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 2000);
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(db, (QByteArray("select ") + columns + " from Razgovori order by Indeks").constData(), -1, &st,
                               nullptr);
            while (st && sqlite3_step(st) == SQLITE_ROW) {
                QStringList row;
                for (int c = 0; c < sqlite3_column_count(st); ++c)
                    row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)));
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

// With the PC's clock (Time = 1), starts held by a lock that refuses
// readers: every call is stored with the time it was received (within
// 3 s), also those read before a kill -9 or a SIGTERM inside the hold;
// a line cut by the stop before the first start, whose rest came while
// that start waited, and one cut inside the hold, whose rest came while
// the next start waited, are one row each. SENTREL_LOCK_SECONDS sets how
// long each start is held (6 s unless told), SENTREL_LOCK_LINES how many
// lines come in each hold (5 unless told, at most 400).
TEST_F(StartDrill, UnderALockHeldCallsKeepTheirTimeAndCutLinesAreOneRow) {
    const int hold = qEnvironmentVariableIsSet("SENTREL_LOCK_SECONDS") ? qEnvironmentVariableIntValue("SENTREL_LOCK_SECONDS") : 6;
    const int perHold = qEnvironmentVariableIsSet("SENTREL_LOCK_LINES") ? std::clamp(qEnvironmentVariableIntValue("SENTREL_LOCK_LINES"), 1, 400) : 5;
    struct Case {
        const char *name;
        const Format &format;
        bool kill; // inside the hold, else SIGTERM
    };
    const Case cases[] = {{"kill -9 inside the hold", kTab, true}, {"SIGTERM inside the hold", kFixed, false}};
    int base = 5000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pf.writeIni("KVL.INI", quietKeys(fixture::CallsPassword(), c.format.pbx, "0", {{"Time", kvshared::encode("1")}}));
        Pty pty;
        link(pty);
        // When each line's line end was read by the service.
        std::map<int, QDateTime> sent;
        auto send = [&](const QByteArray &bytes, int line) {
            ASSERT_TRUE(pty.write(bytes));
            ASSERT_TRUE(QTest::qWaitFor([&] { return unread(pty.slave) == 0; }, 10000));
            if (line >= 0) sent[line] = QDateTime::currentDateTime();
            pty.read(); // the answers
        };
        auto waitForThePort = [&] {
            start();
            ASSERT_TRUE(QTest::qWaitFor([&] { return holdsOpen(pty.slavePath); }, 10000)) << "the port was not opened";
        };
        // Lines over the hold, one every second or so.
        auto lines = [&](int from, int n) {
            for (int i = from; i < from + n; ++i) {
                ASSERT_NO_FATAL_FAILURE(send(c.format.line(i).toLatin1(), i));
                QTest::qWait(hold * 1000 / n);
            }
        };
        const int cutBefore = base + 3, cutInside = base + 450;
        const QByteArray first = c.format.line(cutBefore).toLatin1(), second = c.format.line(cutInside).toLatin1();
        // A run without the lock, stopped inside a line.
        ASSERT_NO_FATAL_FAILURE(waitForThePort());
        for (int i = base; i < base + 3; ++i) ASSERT_NO_FATAL_FAILURE(send(c.format.line(i).toLatin1(), i));
        ASSERT_NO_FATAL_FAILURE(send(first.left(25), -1));
        ::kill(pid_t(service.processId()), SIGTERM);
        ASSERT_TRUE(service.waitForFinished(30000));

        other_program::Lock lock(calls, other_program::Lock::ReadersToo);
        ASSERT_TRUE(lock.held());
        ASSERT_NO_FATAL_FAILURE(waitForThePort());
        ASSERT_NO_FATAL_FAILURE(send(first.mid(25), cutBefore));
        ASSERT_NO_FATAL_FAILURE(lines(base + 10, perHold));
        ASSERT_NO_FATAL_FAILURE(send(second.left(40), -1));
        ASSERT_NO_FATAL_FAILURE(endService(c.kill));
        ASSERT_NO_FATAL_FAILURE(waitForThePort()); // the lock still holds
        ASSERT_NO_FATAL_FAILURE(send(second.mid(40), cutInside));
        ASSERT_NO_FATAL_FAILURE(lines(base + 500, perHold));
        lock.release();

        const size_t n = sent.size();
        std::vector<QStringList> stored;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            stored = rows("Dialed, Data, Vreme");
            return std::all_of(sent.begin(), sent.end(), [&](const auto &line) {
                return std::any_of(stored.begin(), stored.end(), [&](const QStringList &r) { return r[0] == dialedOf(line.first); });
            });
        }, 30000)) << "not every line was stored";
        qint64 latest = 0;
        for (const auto &[i, when] : sent) {
            const auto rows = std::count_if(stored.begin(), stored.end(), [&](const QStringList &r) { return r[0] == dialedOf(i); });
            EXPECT_EQ(rows, 1) << "line " << i;
            const auto row = std::find_if(stored.begin(), stored.end(), [&](const QStringList &r) { return r[0] == dialedOf(i); });
            if (row == stored.end()) continue;
            const QDateTime at(QDate::fromString((*row)[1], Qt::ISODate), QTime::fromString((*row)[2], "HH:mm:ss"));
            const qint64 late = when.secsTo(at);
            latest = std::max(latest, late);
            EXPECT_TRUE(late >= -1 && late <= 3) << "line " << i << " received at " << when.toString(Qt::ISODate).toStdString()
                                                 << ", stored with " << at.toString(Qt::ISODate).toStdString();
        }
        std::printf("[ figures  ] %s: %zu calls over two held starts of %d s, each stored with the time it came (%lld s late at most)\n",
                    c.name, n, hold, qlonglong(latest));
        const QByteArray rejected = pf.readFile("REJECTED.TXT");
        EXPECT_FALSE(rejected.contains(sentrel::EscapeLine(QString::fromLatin1(first.left(25))).toUtf8())) << "the line cut before the first start";
        EXPECT_FALSE(rejected.contains(sentrel::EscapeLine(QString::fromLatin1(second.left(40))).toUtf8())) << "the line cut inside the hold";
        ::kill(pid_t(service.processId()), SIGTERM);
        ASSERT_TRUE(service.waitForFinished(30000));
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
