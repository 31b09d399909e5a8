// Fault drills of the real capture service, fed at full speed through a
// pseudo-terminal: killed in the middle of a burst, the cable pulled, the
// database locked through many busy timeouts, a file-size limit, poison lines and
// malformed values. Every line must be accounted for: a row once, never
// twice, and never a box that holds storing up.
#include "burst.h"
#include "sentrel_fixture.h"
#include "capture/queue.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>
#include <limits>
#include <cerrno>
#include <poll.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <unistd.h>

#ifdef SENTREL_EXE

namespace {

using fixture::Pty;
using sentrel_fixture::Sentrel;
using namespace burst_drill;


struct ValueCase;
struct RejectedCase;

class Faults : public Sentrel {
protected:
    QByteArray acks;

    // The service's settings without the debug log (a burst of 20,000
    // lines would mostly measure the log).
    // Handshaking 0 is a line without flow control, as most exchanges print.
    void quiet(const char *pbx = "SMDR Tab", const char *handshaking = "0") {
        pf.writeIni("KVL.INI", quietKeys(fixture::CallsPassword(), pbx, handshaking));
    }
    // How long a state is waited for at most: a bound for a machine whose
    // every core is busy, not a pace (each wait ends once its state holds).
    static constexpr int kStateMs = 120000;
    // Started, with its port open: one record written once the service
    // holds the port is stored (its answer is written before it is stored,
    // so it is read off with the rest).
    void startAndProbe(Pty &pty, qint64 fileLimit = 0) {
        link(pty);
        start(fileLimit);
        ASSERT_TRUE(QTest::qWaitFor([&] { return holdsOpen(pty.slavePath); }, kStateMs)) << "the service never opened its port";
        ASSERT_TRUE(pty.write(record(99999999 % 100000000)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return count() >= 1; }, kStateMs)) << "the first record was not stored";
        base = count();
        ASSERT_EQ(base, 1);
        readAcks(pty);
        acks.clear();
    }
    int base = 0;
    // Started and probed with a file-size limit a little above the call
    // database: the queue file soon cannot take more, as on a full disk.
    void startOnAFullDisk(Pty &pty) { startAndProbe(pty, std::max(QFileInfo(calls).size(), qint64(0)) + 128 * 1024); }
    // Lines to reject, then lines to store, and what became of each.
    void sendValues(Pty &pty, const std::vector<ValueCase> &cases, const std::vector<RejectedCase> &rejected);

    void readAcks(const Pty &pty) {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(pty.master, buf, sizeof buf)) > 0) acks.append(buf, int(n));
    }
    // Writes bytes from `at` on as fast as the far end takes them, reading
    // the answers meanwhile, until all is written or stop() says so.
    qint64 feed(const Pty &pty, const QByteArray &bytes, qint64 at, const std::function<bool()> &stop = {}) {
        return writeFast(pty.master, bytes, at, std::numeric_limits<int>::max(), 4096, [&] { readAcks(pty); }, stop);
    }
    // Writes the bytes, reading the answers meanwhile, until the device
    // takes nothing for three seconds; where it got to.
    qint64 writeUntilStalled(const Pty &pty, const QByteArray &bytes) {
        return writeFast(pty.master, bytes, 0, 3000, 4096, [&] { readAcks(pty); });
    }
    // Bytes written but not yet read by the service.
    static int unread(const Pty &pty) { return burst_drill::unread(pty.slave); }
    // The dialled numbers stored, each must be there once.
    void expectEachOnce(const QStringList &dialed) {
        QSet<QString> seen;
        for (const QString &d : dialed) EXPECT_FALSE(seen.contains(d)) << "stored twice: " << d.toStdString();
        for (const QString &d : dialed) seen.insert(d);
    }
};


