// The line that runs over a start, as a property of every line the
// delivered exchanges print: both layouts, lines padded with blanks after
// their last field as exchanges pad them, CR LF and LF, an outgoing, an
// incoming, an unanswered and an internal call and one with an account
// code. For every head length a stop or a kill can leave in the queue
// file, the line's own rest after the start makes it one line, whose row
// is the row of the uncut line; another line's bytes from every offset
// but the head's length make no line, and the head and those bytes are in
// REJECTED.TXT as they came. Driven through the queue file and the start
// as the service makes them.
#include "capture/config.h"
#include "capture/globals.h"
#include "capture/link.h"
#include "capture/notice.h"
#include "capture/profile.h"
#include "capture/queue.h"
#include "capture/record.h"
#include "capture/seam.h"
#include "capture/state.h"
#include "common/fixture.h"
#include "service_folder.h"
#include "platform/dao.h"
#include "platform/forms.h"
#include "shared/scramble.h"
#include "shared/tariffs.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <algorithm>
#include <map>

using namespace sentrel;

namespace {

struct Shape {
    const char *pbx;  // the delivered profile
    const char *kind;
    QString line;     // as the exchange prints it, its line end included
    int lineEnd() const { return line.endsWith("\r\n") ? 2 : 1; }
    std::string name() const { return std::string(pbx) + ", " + kind + (lineEnd() == 2 ? ", CR LF" : ", LF"); }
};

// A line of fixed columns: each field at its column, blanks between and
// after them, 78 characters before the line end.
QString columns(const std::vector<std::pair<int, const char *>> &fields, const char *lineEnd) {
    QString text(78, ' ');
    for (const auto &[column, value] : fields) text.replace(column - 1, qsizetype(std::strlen(value)), QString::fromLatin1(value));
    return text + lineEnd;
}

// A line of fields separated by Tabs, blanks after the last one, 80
// characters before the line end.
QString tabbed(const char *fields, const char *lineEnd) { return QString::fromLatin1(fields).leftJustified(80, ' ') + lineEnd; }

// Every shape of one layout, the kinds in the same order for both.
std::vector<Shape> shapesOf(const char *pbx) {
    std::vector<Shape> out;
    for (const char *eol : {"\r\n", "\n"}) {
        if (std::strcmp(pbx, "SMDR Fixed") == 0) {
            auto row = [&](const char *kind, const char *time, const char *ext, const char *line, const char *dialled,
                           const char *duration, const char *type, const char *ring, const char *code) {
                out.push_back({pbx, kind,
                               columns({{1, "12/03/26"}, {10, time}, {19, ext}, {24, line}, {27, dialled}, {48, duration},
                                        {57, type}, {59, ring}, {64, code}},
                                       eol)});
            };
            row("outgoing", "09:15:42", " 201", "03", "071234567", "00:03:27", "O", "0'05", "");
            row("incoming", "09:21:05", " 205", "01", "023117788", "00:00:48", "I", "0'14", "");
            row("unanswered", "09:24:40", " 207", "02", "023554411", "        ", "I", "0'31", "");
            row("internal", "09:30:00", " 201", "00", "EXT102", "00:01:10", "N", "0'03", "");
            row("with an account code", "09:41:17", " 203", "04", "0038111234567", "00:12:09", "O", "0'09", "4711");
        } else {
            auto row = [&](const char *kind, const char *fields) { out.push_back({pbx, kind, tabbed(fields, eol)}); };
            row("outgoing", "2026-03-13\t10:02:37\t204\t02\t0038111234567\t415\t\tO\t87.50\t12");
            row("incoming", "2026-03-13\t10:05:10\t210\t01\t075123456\t62\t\tI\t0\t25");
            row("unanswered", "2026-03-13\t10:06:44\t211\t01\t075987654\t\t\tI\t0\t31");
            row("internal", "2026-03-13\t10:07:02\t204\t00\tEXT102\t75\t\tIT\t0\t4");
            row("with an account code", "2026-03-13\t10:12:30\t205\t03\t071234567\t729\t1001\tO\t12.40\t9");
        }
    }
    return out;
}

using Row = std::map<QString, QVariant>;

class RestartSeam : public ::testing::Test {
protected:
    // Some hundred thousand starts, each syncing its files: in memory where
    // the system has a file system there.
    fixture::ProgramFolder pf{QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath()};
    QString calls;
    QString oldCwd;
    platform::ScriptedResponder ui;

