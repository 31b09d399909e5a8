// The queue file at the ends of a run and on a full disk: a stop stores
// every line before the service ends (also one that comes while a drain
// yields), a start keeps only what waits, a compaction cut short at any
// step loses nothing, and a line without flow control reads on into
// bounded memory while the file refuses.
#include "burst.h"
#include "common/file_faults.h"
#include "capture/config.h"
#include "capture/globals.h"
#include "capture/link.h"
#include "capture/profile.h"
#include "capture/queue.h"
#include "capture/record.h"
#include "capture/state.h"
#include "common/fixture.h"
#include "platform/dao.h"
#include "platform/forms.h"
#include "shared/scramble.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <thread>

using namespace sentrel;

namespace {

// A line of the delivered "SMDR Tab" profile whose dialled number names it.
QString line(int i) { return burst_drill::recordText(i); }
using burst_drill::dialedOf;

std::vector<std::pair<QString, QDateTime>> lines(int from, int n) {
    std::vector<std::pair<QString, QDateTime>> out;
    for (int i = from; i < from + n; ++i) out.emplace_back(line(i), QDateTime::currentDateTime());
    return out;
}

// Another program's write lock on the call database.
struct WriteLock {
    sqlite3 *db = nullptr;
    explicit WriteLock(const QString &path) {
        sqlite3_open(path.toUtf8().constData(), &db);
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    }
    ~WriteLock() { sqlite3_close(db); }
};

// A kill, as a compaction step's hook raises it.
struct Killed {};

class QueueStop : public ::testing::Test {
protected:
    fixture::ProgramFolder pf;
    QString calls;
    QString oldCwd;
    platform::ScriptedResponder ui;

