// Restart drills of the real capture service, in both delivered exchange
// formats: a stop (SIGTERM) or a kill (SIGKILL) inside a line while the
// exchange prints on, then a start whose first bytes are the line's own
// rest, the line going on from inside another line (at offsets other than
// the head's length), a page header, or a whole record after a form feed.
// Every whole line after the start is one exact row, no row is made of two
// lines or of a header, the line's own rest makes it one row, and otherwise
// its head and what came in its place are in REJECTED.TXT byte for byte.
#include "burst.h"
#include "capture/queue.h"
#include "sentrel_fixture.h"

#include <QDir>
#include <QSet>
#include <csignal>

#ifdef SENTREL_EXE

namespace {

using fixture::Pty;
using namespace burst_drill;
using sentrel::EscapeLine;

// What the exchange prints first after the start, in place of the rest of
// the cut line.
enum class First { OwnRest, InsideAnotherLineBefore, InsideAnotherLineAfter, PageHeader, FormFeedAndRecord };

const char *nameOf(First f) {
    switch (f) {
    case First::OwnRest: return "the line's own rest";
    case First::InsideAnotherLineBefore: return "another line from before the head's length";
    case First::InsideAnotherLineAfter: return "another line from after the head's length";
    case First::PageHeader: return "a page header";
    case First::FormFeedAndRecord: return "a form feed and a whole record";
    }
    return "";
}

class Restart : public sentrel_fixture::Sentrel {
protected:
    std::function<QString(int)> lineOf = recordText;
    int headLength = 30;
    QSet<QString> expected; // every dialled number that may be a row

    void format(const char *pbx) {
        pf.writeIni("KVL.INI", quietKeys(fixture::CallsPassword(), pbx));
        if (QByteArray(pbx) == "SMDR Fixed") {
            lineOf = fixedRecordText;
            headLength = 40;
        }
    }
    int rowsOf(int i) { return int(column("Dialed").count(dialedOf(i))); }
    bool stored(int from, int n) {
        const QStringList d = column("Dialed");
        for (int i = from; i < from + n; ++i)
            if (!d.contains(dialedOf(i))) return false;
        return true;
    }
    void startAndWaitForThePort(const Pty &pty) {
        start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return holdsOpen(pty.slavePath); }, 30000)) << "the port was not opened";
    }

    // One run: lines, the head of the next, the end, a start, then what
    // `first` says and five whole lines.
    void run(const Pty &pty, int base, bool kill, First first) {
        SCOPED_TRACE(std::string(kill ? "kill -9, " : "SIGTERM, ") + nameOf(first));
        const QString cut = lineOf(base + 5);
        const QString head = cut.left(headLength);
        QByteArray before;
        for (int i = base; i < base + 5; ++i) before += lineOf(i).toLatin1();
        ASSERT_TRUE(pty.write(before + head.toLatin1()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return unread(pty.slave) == 0 && stored(base, 5); }, 30000));
        for (int i = base; i < base + 5; ++i) expected.insert(dialedOf(i));
        if (kill) {
            killHard();
        } else {
            ::kill(pid_t(service.processId()), SIGTERM);
            ASSERT_TRUE(service.waitForFinished(30000));
            EXPECT_EQ(service.exitCode(), 0);
        }
        pty.read();
        ASSERT_NO_FATAL_FAILURE(startAndWaitForThePort(pty));

        const QString other = lineOf(base + 20);
        QString rest;
        switch (first) {
        case First::OwnRest: rest = cut.mid(headLength); break;
        case First::InsideAnotherLineBefore: rest = other.mid(headLength / 2 + 3); break;
        // (In the separated layout a rest that begins just where the head's
        // last field would have ended makes a record of the profile's form
        // again: no start can tell that from the line's own rest.)
        case First::InsideAnotherLineAfter: rest = other.mid(headLength + 12); break;
        case First::PageHeader:
            rest = "\fDATUM    VREME    LOK  LN BIRAN BROJ           TRAENJE  T ZV   KOD       \r\n";
            break;
        case First::FormFeedAndRecord: rest = "\f" + other; break;
        }
        QByteArray after = rest.toLatin1();
        if (first == First::PageHeader) after += QByteArray(72, '-') + "\r\n";
        for (int i = base + 100; i < base + 105; ++i) after += lineOf(i).toLatin1();
        ASSERT_TRUE(pty.write(after));
        for (int i = base + 100; i < base + 105; ++i) expected.insert(dialedOf(i));
        if (first == First::OwnRest) expected.insert(dialedOf(base + 5));
        if (first == First::FormFeedAndRecord) expected.insert(dialedOf(base + 20));
        ASSERT_TRUE(QTest::qWaitFor([&] { return stored(base + 100, 5); }, 30000)) << "the new lines";
        const QStringList rows = settledColumn("Dialed", 500, 10000);

        // Every whole line one row; the cut line one row only with its own rest.
        for (int i : {0, 1, 2, 3, 4, 100, 101, 102, 103, 104}) EXPECT_EQ(rowsOf(base + i), 1) << "line " << base + i;
        EXPECT_EQ(rowsOf(base + 5), first == First::OwnRest ? 1 : 0) << "the cut line";
        EXPECT_EQ(rowsOf(base + 20), first == First::FormFeedAndRecord ? 1 : 0) << "the line it went on from";
        // No row of two lines or of a header.
        for (const QString &d : rows) EXPECT_TRUE(expected.contains(d)) << "a row that is no line: " << d.toStdString();
        const QByteArray rejected = pf.readFile("REJECTED.TXT");
        if (first != First::OwnRest) {
            EXPECT_TRUE(rejected.contains(EscapeLine(head).toUtf8())) << "the head";
            const QString tail = first == First::FormFeedAndRecord ? QString("\f") : rest;
            if (first != First::FormFeedAndRecord) {
                EXPECT_TRUE(rejected.contains("\t" + EscapeLine(tail).toUtf8() + "\n")) << "what came in the rest's place";
            }
        }
    }

    void drill(const char *pbx) {
        format(pbx);
        Pty pty;
        link(pty);
        ASSERT_NO_FATAL_FAILURE(startAndWaitForThePort(pty));
        int base = 1000;
        for (const bool kill : {false, true}) {
            for (const First first : {First::OwnRest, First::InsideAnotherLineBefore, First::InsideAnotherLineAfter,
                                      First::PageHeader, First::FormFeedAndRecord}) {
                ASSERT_NO_FATAL_FAILURE(run(pty, base, kill, first));
                base += 1000;
            }
        }
        ::kill(pid_t(service.processId()), SIGTERM);
        EXPECT_TRUE(service.waitForFinished(30000));
    }
};