    void SetUp() override {
        calls = pf.makeCallsDb();
        {
            // Internal calls are logged too (the setup tool's switch).
            auto db = dao::OpenDatabase(calls, false, false, ";PWD=" + fixture::CallsPassword());
            db.Execute("update Tip_na_Razgovor set Log = True");
        }
        oldCwd = service_folder::Enter(pf);
        auto db = Otvori_Baza_na_Razgovori();
        kvshared::Napolni_Tarifi(db);
    }
    void TearDown() override {
        QDir::setCurrent(oldCwd);
        dao::ReleaseConnections();
    }
    void load(const char *pbx) {
        Tip_Centrala = pbx;
        Centrala(Tip_Centrala);
        ASSERT_FALSE(Centrala_ne_Postoi);
    }
    // A start as the service makes it after a stop or a kill: what memory
    // held is gone, the files stay; the queue loaded, the database asked
    // (unless askDatabase is false: as when it cannot be reached then), the
    // line over the start prepared, the port opened.
    void start(bool askDatabase = true) {
        dao::ReleaseConnections();
        ForgetQueue();
        state().seam = State::Seam();
        state().waiting = false;
        LoadQueue();
        if (askDatabase) CheckNumberingAtStart();
        BeginAfterStart();
        seam::PortOpened(Bafer_Primeni.size());
    }
    // Bytes off the port, journalled and cut into lines.
    void receive(const QString &text) {
        if (text.isEmpty()) return;
        const QByteArray bytes = text.toLatin1();
        QByteArray got;
        ASSERT_TRUE(JournalRead(bytes.size(), [&](char *into, qint64 most) {
            const qint64 n = std::min<qint64>(most, bytes.size());
            std::memcpy(into, bytes.constData(), size_t(n));
            return n;
        }, &got));
        ASSERT_TRUE(Obraboti_Bafer(QString::fromLatin1(got)));
    }
    // The rows stored after the one of that Indeks, in order.
    std::vector<Row> rowsAfter(qint64 indeks) {
        std::vector<Row> out;
        auto db = dao::OpenDatabase(calls, false, true, ";PWD=" + fixture::CallsPassword());
        auto rs = db.OpenRecordset(QString("select * from Razgovori where Indeks > %1 order by Indeks").arg(indeks),
                                   dao::dbOpenSnapshot);
        for (; !rs.Eof(); rs.MoveNext()) {
            Row r;
            for (const QString &f : rs.FieldNames())
                if (f.compare("Indeks", Qt::CaseInsensitive) != 0) r[f] = rs.Value(f);
            out.push_back(r);
        }
        return out;
    }
    // The Indeks of the last row stored (0: none).
    qint64 last() {
        auto db = dao::OpenDatabase(calls, false, true, ";PWD=" + fixture::CallsPassword());
        return db.OpenRecordset("select max(Indeks) as n from Razgovori", dao::dbOpenSnapshot).Value("n").toLongLong();
    }
    // The texts REJECTED.TXT holds, in order.
    QStringList rejected() {
        QStringList out;
        for (const QByteArray &entry : pf.readFile("REJECTED.TXT").split('\n'))
            if (!entry.isEmpty()) out << QString::fromUtf8(entry.split('\t').value(3));
        return out;
    }
    QStringList queued() {
        QStringList out;
        for (const QueuedRecord &z : QueuedRecords()) out << z.lineText;
        return out;
    }
    // A start on a program folder without a queue file or rejected lines.
    void fresh() {
        for (const char *file : {"QUEUE.TXT", "QUEUE.NUM", "REJECTED.TXT"}) QFile::remove(pf.file(file));
        start();
        state().lastNotice.clear();
    }
    // Whether a line is one exact row in normal running: stored, with no
    // notice (no field left empty, nothing rejected).
    bool exactRow(const QString &line) {
        fresh();
        const qint64 before = last();
        receive(line);
        Obraboti_Redica();
        return rowsAfter(before).size() == 1 && LastNotice().isEmpty();
    }