// kill -9 in the middle of a full-speed burst, then a start: every line
// that was acknowledged is a row, none is a row twice.
TEST_F(Faults, AKillInTheMiddleOfABurstLosesNoAcknowledgedLine) {
    quiet();
    Pty pty;
    ASSERT_NO_FATAL_FAILURE(startAndProbe(pty));
    const int n = 20000;
    const QByteArray all = burst(n);
    const qint64 at = feed(pty, all, 0, [&] { return acks.count('\x06') >= 8000; });
    killHard();
    readAcks(pty);
    const int acknowledged = int(acks.count('\x06'));
    ASSERT_GE(acknowledged, 8000);
    ASSERT_LT(at, all.size()) << "the burst ended before the kill";

    // The next start handles what the queue file holds, then what the
    // exchange goes on sending.
    start();
    feed(pty, all, at);
    // Stored once the count reaches the burst, or stops growing.
    settledColumn("Dialed", 5000, 60000, [&](const QStringList &d) { return d.size() >= base + n; },
                  [&] { readAcks(pty); });
    const QStringList dialed = column("Dialed");
    expectEachOnce(dialed);
    const QSet<QString> stored(dialed.begin(), dialed.end());
    for (int i = 0; i < acknowledged; ++i) ASSERT_TRUE(stored.contains(dialedOf(i))) << "acknowledged line " << i << " lost";
    // Lines the port had handed over but that were not yet in the file when
    // the kill came were never acknowledged: they may be missing, no more.
    std::printf("[ figures  ] %lld of %d lines stored after the kill and the start; %d acknowledged before the kill\n",
                qlonglong(dialed.size() - base), n, acknowledged);
    EXPECT_GE(dialed.size() - base, acknowledged);
}

QByteArray readOffUnread(const Pty &pty) { return burst_drill::readOffUnread(pty.slave); }

// The drill: the service is killed at random points of full-speed bursts,
// and stopped once with SIGTERM. What it read is what was written less what
// it left on the device; every line wholly in that part must be a row
// exactly once after the restarts. The line at the edge of a stop may be
// cut: it goes to REJECTED.TXT and never takes the next call with it.
TEST_F(Faults, EveryLineReadBeforeAStopIsARowExactlyOnce) {
    quiet();
    Pty pty;
    ASSERT_NO_FATAL_FAILURE(startAndProbe(pty));
    const auto [all, starts] = burstWithStarts(60000 * std::max(1, qEnvironmentVariableIntValue("DRILL_STOPS") / 21 + 1));
    QRandomGenerator random(drillSeed());
    std::vector<std::pair<qint64, qint64>> read; // byte ranges the service read
    qint64 at = 0;
    // 20 kills, then SIGTERM (DRILL_STOPS asks for more).
    const int stops = std::max(21, qEnvironmentVariableIntValue("DRILL_STOPS"));
    for (int stop = 0; stop < stops && at < all.size(); ++stop) {
        if (stop > 0) start();
        const qint64 from = at;
        const qint64 until = std::min<qint64>(all.size(), at + 20000 + random.bounded(150000));
        at = feed(pty, all.left(until), at);
        // feed() stops on its own once the bytes are written; the stop comes
        // while the service is still reading and storing them.
        QTest::qWait(int(random.bounded(30)));
        if (stop + 1 < stops) {
            killHard();
        } else {
            ::kill(pid_t(service.processId()), SIGTERM);
            ASSERT_TRUE(service.waitForFinished(30000));
            EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(service.exitCode(), 0);
        }
        const QByteArray left = readOffUnread(pty);
        EXPECT_LE(left.size(), at - from);
        read.emplace_back(from, at - left.size());
        // The exchange goes on with the next whole record.
        at = *std::lower_bound(starts.begin(), starts.end(), at);
    }
    ASSERT_EQ(int(read.size()), stops) << "the lines ran out before the last stop";
    start();
    const QStringList dialed = settledColumn("Dialed", 3000, 120000);
    expectEachOnce(dialed);
    const QSet<QString> stored(dialed.begin(), dialed.end());
    int required = 0, missing = 0;
    for (size_t stop = 0; stop < read.size(); ++stop) {
        const auto [from, to] = read[stop];
        // The lines wholly inside what the service read.
        for (auto it = std::lower_bound(starts.begin(), starts.end(), from); it + 1 != starts.end() && *(it + 1) <= to; ++it) {
            const int i = int(it - starts.begin());
            ++required;
            if (!stored.contains(dialedOf(i))) {
                if (++missing <= 10)
                    ADD_FAILURE() << "line " << i << " was read before stop " << stop << " (bytes " << from << " to " << to
                                  << ") and is not a row";
            }
        }
    }
    std::printf("[ figures  ] %d stops, %d lines read by the service, %d missing, %lld rows\n", int(read.size()), required,
                missing, qlonglong(dialed.size() - base));
    EXPECT_EQ(missing, 0);
    EXPECT_GT(required, 0);
}

