// Stop drills of the real capture service: a full disk (the program folder
// on a small disk of its own, a tmpfs) on a line without flow control, so
// that what the service reads waits in memory, then SIGTERM; and a feed at
// full speed that never falls quiet, then SIGTERM. Every line read must be
// a row exactly once after space returns and a start, or, where neither the
// queue file nor the database could take it, on standard error, and never
// both.
#include "burst.h"
#include "common/full_disk.h"
#include "common/other_program.h"
#include "capture/stop.h"
#include "sentrel_fixture.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <atomic>
#include <sqlite3.h>
#include <thread>

#ifdef SENTREL_EXE

namespace {

using fixture::Pty;
using namespace burst_drill;

const qint64 kRecordSize = record(0).size();

class StopDrill : public sentrel_fixture::Sentrel {
protected:
    int base = 0;

    // Started, its port open, a first record stored.
    void startAndProbe(Pty &pty) {
        link(pty);
        start();
        const QDeadlineTimer deadline(30000);
        while (count() < 1 && !deadline.hasExpired()) {
            pty.write(record(99999999));
            QTest::qWait(300);
        }
        ASSERT_GE(count(), 1);
        QTest::qWait(500);
        base = count();
    }
    // SIGTERM: how long the service took to end.
    qint64 terminate() {
        QElapsedTimer t;
        t.start();
        ::kill(pid_t(service.processId()), SIGTERM);
        EXPECT_TRUE(service.waitForFinished(60000));
        return t.elapsed();
    }
    // Started again, left until `rows` are stored and no more come (or none
    // came for half a minute), then stopped.
    void restartAndStore(int rows) {
        start();
        QElapsedTimer took;
        took.start();
        const int stored = settledCount(rows, 2000, 30000);
        std::printf("[ figures  ] after the start: %d of %d rows in %lld ms\n", stored, rows, qlonglong(took.elapsed()));
        terminate();
        EXPECT_EQ(service.exitCode(), 0);
    }
    // Every line from 0 to read - 1 is once in `dialed` or in `handed`, and
    // nothing else is there.
    void expectEachLineOnce(int read, const QStringList &dialed, const QStringList &handed) {
        QHash<QString, int> seen;
        for (const QString &d : dialed) ++seen[d];
        for (const QString &d : handed) ++seen[d];
        seen.remove(dialedOf(99999999)); // the probe
        int missing = 0, twice = 0;
        for (int i = 0; i < read; ++i) {
            const int n = seen.take(dialedOf(i));
            if (n == 0 && ++missing <= 5) ADD_FAILURE() << "line " << i << " was read and is neither a row nor on stderr";
            if (n > 1 && ++twice <= 5) ADD_FAILURE() << "line " << i << " is there " << n << " times";
        }
        EXPECT_TRUE(seen.isEmpty()) << seen.size() << " rows or lines that were never read wholly, such as "
                                    << (seen.isEmpty() ? QString() : seen.begin().key()).toStdString();
        std::printf("[ figures  ] %d lines read: %lld rows, %lld on stderr, %d missing, %d twice\n", read,
                    qlonglong(dialed.size()), qlonglong(handed.size()), missing, twice);
    }
};

// The program folder on a disk of its own, which the test fills and frees.
class FullDisk : public StopDrill {
protected:
    full_disk::Disk disk;
    QTemporaryDir elsewhere; // a folder on another disk