    void property(const char *pbx);
};

void RestartSeam::property(const char *pbx) {
    ASSERT_NO_FATAL_FAILURE(load(pbx));
    const std::vector<Shape> shapes = shapesOf(pbx);
    const size_t kinds = shapes.size() / 2;
    int failures = 0, spliced = 0, joinedSplices = 0, starts = 0;
    auto failed = [&](const Shape &x, const std::string &what) {
        ADD_FAILURE() << x.name() << ": " << what;
        return ++failures >= 10;
    };
    for (size_t i = 0; i < shapes.size(); ++i) {
        const Shape &x = shapes[i];
        // The whole line printed before the cut, and the other line: other
        // kinds of call of the same exchange.
        const Shape &before = shapes[i / kinds * kinds + (i + 1) % kinds];
        const Shape &other = shapes[i / kinds * kinds + (i + 2) % kinds];
        const qsizetype lastHead = x.line.size() - x.lineEnd();

        // The row of the uncut line.
        ASSERT_TRUE(exactRow(x.line)) << x.name() << ": the uncut line is no exact row";
        const qint64 stored = last();
        const Row uncut = rowsAfter(stored - 1).front();

        // The line's own rest, after every head length.
        for (qsizetype h = 1; h <= lastHead; ++h) {
            receive(before.line + x.line.left(h));
            start();
            receive(x.line.mid(h));
            if (queued().value(queued().size() - 1) != x.line &&
                failed(x, "with its own rest after " + std::to_string(h) + " characters it is no line"))
                return;
        }
        Obraboti_Redica();
        const std::vector<Row> made = rowsAfter(stored);
        ASSERT_EQ(made.size(), 2 * size_t(lastHead)) << x.name();
        for (size_t r = 1; r < made.size(); r += 2)
            if (made[r] != uncut && failed(x, "a row of its own rest is not the uncut line's")) return;
        EXPECT_TRUE(rejected().isEmpty()) << x.name() << ": " << rejected().join(" | ").toStdString();

        // Another line's bytes from every offset. From the head's length on,
        // no rule on the bytes can tell them from the line's own rest: they
        // make a line when it has the exchange's form (in the separated
        // layout nine Tabs, and nothing but blanks after the last field; the
        // fixed columns have their blanks from both lines) and the storing
        // road makes one exact row of it.
        for (qsizetype h = 1; h <= lastHead; ++h) {
            const QString splice = x.line.left(h) + other.line.mid(h);
            const bool form = !Tab_Delimited || (splice.count('\t') == 9 && !splice.section('\t', 9).trimmed().contains(' '));
            const bool joins = form && exactRow(splice);
            ++spliced;
            joinedSplices += joins;
            fresh();
            receive(before.line + x.line.left(h));
            // Each start after the same kill: what a start appends to the
            // queue file is cut off again.
            const qint64 killedAt = QFileInfo(pf.file("QUEUE.TXT")).size();
            for (qsizetype k = 1; k < other.line.size(); ++k) {
                ASSERT_TRUE(QFile::resize(pf.file("QUEUE.TXT"), killedAt));
                QFile::remove(pf.file("REJECTED.TXT"));
                start(false);
                const QString rest = other.line.mid(k);
                receive(rest);
                const QStringList lines = queued(), pieces = rejected();
                const bool joined = k == h && joins;
                ++starts;
                if ((lines != (joined ? QStringList{before.line, splice} : QStringList{before.line}) ||
                     pieces != (joined ? QStringList() : QStringList{EscapeLine(x.line.left(h)), EscapeLine(rest)})) &&
                    failed(x, "head of " + std::to_string(h) + ", " + other.kind + " from " + std::to_string(k) +
                                  ": lines " + EscapeLine(lines.join("|")).toStdString() + "; REJECTED.TXT " +
                                  pieces.join(" | ").toStdString()))
                    return;
            }
        }
    }
    std::printf("[ figures  ] %s: %d starts; another line at the head's length joined %d times in %d\n", pbx, starts,
                joinedSplices, spliced);
}

TEST_F(RestartSeam, InFixedColumnsALinesOwnRestJoinsItAndNoOtherLinesBytesDo) { property("SMDR Fixed"); }
TEST_F(RestartSeam, InTheTabFormatALinesOwnRestJoinsItAndNoOtherLinesBytesDo) { property("SMDR Tab"); }

} // namespace