// QUEUE.NUM behind the database with QUEUE.TXT gone, near the top of its
// range, cut to its first line, garbage or a folder at a start: every new
// line is one row, none doubled.
TEST_F(Restart, AnOldOrDamagedQueueNumCostsNoLine) {
    for (const char *pbx : {"SMDR Tab", "SMDR Fixed"}) {
        format(pbx);
        Pty pty;
        link(pty);
        const QString number = pf.file("QUEUE.NUM");
        const std::vector<std::pair<const char *, std::function<void()>>> damages = {
            {"behind, QUEUE.TXT gone", [&] { pf.writeFile("QUEUE.NUM", "3\n"); QFile::remove(pf.file("QUEUE.TXT")); }},
            {"near the top of its range", [&] { pf.writeFile("QUEUE.NUM", "9223372036854775806\n"); }},
            {"cut to its first line", [&] { pf.writeFile("QUEUE.NUM", pf.readFile("QUEUE.NUM").split('\n').value(0)); }},
            {"garbage", [&] { pf.writeFile("QUEUE.NUM", "\x01zz\n"); }},
            {"a folder", [&] { QFile::remove(number); QDir().mkdir(number); }},
        };
        int base = QByteArray(pbx) == "SMDR Tab" ? 100000 : 200000;
        ASSERT_NO_FATAL_FAILURE(startAndWaitForThePort(pty));
        for (const auto &[name, damage] : damages) {
            SCOPED_TRACE(std::string(pbx) + ", " + name);
            QByteArray lines;
            for (int i = base; i < base + 20; ++i) lines += lineOf(i).toLatin1();
            ASSERT_TRUE(pty.write(lines));
            ASSERT_TRUE(QTest::qWaitFor([&] { return stored(base, 20); }, 30000));
            ::kill(pid_t(service.processId()), SIGTERM);
            ASSERT_TRUE(service.waitForFinished(30000));
            pty.read();
            damage();
            ASSERT_NO_FATAL_FAILURE(startAndWaitForThePort(pty));
            lines.clear();
            for (int i = base + 20; i < base + 40; ++i) lines += lineOf(i).toLatin1();
            ASSERT_TRUE(pty.write(lines));
            EXPECT_TRUE(QTest::qWaitFor([&] { return stored(base + 20, 20); }, 30000)) << "the new lines";
            settledColumn("Dialed", 500, 10000);
            for (int i = base; i < base + 40; ++i) EXPECT_EQ(rowsOf(i), 1) << "line " << i;
            base += 1000;
        }
        ::kill(pid_t(service.processId()), SIGTERM);
        EXPECT_TRUE(service.waitForFinished(30000));
        QDir().rmdir(number);
    }
}

TEST_F(Restart, InsideALineInTheTabFormat) { drill("SMDR Tab"); }
TEST_F(Restart, InsideALineInFixedColumns) { drill("SMDR Fixed"); }

} // namespace

#endif
