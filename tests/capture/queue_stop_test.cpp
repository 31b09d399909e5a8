// The queue file at the ends of a run and on a full disk: a stop stores
// every line before the service ends (also one that comes while a drain
// yields), a start keeps only what waits, a compaction cut short at any
// step loses nothing, and a line without flow control reads on into
// bounded memory while the file refuses.
#include "burst.h"
#include "common/full_disk.h"
#include "common/file_faults.h"
#include "capture/config.h"
#include "capture/globals.h"
#include "capture/link.h"
#include "capture/notice.h"
#include "capture/profile.h"
#include "capture/queue.h"
#include "capture/record.h"
#include "capture/seam.h"
#include "capture/state.h"
#include "capture/stop.h"
#include "common/fixture.h"
#include "common/other_program.h"
#include "service_folder.h"
#include "platform/clock.h"
#include "platform/dao.h"
#include "platform/forms.h"
#include "shared/scramble.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QFile>
#include <QTimer>
#include <csignal>
#include <limits>
#include <memory>
#include <optional>
#include <cstring>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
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

// A device that gives bytes, as the port's read does.
std::function<qint64(char *, qint64)> device(const QByteArray &bytes) {
    return [bytes](char *into, qint64 most) -> qint64 {
        const qint64 n = std::min<qint64>(most, bytes.size());
        std::memcpy(into, bytes.constData(), size_t(n));
        return n;
    };
}

QByteArray chunk(int from, int n) { return burst_drill::burst(n, from); }

// Another program's write lock on the call database, or one that refuses
// readers too.
using WriteLock = other_program::Lock;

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
        oldCwd = service_folder::Enter(pf);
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
        state().seam = State::Seam();
        state().waiting = false;
    }
    // A start as the service makes it: the queue loaded, the head of a
    // line the last run cut kept aside, the port opened.
    void start() {
        restart();
        CheckNumberingAtStart();
        BeginAfterStart();
        seam::PortOpened(Bafer_Primeni.size());
    }
    // Bytes off a line without flow control: into the queue file, or into
    // memory while it refuses. Whether they are durable.
    bool receive(const QByteArray &bytes) {
        QByteArray got;
        EXPECT_TRUE(JournalRead(bytes.size(), device(bytes), &got, true));
        EXPECT_EQ(got, bytes);
        return Obraboti_Bafer(QString::fromLatin1(got));
    }
    // How many times each dialled number is a row.
    QHash<QString, int> rowCounts() {
        QHash<QString, int> n;
        for (const QString &d : dialed()) ++n[d];
        return n;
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
    // The call database's last stored number, as another program (an
    // older build) left it.
    void setLastStored(qint64 last) {
        sqlite3 *db = nullptr;
        sqlite3_open(calls.toUtf8().constData(), &db);
        sqlite3_exec(db, ("update Redica_na_Zapisi set Posleden = " + QByteArray::number(last)).constData(), nullptr, nullptr,
                     nullptr);
        sqlite3_close(db);
    }
    // A start, then 30 new lines stored: every line up to *next one row, in
    // order, and what the start told told once.
    void startAndStoreNewLines(int *next) {
        state().lastNotice.clear();
        state().numberOutOfRangeTold = false;
        start();
        const int shown = NoticesShown();
        ASSERT_TRUE(TakeLines(lines(*next, 30), nullptr));
        *next += 30;
        StoreQueued();
        Obraboti_Redica();
        Obraboti_Redica();
        EXPECT_TRUE(QueueEmpty());
        ASSERT_NO_FATAL_FAILURE(expectRows(*next));
        EXPECT_EQ(NoticesShown(), shown) << "told once, at the start";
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

// QUEUE.NUM old, damaged or near the top of its range, with QUEUE.TXT gone
// or not, and the call database reachable at the start or not: every new
// line is one row, none doubled, and a QUEUE.NUM that cannot be read or
// written is told (the notice line and LOG.TXT).
TEST_F(QueueStop, AnOldOrDamagedQueueNumCostsNoLineAndDoublesNone) {
    Debug_Mod = "1";
    const QString number = pf.file("QUEUE.NUM");
    struct Case {
        const char *name;
        std::function<void()> damage;
        bool told = false;
        bool lockedAtStart = false;
    };
    auto behind = [&] { pf.writeFile("QUEUE.NUM", "5\n"); };
    const std::vector<Case> cases = {
        {"behind the database, QUEUE.TXT gone", [&] { behind(); QFile::remove(pf.file("QUEUE.TXT")); }},
        {"behind the database, QUEUE.TXT empty", [&] { behind(); pf.writeFile("QUEUE.TXT", ""); }},
        {"behind, QUEUE.TXT gone, the database locked at the start",
         [&] { behind(); QFile::remove(pf.file("QUEUE.TXT")); }, false, true},
        {"near the top of its range", [&] { pf.writeFile("QUEUE.NUM", "9223372036854775806\n"); }, true},
        {"missing", [&] { QFile::remove(number); }},
        {"cut to its first line", [&] { pf.writeFile("QUEUE.NUM", pf.readFile("QUEUE.NUM").split('\n').value(0)); }},
        {"garbage", [&] { pf.writeFile("QUEUE.NUM", "\x01zz 12\n"); }, true},
        {"empty", [&] { pf.writeFile("QUEUE.NUM", ""); }, true},
        {"a folder", [&] { QFile::remove(number); QDir().mkdir(number); }, true},
    };
    int next = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(TakeLines(lines(next, 50), nullptr));
        next += 50;
        StoreQueued();
        ASSERT_TRUE(QueueEmpty());
        c.damage();
        QFile::remove(pf.file("LOG.TXT"));
        state().lastNotice.clear();
        {
            std::unique_ptr<WriteLock> lock;
            if (c.lockedAtStart) {
                dao::SetBusyTimeout(50);
                // Held against the start's own reading of the last number.
                lock = std::make_unique<WriteLock>(calls, WriteLock::ReadersToo);
                ASSERT_TRUE(lock->held());
            }
            start();
            ASSERT_TRUE(TakeLines(lines(next, 30), nullptr));
            next += 30;
            StoreQueued();
        }
        dao::SetBusyTimeout(3000);
        Obraboti_Redica();
        EXPECT_TRUE(QueueEmpty());
        ASSERT_NO_FATAL_FAILURE(expectRows(next));
        EXPECT_LT(LastNumber(), kMostNumber);
        if (c.told) {
            EXPECT_EQ(LastNotice(), NoticeText(NoticeQueueNumber));
            EXPECT_TRUE(pf.readFile("LOG.TXT").contains("QUEUE.NUM")) << pf.readFile("LOG.TXT").toStdString();
        }
        QDir().rmdir(number);
    }
}

// A kill at each step of a write of QUEUE.NUM (a new file beside it,
// synced, renamed over it): QUEUE.NUM is the old one or the new one, whole,
// never a part; the next start removes what the kill left, tells nothing
// and numbers on.
TEST_F(QueueStop, AKillAtAnyStepOfAWriteOfQueueNumLeavesItWhole) {
    int next = 0;
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(TakeLines(lines(next, 5), nullptr));
        next += 5;
        StoreQueued();
        const QByteArray before = pf.readFile("QUEUE.NUM");
        ASSERT_TRUE(before.endsWith('\n'));
        state().numberStep = [&](int n) {
            if (n == step) throw Killed{};
        };
        EXPECT_THROW(CompactQueue(), Killed);
        state().numberStep = nullptr;
        EXPECT_EQ(pf.readFile("QUEUE.NUM"), before);
        restart();
        state().lastNotice.clear();
        EXPECT_GE(LastNumber(), before.trimmed().toLongLong());
        EXPECT_FALSE(QFile::exists(pf.file("QUEUE.NUM.new")));
        EXPECT_TRUE(LastNotice().isEmpty()) << qPrintable(LastNotice());
        ASSERT_TRUE(TakeLines(lines(next, 1), nullptr));
        ++next;
        Obraboti_Redica();
        ASSERT_NO_FATAL_FAILURE(expectRows(next));
    }
}