// SIGTERM at seeded random points of full-speed bursts, mostly while the
// service is storing: after each stop, before the next start, every line
// the service read is a row exactly once, and the queue file holds no line,
// only the unfinished one.
TEST_F(Faults, ASigtermStoresEveryLineReadBeforeTheServiceEnds) {
    quiet();
    Pty pty;
    ASSERT_NO_FATAL_FAILURE(startAndProbe(pty));
    const auto [all, starts] = burstWithStarts(40000);
    QRandomGenerator random(drillSeed());
    QSet<QString> read; // the dialled numbers of the lines read wholly
    qint64 at = 0;
    for (int stop = 0; stop < 10; ++stop) {
        SCOPED_TRACE(stop);
        if (stop > 0) start();
        const qint64 from = at;
        at = feed(pty, all.left(std::min<qint64>(all.size(), at + 20000 + random.bounded(150000))), at);
        QTest::qWait(int(random.bounded(40)));
        QElapsedTimer t;
        t.start();
        ::kill(pid_t(service.processId()), SIGTERM);
        ASSERT_TRUE(service.waitForFinished(30000));
        const qint64 took = t.elapsed();
        EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(service.exitCode(), 0);
        const qint64 to = at - readOffUnread(pty).size();
        for (auto it = std::lower_bound(starts.begin(), starts.end(), from); it + 1 != starts.end() && *(it + 1) <= to; ++it)
            read.insert(dialedOf(int(it - starts.begin())));
        const QStringList dialed = column("Dialed");
        expectEachOnce(dialed);
        const QSet<QString> stored(dialed.begin(), dialed.end());
        int missing = 0;
        for (const QString &d : read) missing += stored.contains(d) ? 0 : 1;
        EXPECT_EQ(missing, 0) << "lines read and not stored when the service ended";
        EXPECT_EQ(queued(), 0) << "lines left in the queue file";
        std::printf("[ figures  ] stop %d: %lld bytes read, %d rows, ended %lld ms after SIGTERM\n", stop,
                    qlonglong(to - from), int(dialed.size()), qlonglong(took));
        at = *std::lower_bound(starts.begin(), starts.end(), at);
    }
}

// A full disk (a file-size limit) on a line without flow control, while
// the exchange prints a burst at full speed: the service reads on into
// memory, so the device never holds the writer back and nothing overflows;
// once there is room again every line is stored once. The burst (10,000
// lines, about 650 KB) is more than eleven minutes of a 9,600-baud line: it
// stands for a disk full for 60 seconds and more.
TEST_F(Faults, AFullDiskOnALineWithoutFlowControlCostsNoLine) {
    quiet();
    Pty pty;
    ASSERT_NO_FATAL_FAILURE(startOnAFullDisk(pty));
    const int n = 10000;
    const QByteArray all = burst(n);
    // The writer never waits long: everything it writes is read.
    const qint64 at = writeUntilStalled(pty, all);
    ASSERT_EQ(at, all.size()) << "the service stopped reading while the disk was full";
    EXPECT_TRUE(QTest::qWaitFor([&] { return unread(pty) == 0; }, 5000)) << unread(pty);
    EXPECT_LT(count(), base + n); // the limit held storing back
    EXPECT_LT(queued(), n);       // and the queue file
    EXPECT_EQ(service.state(), QProcess::Running);
    setFileLimit(RLIM_INFINITY);
    EXPECT_TRUE(QTest::qWaitFor([&] { return count() >= base + n; }, 60000)) << count();
    const QStringList dialed = column("Dialed");
    ASSERT_EQ(dialed.size(), base + n);
    expectEachOnce(dialed);
    for (int i = 0; i < n; ++i) ASSERT_EQ(dialed[base + i], dialedOf(i)) << "out of order at " << i;
}