    void SetUp() override {
        // Made before the fixture fills the folder.
        std::string why;
        if (!disk.mount(pf.path(), &why)) GTEST_SKIP() << why;
        StopDrill::SetUp();
    }
    // The settings; the call database on the full disk, or moved to another.
    void settings(bool databaseOnTheDisk) {
        if (databaseOnTheDisk) return (void)pf.writeIni("KVL.INI", quietKeys(fixture::CallsPassword()));
        const QString moved = elsewhere.path() + "/log.mdb";
        ASSERT_TRUE(QFile::copy(calls, moved));
        QFile::remove(calls);
        calls = moved;
        pf.writeIni("KVL.INI", quietKeys(fixture::CallsPassword(), "SMDR Tab", "0", {{"baza", calls}}));
    }
    void fill(qint64 room) { ASSERT_TRUE(disk.fill(room)); }
    void freeSpace() { disk.free(); }
    void emptyTheDatabaseLog() { ASSERT_TRUE(full_disk::EmptyTheDatabaseLog(calls)); }
    // Writes the burst at full speed; the service reads on into memory.
    void feedWhileFull(const Pty &pty, const QByteArray &all) {
        ASSERT_EQ(writeFast(pty.master, all, 0, 5000), all.size()) << "the service stopped reading while the disk was full";
        EXPECT_TRUE(QTest::qWaitFor([&] { return unread(pty.slave) == 0; }, 10000)) << unread(pty.slave);
        QTest::qWait(300);
    }
    // The dialled numbers of the lines a stop wrote to stderr, after the
    // line that counts them (the last one, unfinished, left out).
    static QStringList handedOn(const QByteArray &err) {
        const QList<QByteArray> lines = err.split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (!lines[i].startsWith("Sentrel: ") || !lines[i].contains(" received lines were neither")) continue;
            qsizetype n = lines[i].mid(9, lines[i].indexOf(' ', 9) - 9).toLongLong();
            if (lines[i].contains("the last one unfinished")) --n;
            QStringList dialed;
            qsizetype got = 0;
            for (qsizetype k = i + 1; k <= i + n && k < lines.size(); ++k, ++got)
                // A line end split between two chunks (CR, then LF) makes an
                // empty line of the LF: no record.
                if (!lines[k].isEmpty()) dialed << QString::fromLatin1(lines[k].split('\t').value(4));
            EXPECT_EQ(got, n) << "fewer lines than counted";
            return dialed;
        }
        return {};
    }

    // The drill: the disk full from the start of the burst (room 0) or
    // filling in its middle, SIGTERM, space back, a start.
    void drill(qint64 room, bool databaseOnTheDisk) {
        ASSERT_NO_FATAL_FAILURE(settings(databaseOnTheDisk));
        Pty pty;
        ASSERT_NO_FATAL_FAILURE(startAndProbe(pty));
        if (databaseOnTheDisk) {
            ASSERT_NO_FATAL_FAILURE(emptyTheDatabaseLog());
        }
        ASSERT_NO_FATAL_FAILURE(fill(room));
        const int n = 3000;
        const QByteArray all = burst(n);
        ASSERT_NO_FATAL_FAILURE(feedWhileFull(pty, all));
        const qint64 took = terminate();
        const QByteArray err = service.readAllStandardError();
        const int read = int((all.size() - readOffUnread(pty.slave).size()) / kRecordSize);
        const QStringList handed = handedOn(err);
        EXPECT_LT(took, 20000);
        EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
        if (databaseOnTheDisk) {
            // Neither took them: on stderr, and the exit says so.
            EXPECT_EQ(service.exitCode(), 2) << err.left(2000).toStdString();
            EXPECT_FALSE(handed.isEmpty());
        } else {
            // The database took what the file could not.
            EXPECT_EQ(service.exitCode(), 0) << err.left(2000).toStdString();
            EXPECT_TRUE(handed.isEmpty()) << err.left(2000).toStdString();
            EXPECT_EQ(count() - base, read) << "stored before the end";
        }
        std::printf("[ figures  ] ended %lld ms after SIGTERM, exit code %d\n", qlonglong(took), service.exitCode());
        freeSpace();
        restartAndStore(base + read - int(handed.size()));
        expectEachLineOnce(read, column("Dialed"), handed);
    }
};

TEST_F(FullDisk, FullFromTheStartTheDatabaseTakesWhatMemoryHeld) { drill(0, false); }
TEST_F(FullDisk, FillingMidStreamTheDatabaseTakesWhatMemoryHeld) { drill(64 * 1024, false); }
TEST_F(FullDisk, FullFromTheStartWithTheDatabaseWhatMemoryHeldGoesToStderr) { drill(0, true); }
TEST_F(FullDisk, FillingMidStreamWithTheDatabaseWhatMemoryHeldGoesToStderr) { drill(64 * 1024, true); }