// QUEUE.NUM that cannot be replaced (a folder was made in its place while
// the service ran) is told with its cause.
TEST_F(QueueStop, AQueueNumThatCannotBeReplacedIsToldWithItsCause) {
    Debug_Mod = "1";
    ASSERT_TRUE(TakeLines(lines(0, 5), nullptr));
    StoreQueued();
    ASSERT_TRUE(QFile::remove(pf.file("QUEUE.NUM")));
    ASSERT_TRUE(QDir().mkpath(pf.file("QUEUE.NUM/kept")));
    CompactQueue();
    EXPECT_EQ(LastNotice(), NoticeText(NoticeQueueNumber));
    EXPECT_TRUE(pf.readFile("LOG.TXT").contains("QUEUE.NUM cannot be written: " + QByteArray(std::strerror(EISDIR))))
        << pf.readFile("LOG.TXT").toStdString();
    EXPECT_FALSE(QFile::exists(pf.file("QUEUE.NUM.new")));
    QDir(pf.file("QUEUE.NUM")).removeRecursively();
}

// A call database whose last stored number is out of range, as an older
// build's wrap-around left it (near the top, or below zero), with lines of
// that build in the queue file, stored and not, numbered on across the
// 64-bit wrap-around: the database's last number tells which of them are
// stored in the order the numbers were given, also where the file does
// not hold the line of that number. Told once (only a number out of range), and storing goes
// on: every line one row, none twice, and the database's number in range
// again.
TEST_F(QueueStop, ALastStoredNumberOutOfRangeIsToldOnceAndStoringGoesOn) {
    const qint64 top = 9223372036854775000;
    const qint64 most = std::numeric_limits<qint64>::max();
    // The older build numbered lines on from `first`; the database had
    // stored `stored` of them; its file holds those from `from` to `to`.
    struct Case {
        qint64 first;
        int stored;
        int from = 0, to = 4;
    };
    const std::vector<Case> cases = {
        {top + 1, 2},             // up to near the top
        {-6, 2},                  // below zero
        {most - 1, 2},            // up to the top: the two after the wrap-around wait
        {most - 1, 3},            // up to the first after the wrap-around
        {most - 1, 0},            // none: the database's last comes before the file's
        {most - 1, 4},            // all
        {most - 1, 2, 2, 4},      // the file holds only the two after the wrap-around
        {most - 1, 5, 0, 4},      // the database's last is after the file's
        {-2, 3},                  // across zero: the database's last in range
    };
    auto given = [](qint64 first, int i) { return qint64(quint64(first) + quint64(i)); };
    int next = 0;
    for (const Case &c : cases) {
        const qint64 last = given(c.first, c.stored - 1);
        SCOPED_TRACE(QString("%1 stored, lines %2 to %3 in the file, from %4, last %5")
                         .arg(c.stored).arg(c.from).arg(c.to - 1).arg(c.first).arg(last).toStdString());
        ASSERT_TRUE(TakeLines(lines(next, c.stored), nullptr));
        StoreQueued();
        ASSERT_NO_FATAL_FAILURE(expectRows(next + c.stored));
        QByteArray old = "SENTREL-QUEUE 1 " + QByteArray::number(given(c.first, c.to)) + "\n";
        const QByteArray time = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8();
        for (int i = c.from; i < c.to; ++i)
            old += QByteArray::number(given(c.first, i)) + '\t' + time + '\t' + EscapeLine(line(next + i)).toUtf8() + '\n';
        pf.writeFile("QUEUE.TXT", old);
        setLastStored(last);
        next += std::max(c.stored, c.to);
        ASSERT_NO_FATAL_FAILURE(startAndStoreNewLines(&next));
        if (!SaneNumber(last)) {
            EXPECT_EQ(LastNotice(), NoticeText(NoticeService));
        } else {
            EXPECT_TRUE(LastNotice().isEmpty()) << qPrintable(LastNotice());
        }
        auto rs = dao::OpenDatabase(calls, false, true, ";PWD=" + fixture::CallsPassword())
                      .OpenRecordset("select Posleden from Redica_na_Zapisi", dao::dbOpenSnapshot);
        EXPECT_TRUE(SaneNumber(rs.Value("Posleden").toLongLong())) << rs.Value("Posleden").toLongLong();
    }
}

