// Restart drills of the real capture service, in both delivered exchange
// formats with lines padded as exchanges pad them: a stop (SIGTERM) or a
// kill (SIGKILL) inside a line while the exchange prints on, then a start
// whose first bytes are the line's own rest (after heads from the first
// byte to the whole text with only the line end to come), another line
// from one and four bytes past the head's length and from a spread of
// other offsets, a page header, or a whole record after a form feed. Every
// whole line after the start is one exact row, no row is made of two lines
// or of a header, the line's own rest makes it one row, and otherwise its
// head and what came in its place are in REJECTED.TXT byte for byte.
#include "burst.h"
#include "capture/queue.h"
#include "sentrel_fixture.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <csignal>
#include <limits>
#include <sqlite3.h>

#ifdef SENTREL_EXE

namespace {

using fixture::Pty;
using namespace burst_drill;
using sentrel::EscapeLine;

// What the exchange prints first after the start, in place of the rest of
// the cut line.
enum class First { OwnRest, AnotherLine, PageHeader, FormFeedAndRecord };

struct Case {
    bool kill;      // SIGKILL, else SIGTERM
    First first;
    int head;       // characters of the cut line read before the end; 0: all but its line end
    int offset = 0; // another line: where in it the exchange goes on (past the head's length when > 0)
    bool pastHead = true; // the offset counts from the head's length, else from the line's start
    std::string name() const {
        std::string s = std::string(kill ? "kill -9, " : "SIGTERM, ") + "head " + (head ? std::to_string(head) : "all") + ", ";
        switch (first) {
        case First::OwnRest: return s + "its own rest";
        case First::AnotherLine:
            return s + "another line from " + (pastHead ? std::to_string(offset) + " past the head's length" : std::to_string(offset));
        case First::PageHeader: return s + "a page header";
        case First::FormFeedAndRecord: return s + "a form feed and a whole record";
        }
        return s;
    }
};

class Restart : public sentrel_fixture::Sentrel {
protected:
    std::function<QString(int)> lineOf = paddedRecordText;
    bool fixedColumns = false;
    QSet<QString> expected; // every dialled number that may be a row