    void SetUp() override {
        calls = pf.makeCallsDb();
        pf.writeIni("KVL.INI", {{"option1", kvshared::encode(fixture::CallsPassword())}});
        oldCwd = QDir::currentPath();
        QDir::setCurrent(pf.path());
        Definiraj_INI_Pateka();
        Update_Lokacija_na_Razgovori();
        Tekoven_Jazik = "English";
        Tip_Centrala = "SMDR Tab";
        Centrala(Tip_Centrala);
        ASSERT_FALSE(Centrala_ne_Postoi);
        TariffsUnavailable = true;
        ForgetQueue();
    }
    void TearDown() override {
        QDir::setCurrent(oldCwd);
        dao::SetBusyTimeout(3000);
        dao::ReleaseConnections();
    }
    // What lives in memory is gone; the files stay.
    void restart() {
        dao::ReleaseConnections();
        ForgetQueue();
        state().waiting = false;
    }
    QStringList dialed() {
        QStringList out;
        auto db = dao::OpenDatabase(calls, false, true, ";PWD=" + fixture::CallsPassword());
        auto rs = db.OpenRecordset("select Dialed from Razgovori order by Indeks", dao::dbOpenSnapshot);
        for (; !rs.Eof(); rs.MoveNext()) out << rs.Value("Dialed").toString();
        return out;
    }
    // Every line from 0 to n - 1 a row, once, in order.
    void expectRows(int n) {
        const QStringList d = dialed();
        ASSERT_EQ(d.size(), n);
        for (int i = 0; i < n; ++i) ASSERT_EQ(d[i], dialedOf(i)) << "at " << i;
    }
    // Lines the queue file holds (entries L and M).
    int inFile() {
        const QByteArray file = pf.readFile("QUEUE.TXT");
        return int(file.count("\nL\t") + file.count("\nM\t"));
    }
};

TEST_F(QueueStop, AKillAtAnyStepOfACompactionLosesNothing) {
    int next = 0, steps = 0;
    for (bool reached = true; reached; ++steps) {
        const int step = steps + 1;
        SCOPED_TRACE(step);
        // Lines stored (the file keeps them), lines waiting behind a lock,
        // and an unfinished line.
        ASSERT_TRUE(TakeLines(lines(next, 5), nullptr));
        next += 5;
        StoreQueued();
        ASSERT_TRUE(QueueEmpty());
        const QString tail = QString("2026-03-13\t11:%1").arg(step);
        {
            WriteLock lock(calls);
            dao::SetBusyTimeout(50);
            ASSERT_TRUE(TakeLines(lines(next, 3), &tail));
            next += 3;
            StoreQueued();
            ASSERT_EQ(QueuedRecords().size(), 3u);
        }
        const qint64 last = LastNumber();
        reached = false;
        state().compactionStep = [&](int n) {
            if (n != step) return;
            reached = true;
            throw Killed{};
        };
        try {
            CompactQueue();
        } catch (const Killed &) {
        }
        state().compactionStep = nullptr;
        restart();
        EXPECT_EQ(SavedTail(), tail);
        EXPECT_FALSE(QFile::exists(pf.file("QUEUE.TXT.new")));
        EXPECT_GE(LastNumber(), last);
        Obraboti_Redica();
        EXPECT_TRUE(QueueEmpty());
        ASSERT_NO_FATAL_FAILURE(expectRows(next));
        // The run goes on appending to whichever file is in place.
        ASSERT_TRUE(TakeLines(lines(next, 1), nullptr));
        ++next;
        restart();
        Obraboti_Redica();
        ASSERT_NO_FATAL_FAILURE(expectRows(next));
    }
    EXPECT_GE(steps, 7); // each step, then a compaction that ran through
}

TEST_F(QueueStop, AStartKeepsOnlyWhatWaitsInTheQueueFile) {
    // 20,000 lines stored as a burst brings them, then a kill (no stop).
    for (int i = 0; i < 20000; i += 100) {
        ASSERT_TRUE(TakeLines(lines(i, 100), nullptr));
        StoreQueued();
    }
    ASSERT_TRUE(QueueEmpty());
    const qint64 before = QFileInfo(pf.file("QUEUE.TXT")).size();
    restart();
    Obraboti_Redica();
    const qint64 after = QFileInfo(pf.file("QUEUE.TXT")).size();
    std::printf("[ figures  ] queue file %lld bytes before the start, %lld after\n", qlonglong(before), qlonglong(after));
    EXPECT_LE(after, 64 * 1024);
    EXPECT_EQ(inFile(), 0);
    ASSERT_NO_FATAL_FAILURE(expectRows(20000));

    // Lines that wait at the kill stay in the file until they are stored,
    // and go with the stored ones once nothing waits; the numbering goes on.
    const qint64 last = LastNumber();
    {
        WriteLock lock(calls);
        dao::SetBusyTimeout(50);
        ASSERT_TRUE(TakeLines(lines(20000, 50), nullptr));
        StoreQueued();
        restart();
        Obraboti_Redica(); // the database cannot tell what it stored yet
        EXPECT_EQ(QueuedRecords().size(), 50u);
    }
    Obraboti_Redica();
    EXPECT_TRUE(QueueEmpty());
    EXPECT_EQ(inFile(), 0);
    EXPECT_EQ(LastNumber(), last + 50);
    restart();
    EXPECT_EQ(LastNumber(), last + 50);
    ASSERT_NO_FATAL_FAILURE(expectRows(20050));
}

TEST_F(QueueStop, TheStopStoresWhatADrainYieldingLeftWithinItsLimit) {
    // The stop comes while a drain yields between its batches.
    const int n = 3000;
    ASSERT_TRUE(TakeLines(lines(0, n), nullptr));
    bool duringDrain = false, emptied = false;
    QTimer::singleShot(0, [&] {
        duringDrain = state().draining && !QueueEmpty();
        emptied = StoreBeforeEnd(QDeadlineTimer(20000));
    });
    StoreQueued();
    EXPECT_TRUE(duringDrain);
    EXPECT_TRUE(emptied);
    EXPECT_TRUE(QueueEmpty());
    EXPECT_EQ(inFile(), 0);
    ASSERT_NO_FATAL_FAILURE(expectRows(n));
    restart();
    Obraboti_Redica();
    ASSERT_NO_FATAL_FAILURE(expectRows(n));

    // A lock released within the limit: the stop tries again and stores.
    ASSERT_TRUE(TakeLines(lines(n, 10), nullptr));
    {
        auto *lock = new WriteLock(calls);
        std::thread release([lock] {
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            delete lock;
        });
        EXPECT_TRUE(StoreBeforeEnd(QDeadlineTimer(20000)));
        release.join();
    }
    ASSERT_NO_FATAL_FAILURE(expectRows(n + 10));

    // A lock that outlasts the limit: the stop ends in time and the lines
    // wait in the queue file for the next start.
    ASSERT_TRUE(TakeLines(lines(n + 10, 10), nullptr));
    {
        WriteLock lock(calls);
        QElapsedTimer t;
        t.start();
        EXPECT_FALSE(StoreBeforeEnd(QDeadlineTimer(1500)));
        EXPECT_LT(t.elapsed(), 4000);
    }
    restart();
    EXPECT_EQ(QueuedRecords().size(), 10u);
    EXPECT_EQ(inFile(), 10);
    Obraboti_Redica();
    ASSERT_NO_FATAL_FAILURE(expectRows(n + 20));
}

using file_faults::FileLimit;

TEST_F(QueueStop, ALineWithoutFlowControlReadsOnIntoBoundedMemoryWhileTheFileRefuses) {
    auto device = [](const QByteArray &bytes) {
        return [bytes](char *into, qint64 most) -> qint64 {
            const qint64 n = std::min<qint64>(most, bytes.size());
            std::memcpy(into, bytes.constData(), size_t(n));
            return n;
        };
    };
    auto chunk = [](int from, int n) {
        QByteArray out;
        for (int i = from; i < from + n; ++i) out += line(i).toLatin1();
        return out;
    };
    QByteArray got;
    ASSERT_TRUE(JournalRead(200, device(chunk(0, 2).left(200)), &got));
    ASSERT_TRUE(Obraboti_Bafer(QString::fromLatin1(got)));
    const QByteArray rest = chunk(0, 2).mid(200) + chunk(2, 100);
    {
        FileLimit full(QFileInfo(pf.file("QUEUE.TXT")).size());
        // With flow control nothing is read: the device keeps it.
        EXPECT_FALSE(JournalRead(rest.size(), device(rest), &got));
        EXPECT_TRUE(got.isEmpty());
        // Without it, memory takes the bytes and the port is read on.
        ASSERT_TRUE(JournalRead(rest.size(), device(rest), &got, true));
        EXPECT_EQ(got, rest);
        EXPECT_FALSE(Obraboti_Bafer(QString::fromLatin1(got)));
        EXPECT_FALSE(AllDurable());
        EXPECT_TRUE(MayRead(true));
        EXPECT_FALSE(MayRead(false));
        // Nothing held in memory is stored before the file has it.
        Obraboti_Redica();
        EXPECT_TRUE(dialed().isEmpty());
        // Past the bound the port is not read (long lines that are no
        // records fill it; a record follows them).
        std::vector<std::pair<QString, QDateTime>> flood;
        for (qint64 held = HeldCharacters(); held < kHeldLimit; held += 65536)
            flood.emplace_back(QString(65534, 'x') + "\r\n", QDateTime::currentDateTime());
        flood.emplace_back(line(102), QDateTime::currentDateTime());
        EXPECT_FALSE(TakeLines(flood, &Bafer_Primeni));
        EXPECT_FALSE(MayRead(true));
        EXPECT_FALSE(JournalRead(10, device("0123456789"), &got, true));
        EXPECT_TRUE(got.isEmpty());
    }
    // Room again: the tick writes what memory held, in order, and stores it.
    Obraboti_Redica();
    EXPECT_TRUE(AllDurable());
    EXPECT_TRUE(MayRead(false));
    EXPECT_TRUE(QueueEmpty());
    ASSERT_NO_FATAL_FAILURE(expectRows(103));
}

} // namespace