// As a user's machine meets it: the program folder full, lines held in
// memory, SIGTERM, then SIGKILL at a random moment of the stop's storing;
// space back, a start and new lines. Every new line is one row, and no
// line read before is there twice (a row and on standard error, or two
// rows).
TEST_F(FullDisk, AKillDuringTheStopsStoringCostsNoLaterLine) {
    ASSERT_NO_FATAL_FAILURE(settings(false));
    for (const quint32 seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        Pty pty;
        ASSERT_NO_FATAL_FAILURE(startAndProbe(pty));
        ASSERT_NO_FATAL_FAILURE(fill(0));
        const int n = 3000, first = int(seed) * 1000000;
        ASSERT_NO_FATAL_FAILURE(feedWhileFull(pty, burst(n, first)));
        const pid_t pid = pid_t(service.processId());
        ASSERT_GT(pid, 0);
        ::kill(pid, SIGTERM);
        // A stop that ended first is not killed (its pid is not ours then).
        // Within the first 300 ms: the reading, then the storing of what
        // memory held (about 0.1 to 0.5 s for 3,000 lines).
        if (!service.waitForFinished(int(QRandomGenerator(seed).bounded(20, 300)))) {
            ::kill(pid, SIGKILL);
            EXPECT_TRUE(service.waitForFinished(30000));
        }
        const QStringList handed = handedOn(service.readAllStandardError());
        freeSpace();
        const int fresh = first + n + 10;
        start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return service.state() == QProcess::Running; }, 10000));
        QTest::qWait(1000);
        ASSERT_EQ(writeFast(pty.master, burst(300, fresh), 0, 5000), burst(300, fresh).size());
        const QStringList rows = settledColumn("Dialed", 2000, 60000);
        terminate();
        QHash<QString, int> seen;
        for (const QString &d : rows) ++seen[d];
        for (const QString &d : handed) ++seen[d];
        int stored = 0, twice = 0, missing = 0;
        for (int i = first; i < first + n; ++i) {
            const int k = seen.value(dialedOf(i));
            stored += k > 0;
            if (k > 1 && ++twice <= 5) ADD_FAILURE() << "held line " << i << " is there " << k << " times";
        }
        for (int i = fresh; i < fresh + 300; ++i)
            if (seen.value(dialedOf(i)) != 1 && ++missing <= 5) ADD_FAILURE() << "new line " << i << ": " << seen.value(dialedOf(i));
        std::printf("[ figures  ] seed %u: %d of %d held lines kept (%lld on stderr), %d new lines not one row\n", seed, stored,
                    n, qlonglong(handed.size()), missing);
        service.close();
    }
}

// A start while the program folder's disk (the call database on it) is
// full: no box waits for a click, the port opens within seconds and what
// comes is held in memory; once there is room every line is one row and
// the run's recording period is written.
TEST_F(FullDisk, AStartOnAFullDiskCapturesAndStoresOnceThereIsRoom) {
    ASSERT_NO_FATAL_FAILURE(settings(true));
    Pty pty;
    link(pty);
    // A run before: the folder holds what a run leaves.
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return holdsOpen(pty.slavePath); }, 30000));
    terminate();
    ASSERT_NO_FATAL_FAILURE(emptyTheDatabaseLog());
    const int periodsBefore = periods();
    ASSERT_NO_FATAL_FAILURE(fill(0));
    start();
    QElapsedTimer opened;
    opened.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return holdsOpen(pty.slavePath); }, 10000)) << "the port was not opened";
    std::printf("[ figures  ] the port open %lld ms after the start on a full disk\n", qlonglong(opened.elapsed()));
    const int n = 200;
    ASSERT_NO_FATAL_FAILURE(feedWhileFull(pty, burst(n)));
    EXPECT_EQ(service.state(), QProcess::Running);
    freeSpace();
    const QStringList rows = settledColumn("Dialed", 3000, 60000, [&](const QStringList &v) { return v.size() >= n; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return periods() == periodsBefore + 1; }, 10000)) << "the recording period";
    terminate();
    EXPECT_EQ(service.exitCode(), 0) << service.readAllStandardError().left(2000).toStdString();
    expectEachLineOnce(n, column("Dialed"), {});
    EXPECT_EQ(rows.size(), n);
}