// Lines stored, lines waiting behind a lock, then a kill: the queue file
// still holds both (it is written anew only at a stop, at a start, or once
// it is large). Whatever the database's last number reads at the next
// start (out of range, as an older build's wrap-around leaves it, or
// behind), the file knows which of its lines are stored: none is stored
// again, and every waiting line is stored. Where the file's own marks were
// lost (a power loss takes what was not synced), the database's number,
// committed before them, tells.
TEST_F(QueueStop, LinesAKillLeftInTheFileAreStoredOnceWhateverTheDatabasesNumberReads) {
    const qint64 most = std::numeric_limits<qint64>::max();
    struct Case {
        const char *name;
        std::optional<qint64> last; // none: the database's number as stored
        bool marksLost = false;
    };
    const std::vector<Case> cases = {
        {"near the top", 9223372036854775002},
        {"below zero", -5},
        {"the top", most},
        {"the bottom", std::numeric_limits<qint64>::min()},
        {"zero", 0},
        {"behind", 3},
        {"as stored, the file's marks lost", std::nullopt, true},
    };
    int next = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Several batches, each its own transaction.
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(TakeLines(lines(next, 100), nullptr));
            next += 100;
            StoreQueued();
        }
        ASSERT_TRUE(QueueEmpty());
        ASSERT_GE(inFile(), 400) << "the file keeps the stored lines until it is written anew";
        {
            WriteLock lock(calls);
            dao::SetBusyTimeout(50);
            ASSERT_TRUE(TakeLines(lines(next, 20), nullptr));
            next += 20;
            StoreQueued();
            ASSERT_EQ(QueuedRecords().size(), 20u);
        }
        dao::SetBusyTimeout(3000);
        restart(); // killed
        if (c.marksLost) {
            QByteArray kept;
            for (const QByteArray &l : pf.readFile("QUEUE.TXT").split('\n'))
                if (!l.startsWith("D\t")) kept += l + '\n';
            pf.writeFile("QUEUE.TXT", kept.chopped(1));
        }
        if (c.last) setLastStored(*c.last);
        ASSERT_NO_FATAL_FAILURE(startAndStoreNewLines(&next));
        if (c.last && !SaneNumber(*c.last)) {
            EXPECT_EQ(LastNotice(), NoticeText(NoticeService));
        }
    }
}