// The same full disk, then a kill: what the file took before the disk
// filled is stored after the start; only lines held in memory are lost, and
// they are the last ones read.
TEST_F(Faults, AKillWhileTheDiskIsFullCostsOnlyWhatMemoryHeld) {
    quiet();
    Pty pty;
    ASSERT_NO_FATAL_FAILURE(startOnAFullDisk(pty));
    const int n = 10000;
    feed(pty, burst(n), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return unread(pty) == 0; }, 5000)) << unread(pty);
    QTest::qWait(300);
    killHard();
    start();
    // Stored once the count stops growing.
    const QStringList dialed = settledColumn("Dialed", 1500, 30000);
    expectEachOnce(dialed);
    const int kept = int(dialed.size()) - base;
    for (int i = 0; i < kept; ++i) ASSERT_EQ(dialed[base + i], dialedOf(i)) << "a line before the last one stored is lost";
    std::printf("[ figures  ] a kill while the disk was full: %d of %d lines stored, %d lost with memory\n", kept, n, n - kept);
    EXPECT_GT(kept, 0);
}

// The cable pulled after half a line, then a whole new call on the new
// device: the half line ends at the reopening and the new call is stored
// exactly.
TEST_F(Faults, AHalfLineBeforeACablePullKeepsTheNextCall) {
    quiet();
    auto first = std::make_unique<Pty>();
    ASSERT_NO_FATAL_FAILURE(startAndProbe(*first));
    const QByteArray cut = record(1);
    first->write(record(0) + cut.left(25));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count() == base + 1 && unread(*first) == 0; }, 20000));
    QTest::qWait(300);
    first->close();
    first.reset();
    Pty second;
    link(second);
    // Written once the port is open again (it is tried every 5 seconds).
    ASSERT_TRUE(QTest::qWaitFor([&] { return holdsOpen(second.slavePath); }, 60000)) << "the port was not opened again";
    second.write(record(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count(" where Dialed = '" + dialedOf(2) + "'") == 1; }, 20000));
    auto db = dao::OpenDatabase(calls, false, true, ";PWD=" + fixture::CallsPassword());
    auto rs = db.OpenRecordset("select * from Razgovori where Dialed = '" + dialedOf(2) + "'", dao::dbOpenSnapshot);
    EXPECT_EQ(rs.Value("Izvor").toString(), "202");
    EXPECT_EQ(rs.Value("Traenje").toInt(), 12);
    EXPECT_EQ(rs.Value("Vreme").toTime(), QTime(10, 0, 2));
    // The half line is a line of REJECTED.TXT: it took nothing of the next
    // call, and no call of it is made up.
    EXPECT_EQ(count(" where Izvor = '201'"), 0);
    EXPECT_TRUE(pf.readFile("REJECTED.TXT").contains(cut.left(25).replace('\t', "\\t")));
    EXPECT_EQ(count(), base + 2);
}