// kill -9 while the call database's log holds the calls stored last, its
// shared-memory file lost, then a start on the full disk: the file cannot
// be read as it stands (its log holds calls), yet no box waits, the port
// opens and what comes is held in memory; once there is room every line is
// one row, none doubled and none numbered below a call the log held (such
// a line would pass for stored).
TEST_F(FullDisk, AStartAfterAKillWithTheLogHoldingCallsAndItsSharedMemoryGoneCaptures) {
    ASSERT_NO_FATAL_FAILURE(settings(true));
    Pty pty;
    ASSERT_NO_FATAL_FAILURE(startAndProbe(pty));
    const int stored = base + 100;
    ASSERT_EQ(writeFast(pty.master, burst(100), 0, 5000), burst(100).size());
    // Counted as another program reads, without writing the log back.
    auto rows = [&] { return other_program::RowsOf(calls, "Razgovori"); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == stored; }, 30000)) << rows();
    killHard();
    dao::ReleaseConnections(); // no program holds the file after the crash
    ASSERT_GT(QFileInfo(calls + "-wal").size(), 0) << "the log holds the calls";
    ASSERT_TRUE(QFile::remove(calls + "-shm"));
    ASSERT_NO_FATAL_FAILURE(fill(0));
    start();
    QElapsedTimer opened;
    opened.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return holdsOpen(pty.slavePath); }, 10000)) << "the port was not opened";
    std::printf("[ figures  ] the port open %lld ms after the start\n", qlonglong(opened.elapsed()));
    const int n = 200, first = 1000;
    ASSERT_NO_FATAL_FAILURE(feedWhileFull(pty, burst(n, first)));
    EXPECT_EQ(service.state(), QProcess::Running);
    freeSpace();
    settledColumn("Dialed", 3000, 60000, [&](const QStringList &v) { return v.size() >= stored + n; });
    terminate();
    EXPECT_EQ(service.exitCode(), 0) << service.readAllStandardError().left(2000).toStdString();
    QHash<QString, int> seen;
    for (const QString &d : column("Dialed")) ++seen[d];
    for (int i = 0; i < 100; ++i) EXPECT_EQ(seen.value(dialedOf(i)), 1) << "stored before the kill: " << i;
    for (int i = first; i < first + n; ++i) EXPECT_EQ(seen.value(dialedOf(i)), 1) << "printed on the full disk: " << i;
    EXPECT_EQ(count(), stored + n);
}

// The whole bound of memory held while the disk is full: what it costs,
// and a stop that hands it all on.
TEST_F(FullDisk, TheWholeBoundHeldCostsAFewTimesItsSize) {
    ASSERT_NO_FATAL_FAILURE(settings(false));
    Pty pty;
    ASSERT_NO_FATAL_FAILURE(startAndProbe(pty));
    auto rss = [&] {
        QFile status(QString("/proc/%1/status").arg(service.processId()));
        status.open(QIODevice::ReadOnly);
        for (const QByteArray &l : status.readAll().split('\n'))
            if (l.startsWith("VmRSS:")) return l.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
        return qint64(0);
    };
    const qint64 before = rss();
    ASSERT_NO_FATAL_FAILURE(fill(0));
    // More than the bound (8 MB): the service stops reading at it.
    const qint64 bound = 8 * 1024 * 1024;
    const int n = int(bound / kRecordSize) + 4000;
    const QByteArray all = burst(n);
    const qint64 at = writeFast(pty.master, all, 0, 3000, 65536);
    ASSERT_LT(at, all.size()) << "the service read on past its bound";
    const qint64 held = at - unread(pty.slave);
    EXPECT_GE(held, bound - 64 * 1024);
    const qint64 atBound = rss();
    std::printf("[ figures  ] resident memory %.1f MB before, %.1f MB with %.1f MB held (%.2f times what is held)\n",
                double(before) / 1e6, double(atBound) / 1e6, double(held) / 1e6, double(atBound - before) / double(held));
    // The received bytes, a small record a line and what the allocator
    // keeps: three to four times what is held (a text object a line cost
    // nine and more).
    EXPECT_LT(atBound - before, 5 * held);

    const qint64 took = terminate();
    const QByteArray err = service.readAllStandardError();
    const int read = int((at - readOffUnread(pty.slave).size()) / kRecordSize);
    const QStringList handed = handedOn(err);
    EXPECT_LT(took, 20000);
    EXPECT_EQ(service.exitCode(), handed.isEmpty() ? 0 : 2);
    std::printf("[ figures  ] the stop took %lld ms: %lld lines stored, %lld on stderr\n", qlonglong(took),
                qlonglong(count() - base), qlonglong(handed.size()));
    freeSpace();
    restartAndStore(base + read - int(handed.size()));
    expectEachLineOnce(read, column("Dialed"), handed);
}