// QUEUE.NUM's second line damaged while the file holds the head of a line
// a kill cut: the queue file's own header says whether it disowned its
// unfinished line, so the line's rest after the next start makes it one row
// whatever QUEUE.NUM reads there, and nothing goes to REJECTED.TXT.
TEST_F(QueueStop, ADamagedQueueNumNeverCostsTheCutLine) {
    const std::vector<std::pair<const char *, std::function<QByteArray()>>> marks = {
        {"0", [] { return QByteArray("0"); }},
        {"1", [] { return QByteArray("1"); }},
        {"below zero", [] { return QByteArray("-7"); }},
        {"garbage", [] { return QByteArray("\x01zz"); }},
        {"past the file's end", [] { return QByteArray("99999999"); }},
        {"the end of the file's header", [&] { return QByteArray::number(pf.readFile("QUEUE.TXT").indexOf('\n') + 1); }},
        {"the file's length", [&] { return QByteArray::number(QFileInfo(pf.file("QUEUE.TXT")).size()); }},
    };
    int next = 0;
    for (const auto &[name, mark] : marks) {
        SCOPED_TRACE(name);
        const int cut = next + 5;
        const QByteArray whole = chunk(cut, 1);
        ASSERT_TRUE(receive(chunk(next, 5) + whole.left(30)));
        StoreQueued();
        restart(); // killed
        pf.writeFile("QUEUE.NUM", pf.readFile("QUEUE.NUM").split('\n').value(0) + "\n" + mark() + "\n");
        QFile::remove(pf.file("REJECTED.TXT"));
        start();
        ASSERT_TRUE(receive(whole.mid(30) + chunk(cut + 1, 3)));
        Obraboti_Redica();
        next = cut + 4;
        ASSERT_NO_FATAL_FAILURE(expectRows(next));
        EXPECT_FALSE(QFile::exists(pf.file("REJECTED.TXT"))) << pf.readFile("REJECTED.TXT").toStdString();
    }
}

// A queue file of an older version, whose header has no room for the mark
// that disowns its unfinished line: QUEUE.NUM's second line is the only
// mark. Where it ends one of the file's entries, the start takes the head
// out (for REJECTED.TXT); where it ends none it is told as damaged, and
// the head stays the unfinished line.
TEST_F(QueueStop, QueueNumsMarkCountsForAnOlderFileWhereItEndsAnEntry) {
    const QString head = line(5).left(30);
    const QByteArray time = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8();
    QByteArray old = "SENTREL-QUEUE 2 105 1\n";
    const qsizetype firstEntry = old.size();
    for (int i = 0; i < 5; ++i)
        old += "L\t" + QByteArray::number(100 + i) + '\t' + time + '\t' + EscapeLine(line(i)).toUtf8() + '\n';
    const qsizetype lines = old.size();
    old += "T\t" + EscapeLine(head).toUtf8() + '\n';
    const std::vector<std::pair<qsizetype, bool>> marks = {
        {old.size(), true}, {lines, true}, {firstEntry, true}, // ends of entries
        {0, false}, {1, false}, {firstEntry + 3, false}, {old.size() + 10, false},
    };
    for (const auto &[mark, fits] : marks) {
        SCOPED_TRACE(mark);
        pf.writeFile("QUEUE.TXT", old);
        pf.writeFile("QUEUE.NUM", "104\n" + QByteArray::number(mark) + "\n");
        state().lastNotice.clear();
        restart();
        EXPECT_EQ(QueuedRecords().size(), 5u);
        EXPECT_EQ(CutHead(), fits ? head : QString());
        EXPECT_EQ(SavedTail(), fits ? QString() : head);
        EXPECT_EQ(LastNotice(), fits ? QString() : NoticeText(NoticeQueueNumber));
    }
}

// A kill after the bytes of a start were journalled, before the line that
// runs over the start was judged: the next start judges it as the first
// would have (the file marks where the start's bytes begin). Here they are
// another line from inside it: the head and they go to REJECTED.TXT, and
// no row is made of them.
TEST_F(QueueStop, AKillBeforeTheLineOverAStartWasJudgedLeavesItJudgedTheSame) {
    const QString head = line(5).left(30);
    ASSERT_TRUE(receive(chunk(0, 5) + head.toLatin1()));
    StoreQueued();
    start();
    const QByteArray rest = chunk(20, 1).mid(42);
    QByteArray got;
    ASSERT_TRUE(JournalRead(rest.size(), device(rest), &got, true));
    ASSERT_EQ(got, rest);
    start(); // killed before the bytes were cut into lines
    ASSERT_TRUE(receive(chunk(100, 3)));
    Obraboti_Redica();
    const QHash<QString, int> rows = rowCounts();
    for (int i : {0, 1, 2, 3, 4, 100, 101, 102}) EXPECT_EQ(rows.value(dialedOf(i)), 1) << i;
    EXPECT_EQ(dialed().size(), 8) << "a row of two lines";
    const QByteArray rejected = pf.readFile("REJECTED.TXT");
    EXPECT_TRUE(rejected.contains(EscapeLine(head).toUtf8()));
    EXPECT_TRUE(rejected.contains(EscapeLine(QString::fromLatin1(rest)).toUtf8()));
}

using file_faults::FileLimit;

TEST_F(QueueStop, ALineWithoutFlowControlReadsOnIntoBoundedMemoryWhileTheFileRefuses) {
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
        EXPECT_EQ(LastNotice(), NoticeText(NoticeHeld));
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
    // Room again: the tick writes what memory held, in order, and stores it;
    // the notice of the full disk gives way.
    Obraboti_Redica();
    EXPECT_EQ(LastNotice(), NoticeText(NoticeQueueStored));
    EXPECT_TRUE(AllDurable());
    EXPECT_TRUE(MayRead(false));
    EXPECT_TRUE(QueueEmpty());
    ASSERT_NO_FATAL_FAILURE(expectRows(103));
}