    void format(const char *pbx) {
        pf.writeIni("KVL.INI", quietKeys(fixture::CallsPassword(), pbx));
        fixedColumns = QByteArray(pbx) == "SMDR Fixed";
        if (fixedColumns) lineOf = paddedFixedRecordText;
    }
    int rowsOf(int i) { return int(column("Dialed").count(dialedOf(i))); }
    // The columns of line i's row: the extension, the duration, the date,
    // the time, then the others.
    QStringList cells(int i) {
        QStringList out;
        for (const char *name : {"Izvor", "Traenje", "Data", "Vreme", "Destinacija", "Traenje_na_Zvonenje", "Tip", "Charge", "Cena", "Kod"})
            out << column(name).value(column("Dialed").indexOf(dialedOf(i)));
        return out;
    }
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
    // the case says and five whole lines.
    void run(const Pty &pty, int base, const Case &c) {
        SCOPED_TRACE(c.name());
        const QString cut = lineOf(base + 5);
        const int headLength = c.head > 0 ? c.head : int(cut.size()) - 2;
        const QString head = cut.left(headLength);
        QByteArray before;
        for (int i = base; i < base + 5; ++i) before += lineOf(i).toLatin1();
        ASSERT_TRUE(pty.write(before + head.toLatin1()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return unread(pty.slave) == 0 && stored(base, 5); }, 30000));
        for (int i = base; i < base + 5; ++i) expected.insert(dialedOf(i));
        if (c.kill) {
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
        switch (c.first) {
        case First::OwnRest: rest = cut.mid(headLength); break;
        case First::AnotherLine: rest = other.mid(c.pastHead ? headLength + c.offset : c.offset); break;
        case First::PageHeader:
            rest = "\fDATUM    VREME    LOK  LN BIRAN BROJ           TRAENJE  T ZV   KOD       \r\n" + QString(72, '-') + "\r\n";
            break;
        case First::FormFeedAndRecord: rest = "\f" + other; break;
        }
        QByteArray after = rest.toLatin1();
        for (int i = base + 100; i < base + 105; ++i) after += lineOf(i).toLatin1();
        ASSERT_TRUE(pty.write(after));
        for (int i = base + 100; i < base + 105; ++i) expected.insert(dialedOf(i));
        if (c.first == First::OwnRest) expected.insert(dialedOf(base + 5));
        if (c.first == First::FormFeedAndRecord) expected.insert(dialedOf(base + 20));
        ASSERT_TRUE(QTest::qWaitFor([&] { return stored(base + 100, 5); }, 30000)) << "the new lines";
        const QStringList rows = settledColumn("Dialed", 500, 10000);

        // Every whole line one row; the cut line one row only with its own
        // rest, and then the row of the whole line.
        for (int i : {0, 1, 2, 3, 4, 100, 101, 102, 103, 104}) EXPECT_EQ(rowsOf(base + i), 1) << "line " << base + i;
        EXPECT_EQ(rowsOf(base + 5), c.first == First::OwnRest ? 1 : 0) << "the cut line";
        EXPECT_EQ(rowsOf(base + 20), c.first == First::FormFeedAndRecord ? 1 : 0) << "the line it went on from";
        if (c.first == First::OwnRest) {
            // The row of the whole line: as the line before it, but for the
            // extension, the duration and the time, which the lines'
            // numbers make.
            QStringList whole = cells(base + 4);
            whole[0] = QString("2%1").arg((base + 5) % 100, 2, 10, QChar('0'));
            whole[1] = QString::number(fixedColumns ? 207 : 10 + (base + 5) % 50);
            whole[3] = cut.mid(fixedColumns ? 9 : 11, 8) + ".000";
            EXPECT_EQ(cells(base + 5), whole);
        }
        // No row of two lines or of a header.
        for (const QString &d : rows) EXPECT_TRUE(expected.contains(d)) << "a row that is no line: " << d.toStdString();
        const QByteArray rejected = pf.readFile("REJECTED.TXT");
        auto kept = [&](const QString &text) { return rejected.contains("\t" + EscapeLine(text).toUtf8() + "\n"); };
        switch (c.first) {
        case First::OwnRest: EXPECT_FALSE(rejected.contains(EscapeLine(head).toUtf8())) << "the head"; break;
        case First::AnotherLine:
            EXPECT_TRUE(kept(head)) << "the head";
            EXPECT_TRUE(kept(rest)) << "what came in the rest's place";
            break;
        case First::PageHeader:
            EXPECT_TRUE(kept(head)) << "the head";
            EXPECT_FALSE(rejected.contains("DATUM")) << "the page header is passed over";
            break;
        case First::FormFeedAndRecord: EXPECT_TRUE(kept(head)) << "the head"; break;
        }
    }