// The README's stand-in for the cable: socat links COM1 of the program
// folder to one pseudo-terminal and the "exchange" to another, and removes
// both links when it ends. While COM1 is missing the service keeps trying
// it and opens no other device (the fallback /dev/ttyS0 exists here); once
// socat is back, a line written to the exchange becomes a row without a
// restart of the service.
TEST_F(Faults, SocatEndedAndStartedAgainTheNextLineIsARowAndNoOtherDeviceIsOpened) {
    const QString socatExe = QStandardPaths::findExecutable(QStringLiteral("socat"));
    if (socatExe.isEmpty()) GTEST_SKIP() << "socat is not installed";
    quiet();
    const QString com1 = pf.file("COM1"), exchange = pf.file("exchange");
    auto socat = std::make_unique<QProcess>();
    const auto startSocat = [&] {
        socat = std::make_unique<QProcess>();
        socat->start(socatExe, {"pty,raw,echo=0,link=" + com1, "pty,raw,echo=0,link=" + exchange});
        ASSERT_TRUE(socat->waitForStarted(10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(com1).isSymLink() && QFileInfo(exchange).isSymLink(); }, kStateMs))
            << "socat made no links";
    };
    const auto send = [&](int i) {
        QFile line(exchange);
        if (!line.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
        return line.write(record(i)) == record(i).size();
    };
    const auto rowsOf = [&](int i) { return count(" where Dialed = '" + dialedOf(i) + "'"); };
    const QString fallback = QStringLiteral("/dev/ttyS0");

    ASSERT_NO_FATAL_FAILURE(startSocat());
    start();
    const QString firstDevice = QFileInfo(com1).symLinkTarget();
    // Once the service holds the device, a line written once is one row.
    ASSERT_TRUE(QTest::qWaitFor([&] { return holdsOpen(firstDevice); }, kStateMs)) << "the service never opened COM1";
    ASSERT_TRUE(send(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowsOf(1) >= 1; }, kStateMs)) << "the first line was not stored";
    EXPECT_EQ(rowsOf(1), 1);

    // The cable is pulled: socat ends and takes COM1 with it.
    socat->terminate();
    ASSERT_TRUE(socat->waitForFinished(10000));
    ASSERT_FALSE(QFileInfo(com1).isSymLink() || QFileInfo(com1).exists()) << "socat left COM1 behind";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !holdsOpen(firstDevice); }, kStateMs)) << "the lost device stays open";
    // Two retries' time (they come every 5 seconds) with COM1 missing: no
    // other device is opened meanwhile.
    bool other = false;
    QElapsedTimer missing;
    missing.start();
    while (missing.elapsed() < 11000 && !other) {
        other = holdsOpen(fallback);
        QTest::qWait(100);
    }
    EXPECT_FALSE(other) << "the service opened " << fallback.toStdString() << " while COM1 was missing";

    ASSERT_NO_FATAL_FAILURE(startSocat());
    ASSERT_TRUE(send(2));
    QElapsedTimer toRow;
    toRow.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowsOf(2) >= 1; }, kStateMs)) << "the line after socat came back is no row";
    EXPECT_EQ(rowsOf(2), 1);
    std::printf("[ figures  ] socat started again: the next line a row after %lld ms\n", (long long)toRow.elapsed());
    EXPECT_FALSE(holdsOpen(fallback));
    EXPECT_TRUE(holdsOpen(QFileInfo(com1).symLinkTarget()));
    socat->terminate();
    socat->waitForFinished(10000);
}

// The cable pulled in the middle of a full-speed stream: everything sent
// before and after is stored, and other programs can write meanwhile.
TEST_F(Faults, ACablePulledMidStreamLosesNothingAndBlocksNoWriter) {
    quiet();
    auto first = std::make_unique<Pty>();
    ASSERT_NO_FATAL_FAILURE(startAndProbe(*first));
    const int n = 10000;
    const QByteArray before = burst(n), after = burst(n, n);
    feed(*first, before, 0);
    // Once the service has read every byte (a closed master drops what the
    // other side has not read, and the kernel passes written bytes on in
    // steps, so the count must stay at 0 a while), the cable goes, while the
    // service is still storing.
    QElapsedTimer empty;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        if (unread(*first) != 0) empty.invalidate();
        else if (!empty.isValid()) empty.start();
        return empty.isValid() && empty.elapsed() >= 300;
    }, 20000));
    first->close();
    first.reset();
    // Another program writes while the service has lost its device.
    sqlite3 *other = nullptr;
    sqlite3_open(calls.toUtf8().constData(), &other);
    sqlite3_busy_timeout(other, 5000);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; UPDATE Periodi_na_snimanje SET Vreme_end = Vreme_end; COMMIT",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(other);
    EXPECT_LT(t.elapsed(), 5000);
    sqlite3_close(other);

    Pty second;
    link(second);
    feed(second, after, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return count() >= base + 2 * n; }, 60000)) << count();
    const QStringList dialed = column("Dialed");
    EXPECT_EQ(dialed.size(), base + 2 * n);
    expectEachOnce(dialed);
    EXPECT_EQ(service.state(), QProcess::Running);
}