// The program folder on a disk of its own, which the test fills and frees;
// the call database on another.
class HeldStop : public QueueStop {
protected:
    full_disk::Disk disk;
    QTemporaryDir elsewhere;
    // Line i of the exchange's format; its dialled number is dialedOf(i).
    std::function<QString(int)> lineOf = line;

    QByteArray chunkOf(int from, int n) const { return burst_drill::burst(n, from, lineOf); }
    // The other delivered exchange format: fixed columns, 73 characters.
    void useFixedColumns() {
        Tip_Centrala = "SMDR Fixed";
        Centrala(Tip_Centrala);
        ASSERT_FALSE(Centrala_ne_Postoi);
        lineOf = burst_drill::fixedRecordText;
    }
    // A stop storing held lines, killed at each of its steps and at random
    // moments; see the tests below. damage(k), when given, is done to the
    // files after the k-th kill.
    void killDrill(const std::function<void(int)> &damage = {});
    // Lines stored until the last page of the file has room for the bytes
    // of a few lines, not for their entries as well; then, on a full disk,
    // that many lines received: the file takes their bytes and refuses
    // their entries, so they are held. *next is the first held line, *held
    // their count.
    void holdLinesWhoseBytesTheFileTook(int *next, int *held) {
        const qint64 recordSize = chunk(0, 1).size();
        auto room = [&] { return 4096 - QFileInfo(pf.file("QUEUE.TXT")).size() % 4096; };
        *next = 0;
        do {
            ASSERT_TRUE(receive(chunk((*next)++, 1)));
            StoreQueued();
        } while (room() < 16 + 3 * recordSize || room() > 16 + 6 * recordSize);
        ASSERT_TRUE(disk.fill(0));
        // The bytes' entry, and room for the time they came (written with
        // them when the clock's second moved since the last bytes).
        const qint64 timeEntry = 40;
        *held = int((room() - 16 - timeEntry) / recordSize);
        const qint64 size = QFileInfo(pf.file("QUEUE.TXT")).size();
        // A second later: the time entry always comes with the bytes.
        platform::SetClock(platform::Now().addSecs(1));
        ASSERT_FALSE(receive(chunk(*next, *held)));
        ASSERT_GT(QFileInfo(pf.file("QUEUE.TXT")).size(), size) << "the bytes of the lines reached the file";
        ASSERT_EQ(HeldCount(), size_t(*held));
    }

    void SetUp() override {
        std::string why;
        if (!disk.mount(pf.path(), &why)) GTEST_SKIP() << why;
        QueueStop::SetUp();
        const QString moved = elsewhere.path() + "/log.mdb";
        ASSERT_TRUE(QFile::copy(calls, moved));
        QFile::remove(calls);
        calls = moved;
        pf.writeIni("KVL.INI", {{"option1", kvshared::encode(fixture::CallsPassword())}, {"baza", calls}});
        Update_Lokacija_na_Razgovori();
    }
};

