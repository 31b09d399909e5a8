// Restart drills of the real capture service, in both delivered exchange
// formats: lines padded as exchanges pad them, Tab lines whose lengths
// differ from line to line, 80 columns with a condition code in a column
// no field reads, fixed columns without padding. A stop (SIGTERM) or a
// kill (SIGKILL) inside a line while the exchange prints on, then a start
// whose first bytes are the line's own rest (after heads from the first
// byte to the whole text with only the line end to come), another line
// from offsets in the same field as the cut and in others, a page header,
// or a whole record after a form feed. Every whole line after the start is
// one exact row, no row is made of a header, the line's own rest makes it
// one row, another line's bytes make a row only where the README says the
// bytes cannot tell them apart (and then the row of the two pieces), and
// otherwise the head and what came in its place are in REJECTED.TXT byte
// for byte. DRILL_EVERY_HEAD=1 cuts the 80-column line at every head
// length.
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
    bool joins = false;   // another line: it goes on where the bytes cannot tell it from the own rest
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

// Record i's duration in seconds, of one to four digits: Tab lines whose
// lengths differ from line to line.
int varyingSeconds(int i) { return i % 4 == 0 ? 7 : i % 4 == 1 ? 45 : i % 4 == 2 ? 312 : 1234; }
QString varyingRecordText(int i) {
    QString line = recordText(i);
    const QStringList f = line.split('\t');
    return QStringList(f.mid(0, 5) + QStringList{QString::number(varyingSeconds(i))} + f.mid(6)).join('\t');
}
// Record i in 80 columns: the condition code "TR" after the account code
// on every other line, in a column no field of the profile reads.
QString conditionRecordText(int i) {
    QString text = fixedRecordText(i).chopped(2).leftJustified(80, ' ');
    if (i % 2 == 1) text.replace(74, 2, "TR");
    return text + "\r\n";
}
// Record i without padding: the line ends with its last field, whose
// account code is of differing length (none on every third line).
QString codeOf(int i) { return i % 3 == 0 ? QString() : i % 3 == 1 ? QString("4711") : QString("471199"); }
QString unpaddedFixedRecordText(int i) {
    QString text = fixedRecordText(i).chopped(2);
    text.replace(63, 10, codeOf(i).leftJustified(10, ' '));
    while (text.endsWith(' ')) text.chop(1);
    return text + "\r\n";
}

// A format of the drill: the profile, its lines, and how line i's row
// differs from line j's (the extension, duration and time the line
// numbers make, and the account code where it varies).
struct Format {
    const char *pbx;
    std::function<QString(int)> lineOf;
    bool fixedColumns;
    std::function<QString(int)> seconds = {};
    std::function<QString(int)> code = {};
};
const Format kPaddedTab{"SMDR Tab", paddedRecordText, false, [](int i) { return QString::number(10 + i % 50); }};
const Format kVaryingTab{"SMDR Tab", varyingRecordText, false, [](int i) { return QString::number(varyingSeconds(i)); }};
const Format kPaddedFixed{"SMDR Fixed", paddedFixedRecordText, true};
const Format kConditionFixed{"SMDR Fixed", conditionRecordText, true};
const Format kUnpaddedFixed{"SMDR Fixed", unpaddedFixedRecordText, true, {}, codeOf};

class Restart : public sentrel_fixture::Sentrel {
protected:
    Format f = kPaddedTab;
    QSet<QString> expected; // every dialled number that may be a row