namespace {

// What comes first after a start, with and without the head of a cut line
// in the queue file: control text before a record is no part of it, a
// page (a form feed) and a blank line pass as in normal running, the rest
// of a line whose head is lost is kept in REJECTED.TXT, and a rest split
// between the CR and the LF of its line end still joins its head.
TEST_F(RestartSeam, WhatComesFirstAfterAStart) {
    for (const char *pbx : {"SMDR Fixed", "SMDR Tab"}) {
        ASSERT_NO_FATAL_FAILURE(load(pbx));
        const std::vector<Shape> shapes = shapesOf(pbx);
        const QString x = shapes[0].line, w = shapes[1].line, y = shapes[2].line;
        ASSERT_TRUE(exactRow(x));
        const Row rowX = rowsAfter(last() - 1).front();
        const QString header = "\fDATUM    VREME    LOK  LN BIRAN BROJ           TRAENJE  T ZV   KOD\r\n";
        struct Case {
            const char *what;
            QString head;          // in the queue file at the kill (after a whole line)
            QStringList after;     // chunks read after the start
            int rows;              // rows of x
            QStringList rejected;  // as REJECTED.TXT holds them
            bool stopFirst = false; // a stop and a start between the whole line and the head
        };
        const Case cases[] = {
            {"a form feed before a record", {}, {"\f" + x}, 1, {}},
            {"the CR of the line before a record", {}, {"\r" + x}, 1, {}},
            {"a page header", {}, {header + x}, 1, {}},
            {"a blank line", {}, {"\r\n" + x}, 1, {}},
            {"the rest of a line whose head is lost", {}, {y.mid(30) + x}, 1, {EscapeLine(y.mid(30))}},
            {"a page header after a head", x.left(30), {header + x}, 1, {EscapeLine(x.left(30))}},
            {"a form feed before the cut record, its own rest", "\f" + x.left(30), {x.mid(30)}, 1, {}},
            {"its own rest split between CR and LF", x.left(30), {x.mid(30).chopped(1), "\n"}, 1, {}},
            {"only its line end to come, split", x.left(x.size() - 2), {"\r", "\n"}, 1, {}},
            {"its own rest, the whole line read a run before", x.left(30), {x.mid(30)}, 1, {}, true},
            {"a form feed where the rest begins, then another line",
             x.left(30), {"\f" + y.mid(31)}, 0, {EscapeLine(x.left(30))}},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(pbx) + ", " + c.what);
            fresh();
            const qint64 before = last();
            receive(w);
            if (c.stopFirst) {
                StoreBeforeEnd(QDeadlineTimer(5000)); // the queue file written anew
                start();
            }
            receive(c.head);
            start();
            for (const QString &chunk : c.after) receive(chunk);
            Obraboti_Redica();
            const std::vector<Row> made = rowsAfter(before);
            ASSERT_FALSE(made.empty());
            EXPECT_EQ(int(std::count(made.begin() + 1, made.end(), rowX)), c.rows);
            EXPECT_EQ(made.size(), size_t(1 + c.rows)) << "a row that is no line";
            EXPECT_EQ(rejected(), c.rejected);
        }
    }
}

// A queue file of the build before, which kept no form of the exchange's
// lines: its lines are stored, and its cut line does not join its rest
// (no whole line of this exchange was seen), both pieces kept.
TEST_F(RestartSeam, AQueueFileOfTheBuildBeforeIsReadAndItsCutLineDoesNotJoin) {
    for (const char *pbx : {"SMDR Fixed", "SMDR Tab"}) {
        SCOPED_TRACE(pbx);
        ASSERT_NO_FATAL_FAILURE(load(pbx));
        const std::vector<Shape> shapes = shapesOf(pbx);
        const QString x = shapes[0].line, w = shapes[1].line;
        fresh();
        const qint64 before = last();
        const QByteArray field = QByteArray::number(LastNumber() + 1).rightJustified(20, '0'), zero(20, '0');
        pf.writeFile("QUEUE.TXT", "SENTREL-QUEUE 3 " + field + " " + zero + " " + zero + "\n" + "L\t" +
                                      QByteArray::number(LastNumber() + 1) + "\t2026-03-13T10:00:00.000\t" +
                                      EscapeLine(w).toUtf8() + "\nT\t" + EscapeLine(x.left(30)).toUtf8() + "\n");
        start();
        receive(x.mid(30) + w);
        Obraboti_Redica();
        const std::vector<Row> made = rowsAfter(before);
        ASSERT_EQ(made.size(), 2u);
        EXPECT_EQ(made[0], made[1]) << "the old file's line and the new one";
        EXPECT_EQ(rejected(), (QStringList{EscapeLine(x.left(30)), EscapeLine(x.mid(30))}));
    }
}

} // namespace