void HeldStop::killDrill(const std::function<void(int)> &damage) {
    const int held = 1000; // three batches
    int next = 0, absent = 0; // lines that are no row
    // A line handed on names itself by its dialled number.
    static const QRegularExpression dialledNumber(QStringLiteral("07[0-9]{8}"));
    QElapsedTimer clock;
    qint64 wholeStop = 0;
    // Steps of the stop's storing, a stop that runs through (0), then kills
    // at random moments of it.
    std::vector<int> steps = {0, 1, 2, 3, 4, 5, 6, 101, 102, 103, 104};
    // The first store writes the file anew (its numbering checked): the
    // space of the old one returns later.
    ASSERT_TRUE(receive(chunkOf(next, 5)));
    StoreQueued();
    next += 5;
    for (int seed = 1; seed <= 6; ++seed) steps.push_back(-seed);
    for (const int step : steps) {
        SCOPED_TRACE(step);
        const int before = next;
        ASSERT_TRUE(receive(chunkOf(next, 5)));
        StoreQueued();
        ASSERT_TRUE(QueueEmpty());
        next += 5;
        // The head of line k reaches the file, then the disk is full.
        const int k = next;
        ASSERT_TRUE(receive(chunkOf(k, 1).left(40)));
        const int cut = k + 1 + held; // the line the stop cuts
        const QString errFile = pf.file(QString("stderr-%1").arg(step));
        bool killed = false;
        {
            ASSERT_TRUE(disk.fill(0));
            // Two chunks: the file refuses the first, the second joins memory.
            ASSERT_FALSE(receive(chunkOf(k, 1).mid(40) + chunkOf(k + 1, 100)));
            ASSERT_FALSE(receive(chunkOf(k + 101, held - 100) + chunkOf(cut, 1).left(30)));
            ASSERT_EQ(HeldCount(), size_t(held + 1));
            ASSERT_TRUE(disk.fill(0)); // what the file system freed since
            dao::ReleaseConnections();
            std::fflush(nullptr);
            clock.start();
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                const int fd = ::open(errFile.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                ::dup2(fd, 2);
                state().heldStep = [step](int n) {
                    if (n == step) ::raise(SIGKILL);
                };
                QString why;
                StoreBeforeEnd(QDeadlineTimer(20000), &why);
                HandOnHeld(why);
                std::fflush(stderr);
                ::_exit(0);
            }
            if (step < 0) {
                // Somewhere in the stop, as long as the whole one took.
                const qint64 at = QRandomGenerator(quint32(-step)).bounded(qMax<qint64>(wholeStop, 10) * 1000);
                std::this_thread::sleep_for(std::chrono::microseconds(at));
                ::kill(child, SIGKILL);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            killed = WIFSIGNALED(status);
            if (step == 0) {
                wholeStop = clock.elapsed();
                ASSERT_FALSE(killed);
            }
            disk.free();
        }
        if (damage) damage(step);
        // Space back, a start, the rest of the cut line and new lines.
        start();
        const int fresh = cut + 1;
        receive(chunkOf(cut, 1).mid(30) + chunkOf(fresh, 20));
        Obraboti_Redica();
        ASSERT_TRUE(QueueEmpty());
        next = fresh + 20;

        const QHash<QString, int> rows = rowCounts();
        QHash<QString, int> handed;
        for (const QByteArray &l : pf.readFile(QString("stderr-%1").arg(step)).split('\n'))
            if (const auto m = dialledNumber.match(QString::fromLatin1(l)); m.hasMatch()) ++handed[m.captured()];
        for (int i = before; i < k; ++i) ASSERT_EQ(rows.value(dialedOf(i)), 1) << "stored before, line " << i;
        for (int i = fresh; i < next; ++i) ASSERT_EQ(rows.value(dialedOf(i)), 1) << "new line " << i;
        int lost = 0;
        for (int i = k; i < cut; ++i) {
            const int n = rows.value(dialedOf(i)) + handed.value(dialedOf(i));
            ASSERT_LE(n, 1) << "held line " << i << " twice";
            lost += 1 - n;
        }
        // Lost only from memory, by a kill.
        if (!killed) {
            EXPECT_EQ(lost, 0);
        }
        // The cut line: a row when the file kept its head (its own rest
        // came first; the file written anew keeps the form of the
        // exchange's lines with it), else its rest is kept beside the head.
        ASSERT_LE(rows.value(dialedOf(cut)), 1);
        if (!killed || step == 104) {
            EXPECT_EQ(rows.value(dialedOf(cut)), 1) << "the cut line";
        }
        if (rows.value(dialedOf(cut)) == 0) {
            EXPECT_TRUE(pf.readFile("REJECTED.TXT").contains(EscapeLine(QString::fromLatin1(chunkOf(cut, 1).mid(30))).toUtf8())) << "the rest of line " << cut;
        }
        absent += lost + int(handed.size()) + (rows.value(dialedOf(cut)) ? 0 : 1);
        int total = 0;
        for (int n : rows) total += n;
        EXPECT_EQ(total, next - absent) << "a row that is no line";
        std::printf("[ figures  ] step %d: %s, %d of %d held lines rows, %lld on stderr, %d lost\n", step,
                    killed ? "killed" : "ran through", int(held + 1 - lost - handed.size()), held + 1,
                    qlonglong(handed.size()), lost);
    }
    std::printf("[ figures  ] %s: the stop storing %d held lines took %lld ms\n", qPrintable(Tip_Centrala), held + 1,
                qlonglong(wholeStop));
}

// A stop on a full disk stores the lines held in memory straight into the
// database and writes the queue file anew; a kill (SIGKILL) at any step of
// that, or at a random moment, then space back, a start and new lines:
// every new line is one row, every line stored before is still one row,
// and no held line is there twice (a row, or on standard error). The line
// whose head reached the file before the disk filled is never joined to
// other bytes, and the rest of the line the stop cut is in REJECTED.TXT.
TEST_F(HeldStop, AKillAtAnyMomentOfAStopStoringHeldLinesCostsNoLaterLine) { killDrill(); }

// The same in the exchange format of fixed columns, where a spliced line
// would read as a call of another type and duration.
TEST_F(HeldStop, InFixedColumnsAKillAtAnyMomentOfAStopCostsNoLaterLine) {
    useFixedColumns();
    killDrill();
}

// The same with QUEUE.NUM, which also keeps that the file's unfinished
// line was disowned, lost or damaged after each kill: the queue file's own
// header keeps it too, so the head is never joined to other bytes.
TEST_F(HeldStop, AKillWithQueueNumLostOrDamagedAfterItNeverSplices) {
    killDrill([&](int step) {
        const QString number = pf.file("QUEUE.NUM");
        switch ((step + 20) % 3) {
        case 0: QFile::remove(number); break;
        case 1: pf.writeFile("QUEUE.NUM", pf.readFile("QUEUE.NUM").split('\n').value(0) + "\n"); break;
        default: pf.writeFile("QUEUE.NUM", "\x01garbage\n-7\n"); break;
        }
    });
}

// The queue file's own mark disowns the head of a line whose rest was held
// in memory when the run was killed, also with QUEUE.NUM lost: the
// exchange going on inside another line at exactly the head's length,
// which no rule on the bytes tells from the line's own rest, never joins
// it; the head and those bytes are in REJECTED.TXT.
TEST_F(HeldStop, TheFilesMarkKeepsTheHeadOfAHeldLineFromEverJoining) {
    ASSERT_TRUE(receive(chunk(0, 5)));
    StoreQueued();
    const QString head = line(5).left(33);
    ASSERT_TRUE(receive(head.toLatin1()));
    ASSERT_TRUE(disk.fill(0));
    // Its rest and the next lines (more than the file's last page has room
    // for) only reach memory.
    ASSERT_FALSE(receive(chunk(5, 1).mid(33) + chunk(6, 100)));
    // Killed; space back, QUEUE.NUM lost.
    disk.free();
    QFile::remove(NumberFilePath());
    start();
    const QByteArray other = chunk(20, 1).mid(33);
    ASSERT_TRUE(receive(other + chunk(100, 2)));
    Obraboti_Redica();
    const QHash<QString, int> rows = rowCounts();
    for (int i : {0, 1, 2, 3, 4, 100, 101}) EXPECT_EQ(rows.value(dialedOf(i)), 1) << i;
    EXPECT_EQ(dialed().size(), 7) << "a row of the head and another line";
    const QByteArray rejected = pf.readFile("REJECTED.TXT");
    EXPECT_TRUE(rejected.contains("\t" + EscapeLine(head).toUtf8() + "\n"));
    EXPECT_TRUE(rejected.contains("\t" + EscapeLine(QString::fromLatin1(other)).toUtf8() + "\n"));
}

// A full disk while another program's lock keeps the call database (on
// another disk) from taking lines: the notice names both, the full disk
// first. The lock goes first: the database stores what the file held, and
// the full disk, which still holds lines in memory, stays the notice (not
// the news that all is stored); once there is room, the news.
TEST_F(HeldStop, TheFullDiskStaysTheNoticeWhileMemoryHoldsLinesAfterTheDatabaseIsBack) {
    const QString full = NoticeText(NoticeHeld), database = NoticeText(NoticeQueued);
    ASSERT_TRUE(receive(chunk(0, 5)));
    StoreQueued();
    {
        WriteLock lock(calls);
        dao::SetBusyTimeout(50);
        ASSERT_TRUE(receive(chunk(5, 5)));
        Obraboti_Redica();
        EXPECT_EQ(LastNotice(), database);
        ASSERT_TRUE(disk.fill(0));
        ASSERT_FALSE(receive(chunk(10, 200)));
        Obraboti_Redica();
        EXPECT_EQ(LastNotice(), full + " " + database);
        EXPECT_TRUE(LastNoticeAlarms());
    }
    dao::SetBusyTimeout(3000);
    Obraboti_Redica();
    ASSERT_NO_FATAL_FAILURE(expectRows(10));
    EXPECT_EQ(LastNotice(), full);
    EXPECT_TRUE(LastNoticeAlarms());
    disk.free();
    Obraboti_Redica();
    ASSERT_NO_FATAL_FAILURE(expectRows(210));
    EXPECT_EQ(LastNotice(), NoticeText(NoticeQueueStored));
    EXPECT_FALSE(LastNoticeAlarms());
}

// A stop that hands held lines on (here the call database is out of reach)
// cuts their bytes, which the file took before it refused their entries,
// from the file: a start never makes rows of them as well.
TEST_F(HeldStop, AStopThatHandsLinesOnLeavesNoneOfTheirBytesInTheFile) {
    int next = 0, m = 0;
    ASSERT_NO_FATAL_FAILURE(holdLinesWhoseBytesTheFileTook(&next, &m));
    ASSERT_TRUE(QFile::rename(calls, calls + ".away"));
    dao::ReleaseConnections();
    ASSERT_TRUE(disk.fill(0)); // what the file system freed since
    ASSERT_FALSE(AddToQueue({}));
    StoreBeforeEnd(QDeadlineTimer(1000));
    EXPECT_EQ(HeldCount(), size_t(m)); // handed on by the caller
    ASSERT_TRUE(QFile::rename(calls + ".away", calls));
    disk.free();
    start();
    ASSERT_TRUE(receive(chunk(1000, 3)));
    Obraboti_Redica();
    const QHash<QString, int> rows = rowCounts();
    for (int i = 0; i < next; ++i) EXPECT_EQ(rows.value(dialedOf(i)), 1) << i;
    for (int i = next; i < next + m; ++i) EXPECT_EQ(rows.value(dialedOf(i)), 0) << "handed on and a row: " << i;
    for (int i = 1000; i < 1003; ++i) EXPECT_EQ(rows.value(dialedOf(i)), 1) << i;
}

} // namespace