    void format(const Format &which) {
        f = which;
        pf.writeIni("KVL.INI", quietKeys(fixture::CallsPassword(), f.pbx));
    }
    QString lineOf(int i) const { return f.lineOf(i); }
    int rowsOf(const QString &dialed) { return int(column("Dialed").count(dialed)); }
    int rowsOf(int i) { return rowsOf(dialedOf(i)); }
    // The columns of the row of that dialled number: the extension, the
    // duration, the date, the time, then the others.
    QStringList cells(const QString &dialed) {
        QStringList out;
        for (const char *name : {"Izvor", "Traenje", "Data", "Vreme", "Destinacija", "Traenje_na_Zvonenje", "Tip", "Charge", "Cena", "Kod"})
            out << column(name).value(column("Dialed").indexOf(dialed));
        return out;
    }
    // Line i's row, made from line j's.
    QStringList rowAs(int i, int j) {
        QStringList whole = cells(dialedOf(j));
        const QString line = lineOf(i);
        whole[0] = QString("2%1").arg(i % 100, 2, 10, QChar('0'));
        whole[1] = f.seconds ? f.seconds(i) : QString::number(207);
        whole[3] = line.mid(f.fixedColumns ? 9 : 11, 8) + ".000";
        if (f.code) whole[9] = f.code(i);
        return whole;
    }
    // The dialled number a line makes.
    QString dialedIn(const QString &line) const {
        return f.fixedColumns ? line.mid(26, 20).trimmed() : line.section('\t', 4, 4);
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
        ASSERT_NO_FATAL_FAILURE(endService(c.kill));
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
        // What another line and the head make where they join.
        const QString splice = c.joins ? dialedIn(head + rest) : QString();
        QByteArray after = rest.toLatin1();
        for (int i = base + 100; i < base + 105; ++i) after += lineOf(i).toLatin1();
        ASSERT_TRUE(pty.write(after));
        for (int i = base + 100; i < base + 105; ++i) expected.insert(dialedOf(i));
        if (c.first == First::OwnRest) expected.insert(dialedOf(base + 5));
        if (c.first == First::FormFeedAndRecord) expected.insert(dialedOf(base + 20));
        if (c.joins) expected.insert(splice);
        ASSERT_TRUE(QTest::qWaitFor([&] { return stored(base + 100, 5); }, 30000)) << "the new lines";
        const QStringList rows = settledColumn("Dialed", 500, 10000);

        // Every whole line one row; the cut line one row only with its own
        // rest, and then the row of the whole line.
        for (int i : {0, 1, 2, 3, 4, 100, 101, 102, 103, 104}) EXPECT_EQ(rowsOf(base + i), 1) << "line " << base + i;
        if (!c.joins) {
            EXPECT_EQ(rowsOf(base + 5), c.first == First::OwnRest ? 1 : 0) << "the cut line";
            EXPECT_EQ(rowsOf(base + 20), c.first == First::FormFeedAndRecord ? 1 : 0) << "the line it went on from";
        } else {
            EXPECT_EQ(rowsOf(splice), 1) << "the head and the other line's rest: " << splice.toStdString();
        }
        if (c.first == First::OwnRest) {
            EXPECT_EQ(cells(dialedOf(base + 5)), rowAs(base + 5, base + 4));
        }
        // No row of a header, nor one the rule does not name.
        for (const QString &d : rows) EXPECT_TRUE(expected.contains(d)) << "a row that is no line: " << d.toStdString();
        const QByteArray rejected = pf.readFile("REJECTED.TXT");
        auto kept = [&](const QString &text) { return rejected.contains("\t" + EscapeLine(text).toUtf8() + "\n"); };
        switch (c.first) {
        case First::OwnRest: EXPECT_FALSE(rejected.contains(EscapeLine(head).toUtf8())) << "the head"; break;
        case First::AnotherLine:
            EXPECT_EQ(kept(head), !c.joins) << "the head";
            EXPECT_EQ(kept(rest), !c.joins) << "what came in the rest's place";
            break;
        case First::PageHeader:
            EXPECT_TRUE(kept(head)) << "the head";
            EXPECT_FALSE(rejected.contains("DATUM")) << "the page header is passed over";
            break;
        case First::FormFeedAndRecord: EXPECT_TRUE(kept(head)) << "the head"; break;
        }
    }