    void drill(const char *pbx) {
        format(pbx);
        const int length = int(lineOf(0).size());
        const Case cases[] = {
            {false, First::OwnRest, 1},
            {true, First::OwnRest, length / 3},
            {false, First::OwnRest, 2 * length / 3},
            {true, First::OwnRest, 0},
            {false, First::OwnRest, 0},
            {false, First::AnotherLine, 30, 1},
            {true, First::AnotherLine, 30, 4},
            {true, First::AnotherLine, 52, 1},
            {false, First::AnotherLine, 52, 4},
            {true, First::AnotherLine, 40, 2, false},
            {false, First::AnotherLine, 20, 23},
            {true, First::AnotherLine, 0, length - 1, false}, // its line end alone
            {true, First::PageHeader, 35},
            {false, First::FormFeedAndRecord, 35},
        };
        Pty pty;
        link(pty);
        ASSERT_NO_FATAL_FAILURE(startAndWaitForThePort(pty));
        int base = 1000;
        for (const Case &c : cases) {
            ASSERT_NO_FATAL_FAILURE(run(pty, base, c));
            base += 1000;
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

// kill -9 once lines were stored (the queue file keeps them until it is
// written anew), then a start with the call database's last stored number
// out of range, as an older build's wrap-around leaves it, or behind: no
// line is stored again, and every new line once. Then an older build's
// queue file numbered across the 64-bit wrap-around, the database's last
// its line at the top: the two lines after the wrap-around are stored
// once, the two before it not again.
TEST_F(Restart, NoLineIsLostOrStoredTwiceForALastNumberOutOfRangeOrWrapped) {
    format("SMDR Tab");
    Pty pty;
    link(pty);
    const qint64 most = std::numeric_limits<qint64>::max();
    auto setLastStored = [&](qint64 last) {
        sqlite3 *db = nullptr;
        sqlite3_open(calls.toUtf8().constData(), &db);
        sqlite3_exec(db, ("update Redica_na_Zapisi set Posleden = " + QByteArray::number(last)).constData(), nullptr, nullptr,
                     nullptr);
        sqlite3_close(db);
    };
    auto send = [&](int from, int n) {
        QByteArray lines;
        for (int i = from; i < from + n; ++i) lines += lineOf(i).toLatin1();
        ASSERT_EQ(writeFast(pty.master, lines, 0, 60000, 4096, [&] { pty.read(0); }), lines.size());
        ASSERT_TRUE(QTest::qWaitFor([&] { return stored(from, n); }, 60000)) << "lines " << from << " to " << from + n - 1;
    };
    auto expectOnce = [&](int from, int n) {
        QHash<QString, int> rows;
        for (const QString &d : settledColumn("Dialed", 500, 10000)) ++rows[d];
        for (int i = from; i < from + n; ++i) EXPECT_EQ(rows.value(dialedOf(i)), 1) << "line " << i;
    };
    ASSERT_NO_FATAL_FAILURE(startAndWaitForThePort(pty));
    int base = 300000;
    for (const qint64 last : {most - 5, qint64(-5), qint64(3)}) {
        SCOPED_TRACE(last);
        ASSERT_NO_FATAL_FAILURE(send(base, 400));
        killHard();
        pty.read();
        ASSERT_GE(queued(), 400) << "the queue file keeps the stored lines";
        setLastStored(last);
        ASSERT_NO_FATAL_FAILURE(startAndWaitForThePort(pty));
        ASSERT_NO_FATAL_FAILURE(send(base + 400, 20));
        expectOnce(base, 420);
        base += 1000;
    }
    // Two lines stored by the older build, two not.
    ASSERT_NO_FATAL_FAILURE(send(base, 2));
    killHard();
    pty.read();
    QByteArray old = "SENTREL-QUEUE 1 " + QByteArray::number(qint64(quint64(most) + 3)) + "\n";
    for (int i = 0; i < 4; ++i)
        old += QByteArray::number(qint64(quint64(most) - 1 + quint64(i))) + "\t2026-03-13T10:00:00.000\t" +
               EscapeLine(lineOf(base + i)).toUtf8() + '\n';
    pf.writeFile("QUEUE.TXT", old);
    QFile::remove(pf.file("QUEUE.NUM"));
    setLastStored(most);
    ASSERT_NO_FATAL_FAILURE(startAndWaitForThePort(pty));
    ASSERT_NO_FATAL_FAILURE(send(base + 4, 20));
    expectOnce(base, 24);
    ::kill(pid_t(service.processId()), SIGTERM);
    EXPECT_TRUE(service.waitForFinished(30000));
}

TEST_F(Restart, InsideALineInTheTabFormat) { drill("SMDR Tab"); }
TEST_F(Restart, InsideALineInFixedColumns) { drill("SMDR Fixed"); }

} // namespace

#endif