namespace {

// A stop on a full disk in two ways the file's own steps guard: killed
// after the first batch of held lines was stored straight into the
// database while the file still held their bytes (written before it
// refused their entries), and a file that took held lines again while the
// database refused them. Every line is one row after a start.
class HeldStopGuards : public HeldStop {
protected:
    // A stop storing what memory holds, killed once its first batch is
    // stored straight into the database, before the file is written anew.
    void killAfterTheFirstBatch() {
        dao::ReleaseConnections();
        ASSERT_TRUE(disk.fill(0)); // what the file system freed since
        state().heldStep = [](int n) {
            if (n == 2) throw Killed{};
        };
        EXPECT_THROW(StoreBeforeEnd(QDeadlineTimer(20000)), Killed);
        state().heldStep = nullptr;
    }
};

TEST_F(HeldStopGuards, AKillAfterHeldLinesWereStoredStraightNeverStoresTheirBytesAgain) {
    int next = 0, m = 0;
    ASSERT_NO_FATAL_FAILURE(holdLinesWhoseBytesTheFileTook(&next, &m));
    ASSERT_NO_FATAL_FAILURE(killAfterTheFirstBatch());
    for (int i = next; i < next + m; ++i) ASSERT_EQ(rowCounts().value(dialedOf(i)), 1) << "stored straight: " << i;
    disk.free();
    start();
    ASSERT_TRUE(receive(chunk(1000, 3)));
    Obraboti_Redica();
    const QHash<QString, int> rows = rowCounts();
    for (int i = 0; i < next + m; ++i) EXPECT_EQ(rows.value(dialedOf(i)), 1) << i;
    for (int i = 1000; i < 1003; ++i) EXPECT_EQ(rows.value(dialedOf(i)), 1) << i;
}

// The head of a line that reached the file before the disk filled, its
// rest held in memory with the lines after it, stored straight by a stop
// killed before the file was written anew, and QUEUE.NUM lost: the file's
// own header disowns the head, so the next start never joins it, not even
// to the bytes that would make it that line again. A full disk is told as
// itself, not as QUEUE.NUM's failure.
TEST_F(HeldStopGuards, AHeadTheFileDisownedIsNeverJoinedAgain) {
    QStringList shown;
    state().NoticeHook = [&](const QString &text, bool) { shown << text; };
    ASSERT_TRUE(receive(chunk(0, 5)));
    StoreQueued();
    const QByteArray cut = chunk(5, 1);
    ASSERT_TRUE(receive(cut.left(40)));
    ASSERT_TRUE(disk.fill(0));
    // More than the room left in the file's last page.
    ASSERT_FALSE(receive(cut.mid(40) + chunk(6, 200)));
    ASSERT_EQ(HeldCount(), 201u);
    EXPECT_FALSE(shown.contains(NoticeText(NoticeQueueNumber))) << qPrintable(shown.join(" | "));
    EXPECT_EQ(shown.value(shown.size() - 1), NoticeText(NoticeHeld));
    ASSERT_NO_FATAL_FAILURE(killAfterTheFirstBatch());
    state().NoticeHook = nullptr;
    ASSERT_EQ(rowCounts().value(dialedOf(5)), 1) << "stored straight";
    disk.free();
    QFile::remove(pf.file("QUEUE.NUM"));
    start();
    ASSERT_TRUE(receive(cut.mid(40) + chunk(1000, 3)));
    Obraboti_Redica();
    const QHash<QString, int> rows = rowCounts();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(rows.value(dialedOf(i)), 1) << i;
    // The kill cost what memory still held after the first batch.
    for (int i = 6; i < 206; ++i) EXPECT_LE(rows.value(dialedOf(i)), 1) << i;
    for (int i = 1000; i < 1003; ++i) EXPECT_EQ(rows.value(dialedOf(i)), 1) << i;
    EXPECT_TRUE(pf.readFile("REJECTED.TXT").contains(EscapeLine(QString::fromLatin1(cut.left(40))).toUtf8()));
}

TEST_F(HeldStopGuards, LinesTheFileTookAgainDuringTheStopStayInIt) {
    ASSERT_TRUE(receive(chunk(0, 5)));
    StoreQueued();
    ASSERT_TRUE(disk.fill(0));
    const int held = 1000; // three batches
    ASSERT_FALSE(receive(chunk(5, held)));
    ASSERT_EQ(HeldCount(), size_t(held));
    dao::ReleaseConnections();
    ASSERT_TRUE(disk.fill(0));
    // After the first batch stored straight: room again, and the database
    // refuses from then on. The file takes the other held lines.
    std::unique_ptr<WriteLock> lock;
    state().heldStep = [&](int n) {
        if (n != 2 || lock) return;
        disk.free();
        lock = std::make_unique<WriteLock>(calls);
    };
    QString why;
    StoreBeforeEnd(QDeadlineTimer(6000), &why);
    state().heldStep = nullptr;
    EXPECT_GT(inFile(), 0) << "the lines the file took are kept in it";
    lock.reset();
    restart();
    Obraboti_Redica();
    EXPECT_TRUE(QueueEmpty());
    ASSERT_NO_FATAL_FAILURE(expectRows(5 + held));
}

} // namespace