    void drill(const Format &which, const std::vector<Case> &cases) {
        format(which);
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
    // The line's own rest after heads from the first byte to all but the
    // line end, after a stop and a kill.
    std::vector<Case> ownRests() const {
        const int length = int(lineOf(0).size());
        return {{false, First::OwnRest, 1}, {true, First::OwnRest, length / 3}, {false, First::OwnRest, 2 * length / 3},
                {true, First::OwnRest, 0}, {false, First::OwnRest, 0}};
    }
};

// QUEUE.NUM behind the database with QUEUE.TXT gone, near the top of its
// range, cut to its first line, garbage or a folder at a start: every new
// line is one row, none doubled.
TEST_F(Restart, AnOldOrDamagedQueueNumCostsNoLine) {
    for (const Format &which : {kPaddedTab, kPaddedFixed}) {
        const char *pbx = which.pbx;
        format(which);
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
    format(kPaddedTab);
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

// Tab lines as long as the exchange pads them (80 characters): another
// line's bytes join only inside the same field as the cut (there the
// bytes cannot tell), in other fields never.
TEST_F(Restart, InsideALineInTheTabFormat) {
    format(kPaddedTab);
    std::vector<Case> cases = ownRests();
    const int length = int(lineOf(0).size());
    const std::vector<Case> others = {
        {false, First::AnotherLine, 30, 1, true, true},   // inside the dialled number
        {true, First::AnotherLine, 30, 4, true, true},
        {true, First::AnotherLine, 52, 1, true, true},    // inside the blanks after the last field
        {false, First::AnotherLine, 40, 2, false},        // from the date: another field
        {false, First::AnotherLine, 20, 23},              // three fields on
        {true, First::AnotherLine, 0, length - 1, false}, // its line end alone
        {true, First::PageHeader, 35},
        {false, First::FormFeedAndRecord, 35},
    };
    cases.insert(cases.end(), others.begin(), others.end());
    drill(kPaddedTab, cases);
}

// Tab lines whose lengths differ from line to line: the cut line's own
// rest joins it after lines of other lengths.
TEST_F(Restart, InsideALineInTheTabFormatWithLinesOfDifferingLengths) {
    format(kVaryingTab);
    std::vector<Case> cases = ownRests();
    cases.push_back({true, First::AnotherLine, 30, 1, true, true});
    cases.push_back({false, First::AnotherLine, 40, 3, false});
    drill(kVaryingTab, cases);
}

TEST_F(Restart, InsideALineInFixedColumns) {
    format(kPaddedFixed);
    std::vector<Case> cases = ownRests();
    const int length = int(lineOf(0).size());
    const std::vector<Case> others = {
        {false, First::AnotherLine, 30, 1}, {true, First::AnotherLine, 30, 4}, {true, First::AnotherLine, 52, 1},
        {false, First::AnotherLine, 52, 4}, {true, First::AnotherLine, 40, 2, false}, {false, First::AnotherLine, 20, 23},
        {true, First::AnotherLine, 0, length - 1, false}, // its line end alone
        {true, First::PageHeader, 35}, {false, First::FormFeedAndRecord, 35},
    };
    cases.insert(cases.end(), others.begin(), others.end());
    drill(kPaddedFixed, cases);
}

// 80 columns with a condition code where no field reads: the line with the
// code cut at every head length (DRILL_EVERY_HEAD=1; else a spread) is one
// row with its own rest, after a stop and a kill.
TEST_F(Restart, InsideALineInFixedColumnsWithAConditionCode) {
    format(kConditionFixed);
    std::vector<Case> cases;
    const int length = int(lineOf(0).size());
    const bool every = qEnvironmentVariableIntValue("DRILL_EVERY_HEAD") == 1;
    for (int h = 1; h <= length - 2; h += every ? 1 : 19) cases.push_back({h % 2 == 0, First::OwnRest, h});
    for (const int h : {74, 76, 0}) cases.push_back({h != 76, First::OwnRest, h}); // before, inside and after the code
    cases.push_back({false, First::AnotherLine, 75, 1});
    drill(kConditionFixed, cases);
}

// Fixed columns without padding: a cut line's own rest joins it after
// lines of other lengths; another line's bytes make a row only where the
// storing road reads the two pieces as one call.
TEST_F(Restart, InsideALineInFixedColumnsWithoutPadding) {
    format(kUnpaddedFixed);
    std::vector<Case> cases = ownRests();
    // Another line going on one byte on: its duration no longer fits its
    // mask. Going on 23 bytes on: only blanks and text where no mask reads,
    // which the bytes cannot tell from a line of that exchange.
    cases.push_back({false, First::AnotherLine, 20, 1});
    cases.push_back({true, First::AnotherLine, 20, 23, true, true});
    drill(kUnpaddedFixed, cases);
}

} // namespace

#endif