// A write lock held by another program during a burst, for many times the
// service's busy timeout (half a second) and through its retries: the whole
// backlog reaches the queue file while the lock holds (the lock never holds
// reading up), nothing is stored while it holds, and everything is stored
// in order after the release.
TEST_F(Faults, ALongLockQueuesTheBurstAndStoresItInOrderAfter) {
    quiet();
    Pty pty;
    ASSERT_NO_FATAL_FAILURE(startAndProbe(pty));
    const int n = 20000;
    sqlite3 *lock = nullptr;
    sqlite3_open(calls.toUtf8().constData(), &lock);
    ASSERT_EQ(sqlite3_exec(lock, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    QElapsedTimer held;
    held.start();
    QElapsedTimer t;
    t.start();
    feed(pty, burst(n), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return queued() >= base + n; }, kStateMs)) << queued();
    const qint64 queuedIn = t.elapsed();
    EXPECT_EQ(count(), base); // nothing got past the lock
    // The lock stays at least 4 s, eight busy timeouts: the fault's length.
    QTest::qWait(int(std::max<qint64>(0, 4000 - held.elapsed())));
    EXPECT_EQ(count(), base); // nor while it held
    sqlite3_exec(lock, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(lock);
    t.restart();
    // As long as rows keep coming: a busy machine stores them slowly.
    EXPECT_GE(settledCount(base + n, 500, 60000), base + n);
    const QStringList dialed = column("Dialed");
    ASSERT_EQ(dialed.size(), base + n);
    for (int i = 0; i < n; ++i) ASSERT_EQ(dialed[base + i], dialedOf(i)) << "out of order at " << i;
    std::printf("[ figures  ] 20,000 lines queued in %lld ms under the lock; stored %lld ms after the release\n",
                qlonglong(queuedIn), qlonglong(t.elapsed()));
}

// A file-size limit during a burst (as a full disk) on a line with flow
// control: nothing is lost, the service does not end, and all is stored once
// once the limit is lifted. Meanwhile the service reads no more than its
// queue file takes: the rest waits on the device, and the writer with it.
TEST_F(Faults, AFileSizeLimitHoldsTheBurstUntilThereIsRoomAgain) {
    quiet("SMDR Tab", "2");
    Pty pty;
    ASSERT_NO_FATAL_FAILURE(startOnAFullDisk(pty));
    const int n = 20000;
    const QByteArray all = burst(n);
    const qint64 at = writeUntilStalled(pty, all);
    ASSERT_LT(at, all.size()) << "the service read the whole burst past the limit";
    EXPECT_GT(unread(pty), 0);
    EXPECT_EQ(service.state(), QProcess::Running);
    EXPECT_LT(count(), base + n); // the limit held storing back
    setFileLimit(RLIM_INFINITY);
    feed(pty, all, at);
    EXPECT_TRUE(QTest::qWaitFor([&] { return count() >= base + n; }, 60000)) << count();
    const QStringList dialed = column("Dialed");
    EXPECT_EQ(dialed.size(), base + n);
    expectEachOnce(dialed);
    EXPECT_EQ(service.state(), QProcess::Running);
}

// What malformed values become, through each delivered profile. Every row
// is named by its extension.
struct ValueCase {
    QByteArray line;
    QString source;
    QVariant traenje, ringing, cena;    // an invalid QVariant: the column is empty
    QString dialed, codeText;
};

void expectRows(Sentrel &, const QString &calls, const std::vector<ValueCase> &cases) {
    auto db = dao::OpenDatabase(calls, false, true, ";PWD=" + fixture::CallsPassword());
    for (const ValueCase &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        auto rs = db.OpenRecordset("select * from Razgovori where Izvor = '" + c.source + "'", dao::dbOpenSnapshot);
        ASSERT_FALSE(rs.Eof());
        auto same = [](const QVariant &got, const QVariant &want) {
            if (!want.isValid()) return got.isNull();
            return !got.isNull() && got.toDouble() == want.toDouble();
        };
        EXPECT_TRUE(same(rs.Value("Traenje"), c.traenje)) << rs.Value("Traenje").toString().toStdString();
        EXPECT_TRUE(same(rs.Value("Traenje_na_Zvonenje"), c.ringing)) << rs.Value("Traenje_na_Zvonenje").toString().toStdString();
        EXPECT_TRUE(same(rs.Value("Cena"), c.cena)) << rs.Value("Cena").toString().toStdString();
        if (!c.traenje.isValid()) {
            EXPECT_TRUE(rs.Value("Traenje_String").isNull());
        }
        EXPECT_EQ(rs.Value("Dialed").toString(), c.dialed);
        EXPECT_EQ(rs.Value("Kod").toString(), c.codeText);
    }
}

// Lines whose date or time names no day or time of day: each in
// REJECTED.TXT, none stored.
struct RejectedCase {
    QByteArray line;
    QString source;
};

void expectRejected(const fixture::ProgramFolder &pf, const QString &calls, const std::vector<RejectedCase> &cases) {
    const QString rejected = QString::fromUtf8(pf.readFile("REJECTED.TXT"));
    auto db = dao::OpenDatabase(calls, false, true, ";PWD=" + fixture::CallsPassword());
    for (const RejectedCase &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_TRUE(rejected.contains("\t5\t")) << qPrintable(rejected);
        EXPECT_TRUE(rejected.contains("\t" + sentrel::EscapeLine(QString::fromLatin1(c.line)) + "\n")) << qPrintable(rejected);
        auto rs = db.OpenRecordset("select * from Razgovori where Izvor = '" + c.source + "'", dao::dbOpenSnapshot);
        EXPECT_TRUE(rs.Eof());
    }
}

void Faults::sendValues(Pty &pty, const std::vector<ValueCase> &cases, const std::vector<RejectedCase> &rejected) {
    for (const RejectedCase &c : rejected) pty.write(c.line);
    for (const ValueCase &c : cases) pty.write(c.line); // the last line stored tells all were handled
    ASSERT_TRUE(QTest::qWaitFor([&] { return count() >= base + int(cases.size()); }, 20000)) << count();
    expectRows(*this, calls, cases);
    expectRejected(pf, calls, rejected);
}

TEST_F(Faults, MalformedValuesThroughTheTabProfile) {
    quiet("SMDR Tab");
    Pty pty;
    ASSERT_NO_FATAL_FAILURE(startAndProbe(pty));
    const QVariant empty;
    const std::vector<ValueCase> cases = {
        // A duration beyond 32 bits, the poison line of old: stored without it.
        {"2026-03-13\t10:00:01\t301\t02\t0711\t9E99\t\tO\t1.50\t3\r\n", "301", empty, 3, 1.5, "0711", ""},
        // A price beyond single precision, and an infinite one.
        {"2026-03-13\t10:00:02\t302\t02\t0712\t20\t\tO\t1e308\t3\r\n", "302", 20, 3, empty, "0712", ""},
        {"2026-03-13\t10:00:03\t303\t02\t0713\t20\t\tO\tinf\t3\r\n", "303", 20, 3, empty, "0713", ""},
        // Negative durations, ring times and prices are not stored.
        {"2026-03-13\t10:00:04\t304\t02\t0714\t-20\t\tO\t-1.5\t-3\r\n", "304", empty, empty, empty, "0714", ""},
        // Durations and ring times that are no whole seconds are not read as
        // any number; the exchange's price stays.
        {"2026-03-13\t10:00:08\t308\t02\t0718\t1e10\t\tO\t1.50\t9E9\r\n", "308", empty, empty, 1.5, "0718", ""},
        {"2026-03-13\t10:00:09\t309\t02\t0719\tNaN\t\tO\t1.50\tNaN\r\n", "309", empty, empty, 1.5, "0719", ""},
        {"2026-03-13\t10:00:10\t310\t02\t0720\tinf\t\tO\t1.50\tinf\r\n", "310", empty, empty, 1.5, "0720", ""},
        {"2026-03-13\t10:00:11\t311\t02\t0721\t12a\t\tO\t1.50\t1234\r\n", "311", empty, empty, 1.5, "0721", ""},
        // Control characters leave the text fields.
        {QByteArray("2026-03-13\t10:00:05\t3\x01" "05\t02\t07\x7f" "15\t20\t4\x1b" "2\tO\t1.50\t3\r\n"), "305", 20, 3, 1.5, "0715", "42"},
        {QByteArray("2026-03-13\t10:00:06\t306\t02\t07") + QByteArray(1, '\0') + "16\t20\t\tO\t1.50\t3\r\n", "306", 20, 3, 1.5, "0716", ""},
        // An ordinary line after them all.
        {"2026-03-13\t10:00:07\t307\t02\t0717\t20\t\tO\t1.50\t3\r\n", "307", 20, 3, 1.5, "0717", ""},
    };
    const std::vector<RejectedCase> rejected = {
        {"2026-02-30\t10:00:12\t312\t02\t0722\t20\t\tO\t1.50\t3\r\n", "312"},
        {"2026-13-01\t10:00:13\t313\t02\t0723\t20\t\tO\t1.50\t3\r\n", "313"},
        {"2026-03-13\t24:00:14\t314\t02\t0724\t20\t\tO\t1.50\t3\r\n", "314"},
    };
    ASSERT_NO_FATAL_FAILURE(sendValues(pty, cases, rejected));
    EXPECT_EQ(service.state(), QProcess::Running);
}

TEST_F(Faults, MalformedValuesThroughTheFixedProfile) {
    quiet("SMDR Fixed");
    Pty pty;
    link(pty);
    start();
    // The fixed profile sends its start string and no answers; a record
    // stored tells the port is open.
    const QByteArray probe = "12/03/26 09:15:42  399 03 071234567            00:03:27 O 0'05 4711      \r\n";
    ASSERT_TRUE(QTest::qWaitFor([&] {
        pty.write(probe);
        QTest::qWait(200);
        return count() >= 1;
    }, 30000));
    QTest::qWait(500);
    base = count();
    const QVariant empty;
    const std::vector<ValueCase> cases = {
        // A negative duration: no duration, so no price either.
        {"12/03/26 09:15:42  311 03 071234567            00:00:-1 O 0'05 4711      \r\n", "311", empty, 5, empty, "071234567", "4711"},
        // Control characters in the extension, the number and the code.
        {QByteArray("12/03/26 09:15:42  3\x02" "2 03 0712\x7f" "34567           00:03:27 O 0'05 47\x01" "1       \r\n"), "32", 207, 5, 18.0, "071234567", "471"},
        // Durations that are no time of the mask: no duration, no price.
        {"12/03/26 09:15:42  314 03 071234567            9E99     O 0'05 4711      \r\n", "314", empty, 5, empty, "071234567", "4711"},
        {"12/03/26 09:15:42  315 03 071234567            1e10     O 0'05 4711      \r\n", "315", empty, 5, empty, "071234567", "4711"},
        {"12/03/26 09:15:42  316 03 071234567            NaN      O 0'05 4711      \r\n", "316", empty, 5, empty, "071234567", "4711"},
        {"12/03/26 09:15:42  317 03 071234567            inf      O 0'05 4711      \r\n", "317", empty, 5, empty, "071234567", "4711"},
        {"12/03/26 09:15:42  318 03 071234567            00:61:00 O 0'05 4711      \r\n", "318", empty, 5, empty, "071234567", "4711"},
        // Ring times likewise: the call is still priced from its duration.
        {"12/03/26 09:15:42  319 03 071234567            00:03:27 O NaN  4711      \r\n", "319", 207, empty, 18.0, "071234567", "4711"},
        {"12/03/26 09:15:42  320 03 071234567            00:03:27 O inf  4711      \r\n", "320", 207, empty, 18.0, "071234567", "4711"},
        {"12/03/26 09:15:42  321 03 071234567            00:03:27 O 9E99 4711      \r\n", "321", 207, empty, 18.0, "071234567", "4711"},
        // An ordinary line after them.
        {"12/03/26 09:15:42  313 03 071234567            00:03:27 O 0'05 4711      \r\n", "313", 207, 5, 18.0, "071234567", "4711"},
    };
    const std::vector<RejectedCase> rejected = {
        {"32/13/26 09:15:42  322 03 071234567            00:03:27 O 0'05 4711      \r\n", "322"},
        {"30/02/26 09:15:42  323 03 071234567            00:03:27 O 0'05 4711      \r\n", "323"},
        {"12/03/26 24:00:00  324 03 071234567            00:03:27 O 0'05 4711      \r\n", "324"},
    };
    ASSERT_NO_FATAL_FAILURE(sendValues(pty, cases, rejected));
}

} // namespace

#endif