// A feed at full speed that never falls quiet: the stop still reads and
// stores within its deadline, and every line it read is a row once after a
// start.
TEST_F(StopDrill, ANonstopFeedIsReadAndStoredWithinTheStopsDeadline) {
    // With the debug log (the fixture's settings): every line costs the
    // service more, so the line never falls quiet for a turn of its loop.
    Pty pty;
    ASSERT_NO_FATAL_FAILURE(startAndProbe(pty));
    std::atomic<bool> halt{false};
    std::atomic<qint64> written{0};
    std::thread writer([&] {
        QByteArray chunk;
        qint64 at = 0;
        int next = 0;
        while (!halt) {
            if (at == chunk.size()) {
                chunk = burst(256, next);
                next += 256;
                at = 0;
            }
            // The service's answers are read off, so that they never hold
            // it up.
            char answers[4096];
            while (::read(pty.master, answers, sizeof answers) > 0) {
            }
            pollfd p{pty.master, POLLOUT, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const ssize_t w = ::write(pty.master, chunk.constData() + at, size_t(chunk.size() - at));
            if (w > 0) {
                at += w;
                written += w;
            }
        }
    });
    QTest::qWait(1000); // the stream under way
    // Another program holds the call database through the stop: storing
    // then runs to its deadline whatever the machine's speed, and what it
    // read waits in the queue file for the next start.
    sqlite3 *lock = nullptr;
    sqlite3_open(calls.toUtf8().constData(), &lock);
    sqlite3_busy_timeout(lock, 10000);
    ASSERT_EQ(sqlite3_exec(lock, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const qint64 took = terminate();
    sqlite3_close(lock);
    halt = true;
    writer.join();
    EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service.exitCode(), 0);
    // Reading and storing stop at their deadline, whatever the machine's
    // load, leaving the end its 4 s (told in the log). The end's own time
    // (writing the waiting lines anew, closing the database) is the
    // machine's: the whole stop is held to half the 90 s a shutdown waits.
    static const QRegularExpression told("StopService\\. Reading and storing ended (\\d+) ms");
    const QRegularExpressionMatch m = told.match(QString::fromUtf8(pf.readFile("LOG.TXT")));
    ASSERT_TRUE(m.hasMatch());
    const qint64 stored = m.captured(1).toLongLong();
    EXPECT_LE(stored, (sentrel::kStopSeconds - 4) * 1000 + 1000);
    EXPECT_LT(took, 45000);
    const int read = int((written - readOffUnread(pty.slave).size()) / kRecordSize);
    std::printf("[ figures  ] ended %lld ms after SIGTERM under a nonstop feed (reading and storing %lld ms); %d lines read\n",
                qlonglong(took), qlonglong(stored), read);
    // The start that stores what was read runs without the debug log, whose
    // dump of each stored row would only make it longer.
    pf.writeIni("KVL.INI", quietKeys(fixture::CallsPassword()));
    restartAndStore(base + read);
    expectEachLineOnce(read, column("Dialed"), {});
}

} // namespace

#endif
