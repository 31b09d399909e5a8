// The line that runs over a start, as a property of every line shape the
// exchanges print: fixed columns as printed (78 columns; 80 with a
// condition code in a column no field reads) and without their padding,
// the Tab format with blanks after its last field and without, a mark
// after the last field, lines whose lengths differ from the line before,
// every call kind, CR LF and LF. For every head length a stop or a kill
// can leave in the queue file, and across two starts in a row while the
// call database refuses, the line's own rest after the start makes it one
// line, whose row is the row of the uncut line. Another line's bytes, from
// every offset, make a line only where the layout's form cannot tell them
// apart (fixed columns as printed: the head's length; the Tab format: the
// same field as the cut; fixed columns without padding: where the storing
// road reads the pieces as one call), and otherwise the head and those
// bytes are in REJECTED.TXT as they came. Driven through the queue file
// and the start as the service makes them, and through the seam's judge
// for the tables of every offset.
#include "burst.h"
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
#include "platform/clock.h"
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
#include <optional>
#include <utility>

using namespace sentrel;

namespace {

// Where another line's rest may make a line with a head: what the bytes of
// a layout cannot tell from the line's own rest.
enum class Named {
    HeadsLength, // fixed columns as printed: every line one length
    SameField,   // the Tab format: as many Tabs before the cut and the resume
    ReadWhole,   // fixed columns without padding: only the line end is fixed
};

struct Shape {
    const char *format; // the exchange's print
    const char *kind;
    QString line;       // as the exchange prints it, its line end included
    int lineEnd() const { return line.endsWith("\r\n") ? 2 : 1; }
    std::string name() const { return std::string(format) + ", " + kind + (lineEnd() == 2 ? ", CR LF" : ", LF"); }
};

struct Format {
    const char *pbx; // the delivered profile that reads it
    const char *name;
    Named named;
    std::vector<Shape> shapes; // every kind with CR LF, then every kind with LF
    size_t kinds() const { return shapes.size() / 2; }
};

// The fields of a fixed-column line: column and text.
using Columns = std::vector<std::pair<int, const char *>>;

// A line of fixed columns: each field at its column, blanks between them
// and, as printed, after them up to the width; unpadded, the text ends
// with its last field.
QString columns(const Columns &fields, int width, bool padded, const char *lineEnd) {
    QString text(width, ' ');
    for (const auto &[column, value] : fields) text.replace(column - 1, qsizetype(std::strlen(value)), QString::fromLatin1(value));
    while (!padded && text.endsWith(' ')) text.chop(1);
    return text + lineEnd;
}

// A line of fields separated by Tabs; padded, blanks after the last one up
// to 80 characters.
QString tabbed(const char *fields, bool padded, const char *lineEnd) {
    const QString text = QString::fromLatin1(fields);
    return (padded ? text.leftJustified(80, ' ') : text) + lineEnd;
}

// A call of the "SMDR Fixed" columns: its kind, its fields, and a mark in a
// column no field reads (the condition code after the account code).
struct FixedCall {
    const char *kind, *time, *ext, *line, *dialled, *duration, *type, *ring, *code, *mark;
    Columns fields() const {
        Columns out = {{1, "12/03/26"}, {10, time}, {19, ext}, {24, line}, {27, dialled}, {48, duration}, {57, type}, {59, ring}};
        if (*code) out.push_back({64, code});
        if (*mark) out.push_back({75, mark});
        return out;
    }
};

const FixedCall kFixedCalls[] = {
    {"outgoing", "09:15:42", " 201", "03", "071234567", "00:03:27", "O", "0'05", "", ""},
    {"incoming", "09:21:05", " 205", "01", "023117788", "00:00:48", "I", "0'14", "", ""},
    {"unanswered", "09:24:40", " 207", "02", "023554411", "        ", "I", "0'31", "", ""},
    {"internal", "09:30:00", " 201", "00", "EXT102", "00:01:10", "N", "0'03", "", ""},
    {"with an account code", "09:41:17", " 203", "04", "0038111234567", "00:12:09", "O", "0'09", "4711", ""},
};
// The 80-column print: a condition code after the account code.
const FixedCall kConditionCalls[] = {
    {"outgoing with a condition code", "10:15:42", " 201", "03", "071234567", "00:03:27", "O", "0'05", "4711", "TR"},
    {"incoming with a condition code", "10:21:05", " 205", "01", "023117788", "00:00:48", "I", "0'14", "", "TR"},
    {"unanswered", "10:24:40", " 207", "02", "023554411", "        ", "I", "0'31", "", ""},
    {"internal with an account code", "10:30:00", " 201", "00", "EXT102", "00:01:10", "N", "0'03", "99", ""},
};

// The Tab format's calls; the last with a mark after its last field.
const char *const kTabCalls[][2] = {
    {"outgoing", "2026-03-13\t10:02:37\t204\t02\t0038111234567\t415\t\tO\t87.50\t12"},
    {"incoming", "2026-03-13\t10:05:10\t210\t01\t075123456\t62\t\tI\t0\t25"},
    {"unanswered", "2026-03-13\t10:06:44\t211\t01\t075987654\t\t\tI\t0\t31"},
    {"internal", "2026-03-13\t10:07:02\t204\t00\tEXT102\t75\t\tIT\t0\t4"},
    {"with an account code", "2026-03-13\t10:12:30\t205\t03\t071234567\t729\t1001\tO\t12.40\t9"},
    {"with a mark after its last field", "2026-03-13\t10:14:51\t207\t02\t023554411\t1206\t\tO\t150.75\t18 TR"},
};

std::vector<Format> formatsOf(const char *pbx) {
    std::vector<Format> out;
    if (std::strcmp(pbx, "SMDR Fixed") == 0) {
        auto fixed = [&](const char *name, bool padded, int width, const auto &calls) {
            Format f{pbx, name, padded ? Named::HeadsLength : Named::ReadWhole, {}};
            for (const char *eol : {"\r\n", "\n"})
                for (const FixedCall &c : calls) f.shapes.push_back({name, c.kind, columns(c.fields(), width, padded, eol)});
            out.push_back(f);
        };
        fixed("78 columns as printed", true, 78, kFixedCalls);
        fixed("78 columns without padding", false, 78, kFixedCalls);
        fixed("80 columns as printed, a condition code", true, 80, kConditionCalls);
        fixed("80 columns without padding, a condition code", false, 80, kConditionCalls);
    } else {
        for (const bool padded : {true, false}) {
            const char *name = padded ? "Tab, blanks after the last field" : "Tab, as long as its fields";
            Format f{pbx, name, Named::SameField, {}};
            for (const char *eol : {"\r\n", "\n"})
                for (const auto &c : kTabCalls) f.shapes.push_back({name, c[0], tabbed(c[1], padded, eol)});
            out.push_back(f);
        }
    }
    return out;
}

using Row = std::map<QString, QVariant>;

// How a run ends before the next start.
enum class End { Stop, Kill };
const char *nameOf(End e) { return e == End::Stop ? "SIGTERM" : "kill -9"; }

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
        platform::ReleaseClock();
        QDir::setCurrent(oldCwd);
        dao::ReleaseConnections();
    }
    void load(const char *pbx) {
        unread.reset();
        Tip_Centrala = pbx;
        Centrala(Tip_Centrala);
        ASSERT_FALSE(Centrala_ne_Postoi);
    }
    // A start as the service makes it after a stop or a kill: what memory
    // held is gone, the files stay; the queue loaded, the database asked
    // (unless askDatabase is false: as when it cannot be reached then), the
    // line over the start prepared, the port opened. When the start waits
    // for the call database (it refuses readers), nothing is cut until
    // databaseAnswers().
    void start(bool askDatabase = true, bool waits = false) {
        dao::ReleaseConnections();
        ForgetQueue();
        state().seam = State::Seam();
        state().waiting = false;
        state().startWaitsForDatabase = waits;
        if (waits) forgetProfile();
        else readProfile(); // read at the load
        LoadQueue();
        if (askDatabase && !waits) CheckNumberingAtStart();
        BeginAfterStart();
        seam::PortOpened(Bafer_Primeni.size());
    }
    // A start that waits for the call database has not read the profile;
    // it is read once the database answers (kept aside here: as read).
    struct Profile {
        std::vector<short> places;
        bool tabs = false;
        QStringList masks;
        std::vector<Tip_na_Razgovor> types;
    };
    std::optional<Profile> unread;
    static std::vector<short *> places() {
        return {&A1, &A2, &B1, &B2, &C1, &C2, &D1, &D2, &E1, &E2, &F1, &F2, &G1, &G2, &H1, &H2, &I1, &I2, &J1, &J2};
    }
    void forgetProfile() {
        if (unread) return;
        Profile p{{}, Tab_Delimited, {Date_Format, Time_Format, Duration_Format, Ring_Time_Format}, Niza_Tipovi};
        for (short *place : places()) p.places.push_back(std::exchange(*place, short(0)));
        unread = p;
        Tab_Delimited = false;
        for (QString *mask : {&Date_Format, &Time_Format, &Duration_Format, &Ring_Time_Format}) mask->clear();
        Niza_Tipovi.clear();
    }
    void readProfile() {
        if (!unread) return;
        for (size_t i = 0; i < places().size(); ++i) *places()[i] = unread->places[i];
        Tab_Delimited = unread->tabs;
        Date_Format = unread->masks[0], Time_Format = unread->masks[1];
        Duration_Format = unread->masks[2], Ring_Time_Format = unread->masks[3];
        Niza_Tipovi = unread->types;
        unread.reset();
    }
    // The call database answers a start that waited for it, as a tick finds
    // it (Form1::ReadCallDatabaseAgain).
    void databaseAnswers() {
        readProfile();
        state().startWaitsForDatabase = false;
        CheckNumberingAtStart();
        ASSERT_TRUE(Obraboti_Bafer(QString()));
    }
    // The end of a run: a stop stores what it can and writes the queue file
    // anew; a kill leaves the files as they are.
    void end(End how) {
        if (how == End::Stop) StoreBeforeEnd(QDeadlineTimer(5000));
    }
    // Bytes off the port, journalled and cut into lines.
    void receive(const QString &text) {
        if (text.isEmpty()) return;
        const QByteArray bytes = text.toLatin1();
        QByteArray got;
        const QDateTime now = platform::Now();
        ASSERT_TRUE(JournalRead(bytes.size(), [&](char *into, qint64 most) {
            const qint64 n = std::min<qint64>(most, bytes.size());
            std::memcpy(into, bytes.constData(), size_t(n));
            return n;
        }, &got, false, now));
        ASSERT_TRUE(Obraboti_Bafer(QString::fromLatin1(got), now));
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
    // A service that has run a while: it received one whole line of every
    // kind its exchange prints (and stored them).
    void ranAWhile(const Format &f) {
        fresh();
        for (size_t i = 0; i < f.kinds(); ++i) receive(f.shapes[i].line);
        Obraboti_Redica();
    }

    void ownRest(const char *pbx);
    void otherRest(const char *pbx);
};

// The line's own rest, after every head length, a stop or a kill, and two
// starts in a row while the call database refuses (the rest read while the
// first waited): one line, the uncut line, and its row the uncut line's.
void RestartSeam::ownRest(const char *pbx) {
    ASSERT_NO_FATAL_FAILURE(load(pbx));
    int failures = 0, runs = 0;
    auto failed = [&](const std::string &what) {
        ADD_FAILURE() << what;
        return ++failures >= 10;
    };
    for (const Format &f : formatsOf(pbx)) {
        for (size_t i = 0; i < f.shapes.size(); ++i) {
            const Shape &x = f.shapes[i];
            // The whole line before it: another kind, of another length
            // where the format's lengths differ.
            const Shape &before = f.shapes[i / f.kinds() * f.kinds() + (i + 1) % f.kinds()];
            ASSERT_TRUE(exactRow(x.line)) << x.name() << ": the uncut line is no exact row";
            const Row uncut = rowsAfter(last() - 1).front();
            ranAWhile(f);
            const qint64 stored = last();
            int made = 0;
            for (const End how : {End::Stop, End::Kill}) {
                for (const bool waits : {false, true}) {
                    for (qsizetype h = 1; h <= x.line.size() - x.lineEnd(); ++h) {
                        receive(before.line + x.line.left(h));
                        end(how);
                        start(true, waits);
                        receive(x.line.mid(h));
                        if (waits) {
                            // A second start while the database still refuses.
                            end(how);
                            start(true, true);
                            databaseAnswers();
                        }
                        ++runs;
                        ++made;
                        if (queued().value(queued().size() - 1) != x.line &&
                            failed(x.name() + ", " + nameOf(how) + (waits ? ", two starts waiting" : "") +
                                   ": with its own rest after " + std::to_string(h) + " characters it is no line: " +
                                   EscapeLine(queued().join("|")).toStdString()))
                            return;
                    }
                    Obraboti_Redica();
                }
            }
            const std::vector<Row> rows = rowsAfter(stored);
            EXPECT_EQ(rows.size(), size_t(2 * made)) << x.name();
            EXPECT_EQ(std::count(rows.begin(), rows.end(), uncut), made) << x.name() << ": a row of its own rest is not the uncut line's";
            EXPECT_TRUE(rejected().isEmpty()) << x.name() << ": " << rejected().join(" | ").toStdString();
        }
    }
    std::printf("[ figures  ] %s: %d cut lines, each one row\n", pbx, runs);
}

// Whether another line, going on at k where the cut was at h, may make a
// line with the head: the cases the README names.
bool named(const Format &f, const QString &x, qsizetype h, const QString &y, qsizetype k) {
    switch (f.named) {
    case Named::HeadsLength: return k == h;
    case Named::SameField: return x.left(h).count('\t') == y.left(k).count('\t');
    case Named::ReadWhole: return MakesExactRow(x.left(h) + y.mid(k));
    }
    return false;
}

// A line's line end.
QString lineEndOf(const QString &line) {
    qsizetype e = line.size();
    while (e > 0 && (line[e - 1] == '\r' || line[e - 1] == '\n')) --e;
    return line.mid(e);
}

// Another line's bytes from every offset after every head length, judged
// as the line over a start: a line only in the named cases, and at the
// head's length exactly when the two make one exact row in normal running;
// otherwise the head and what came are kept whole, nothing lost.
void RestartSeam::otherRest(const char *pbx) {
    ASSERT_NO_FATAL_FAILURE(load(pbx));
    int failures = 0;
    auto failed = [&](const std::string &what) {
        ADD_FAILURE() << what;
        return ++failures >= 10;
    };
    for (const Format &f : formatsOf(pbx)) {
        long judged = 0, joined = 0, elsewhere = 0;
        // The lines with CR LF; the line end changes no offset.
        for (size_t i = 0; i < f.kinds(); ++i) {
            const QString x = f.shapes[i].line;
            const QString y = f.shapes[(i + 2) % f.kinds()].line;
            const std::string name = f.shapes[i].name() + ", " + f.shapes[(i + 2) % f.kinds()].kind;
            const qsizetype lastHead = x.size() - f.shapes[i].lineEnd();
            std::vector<bool> joinsAtItsLength;
            for (qsizetype h = 1; h <= lastHead; ++h) joinsAtItsLength.push_back(exactRow(x.left(h) + y.mid(h)));
            // The form of the exchange's lines, as the queue file keeps it.
            ranAWhile(f);
            start();
            for (qsizetype h = 1; h <= lastHead; ++h) {
                for (qsizetype k = 0; k < y.size(); ++k) {
                    const QString buffer = x.left(h) + y.mid(k);
                    state().seam.seams = {{h, true, false}};
                    const std::optional<seam::Verdict> v = seam::Judge(buffer, 0, buffer.size() - 1);
                    const bool join = v && !v->line.isEmpty();
                    ++judged;
                    joined += join;
                    elsewhere += join && k != h;
                    const std::string at = name + ": head of " + std::to_string(h) + ", from " + std::to_string(k);
                    if (join && (v->line != buffer || !named(f, x, h, y, k)) && failed(at + ": a line no rule names"))
                        return;
                    // Where the form holds (and the line end is the
                    // exchange's), it is the storing road's to say.
                    const bool form = named(f, x, h, y, k) && lineEndOf(buffer) == lineEndOf(x);
                    if (k == h && form && join != joinsAtItsLength[size_t(h - 1)] &&
                        failed(at + (join ? ": joined, and it is no exact row" : ": an exact row of its form did not join")))
                        return;
                    if (join) continue;
                    // Kept whole: the head, then what came, and the cutting
                    // goes on where a line of its own begins.
                    QString kept;
                    for (const seam::Piece &p : v ? v->aside : std::vector<seam::Piece>()) kept += p.text;
                    if ((!v || v->aside.empty() || v->aside.front().text != x.left(h) ||
                         kept + buffer.mid(v->next) != buffer) &&
                        failed(at + ": the head and what came are not kept whole"))
                        return;
                }
            }
        }
        std::printf("[ figures  ] %s: another line's rest joined %ld times in %ld, %ld of them not at the head's length\n",
                    f.name, joined, judged, elsewhere);
        if (f.named == Named::HeadsLength) {
            EXPECT_EQ(elsewhere, 0) << f.name;
        }
    }
}

TEST_F(RestartSeam, InFixedColumnsALinesOwnRestIsOneExactRow) { ownRest("SMDR Fixed"); }
TEST_F(RestartSeam, InTheTabFormatALinesOwnRestIsOneExactRow) { ownRest("SMDR Tab"); }
TEST_F(RestartSeam, InFixedColumnsAnotherLinesRestJoinsOnlyWhereTheBytesCannotTell) { otherRest("SMDR Fixed"); }
TEST_F(RestartSeam, InTheTabFormatAnotherLinesRestJoinsOnlyWhereTheBytesCannotTell) { otherRest("SMDR Tab"); }

// Another line's rest after a real stop or kill and a start, through the
// queue file, from every offset: heads at the first byte, inside and at the
// last character of the text. Only in the named cases a line, otherwise
// the head and the rest in REJECTED.TXT as they came.
TEST_F(RestartSeam, AnotherLinesRestThroughTheQueueFileFromEveryOffset) {
    for (const char *pbx : {"SMDR Fixed", "SMDR Tab"}) {
        ASSERT_NO_FATAL_FAILURE(load(pbx));
        const Format f = formatsOf(pbx).back(); // lines of differing lengths
        const Shape &before = f.shapes[1], &x = f.shapes[0], &other = f.shapes[2];
        const qsizetype lastHead = x.line.size() - x.lineEnd();
        for (const End how : {End::Stop, End::Kill}) {
            for (const qsizetype h : {qsizetype(1), lastHead / 2, lastHead}) {
                SCOPED_TRACE(x.name() + ", " + nameOf(how) + ", head of " + std::to_string(h));
                ranAWhile(f);
                QFile::remove(pf.file("REJECTED.TXT"));
                receive(before.line + x.line.left(h));
                end(how);
                // Each start after the same end: what a start appends to
                // the queue file is cut off again.
                const QByteArray endedWith = pf.readFile("QUEUE.TXT");
                for (qsizetype k = 1; k < other.line.size(); ++k) {
                    pf.writeFile("QUEUE.TXT", endedWith);
                    QFile::remove(pf.file("REJECTED.TXT"));
                    start(false);
                    const QString rest = other.line.mid(k);
                    receive(rest);
                    const QString splice = x.line.left(h) + rest;
                    const bool joined = queued().contains(splice);
                    if (joined) {
                        EXPECT_TRUE(named(f, x.line, h, other.line, k)) << "from " << k;
                        EXPECT_TRUE(rejected().isEmpty()) << "from " << k;
                    } else {
                        EXPECT_EQ(rejected(), (QStringList{EscapeLine(x.line.left(h)), EscapeLine(rest)})) << "from " << k;
                    }
                }
            }
        }
    }
}

} // namespace

namespace {

// What comes first after a start, with and without the head of a cut line
// in the queue file: control text before a record is no part of it, a
// page (a form feed, or a form-feed line and its heading lines, also when
// the start came inside it) and a blank line pass as in normal running,
// without a notice; the rest of a line whose head is lost is kept in
// REJECTED.TXT, and a rest split between the CR and the LF of its line end
// still joins its head.
TEST_F(RestartSeam, WhatComesFirstAfterAStart) {
    for (const char *pbx : {"SMDR Fixed", "SMDR Tab"}) {
        ASSERT_NO_FATAL_FAILURE(load(pbx));
        const std::vector<Shape> shapes = formatsOf(pbx).front().shapes;
        const QString x = shapes[0].line, w = shapes[1].line, y = shapes[2].line;
        ASSERT_TRUE(exactRow(x));
        const Row rowX = rowsAfter(last() - 1).front();
        const QString header = "\fDATUM    VREME    LOK  LN BIRAN BROJ           TRAENJE  T ZV   KOD\r\n";
        // A page of the 78-column print: a form-feed line, then its heading
        // lines.
        const QString feed = "\f\r\n", heading = "DATUM    VREME    LOK  LN BIRAN BROJ           TRAENJE  T ZV   KOD\r\n",
                      rule = QString(72, '-') + "\r\n";
        struct Case {
            const char *what;
            QString head;          // in the queue file at the kill (after a whole line)
            QStringList after;     // chunks read after the start
            int rows;              // rows of x
            QStringList rejected;  // as REJECTED.TXT holds them
            bool stopFirst = false; // a stop and a start between the whole line and the head
            End how = End::Kill;    // how the run with the head ends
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
            {"a form-feed line and its headings", {}, {feed + heading + rule + x}, 1, {}},
            {"a page whose form-feed line came before the stop", feed, {heading + rule + x}, 1, {}},
            {"a page whose first heading came before the stop", feed + heading, {rule + x}, 1, {}},
            {"a page whose form-feed line came before a SIGTERM", feed, {heading + rule + x}, 1, {}, false, End::Stop},
            {"after a page's first record, the rest of a line whose head is lost", feed + heading + w, {y.mid(30) + x},
             1, {EscapeLine(y.mid(30))}},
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
            end(c.how);
            start();
            for (const QString &chunk : c.after) receive(chunk);
            Obraboti_Redica();
            const std::vector<Row> made = rowsAfter(before);
            ASSERT_FALSE(made.empty());
            EXPECT_EQ(int(std::count(made.begin() + 1, made.end(), rowX)), c.rows);
            EXPECT_EQ(made.size(), size_t(1 + c.rows + int(c.head.contains(w)))) << "a row that is no line";
            EXPECT_EQ(rejected(), c.rejected);
            EXPECT_EQ(LastNotice().isEmpty(), c.rejected.isEmpty()) << qPrintable(LastNotice());
        }
    }
}

// A start in a folder without a queue file that waits for the call
// database, killed before it answered: the next start still judges what
// came first after it (here the rest of a line whose head is lost, kept in
// REJECTED.TXT, then a record).
TEST_F(RestartSeam, WhatCameFirstAfterAStartIsJudgedAfterAKillInItsWait) {
    for (const char *pbx : {"SMDR Fixed", "SMDR Tab"}) {
        SCOPED_TRACE(pbx);
        ASSERT_NO_FATAL_FAILURE(load(pbx));
        const std::vector<Shape> shapes = formatsOf(pbx).front().shapes;
        const QString x = shapes[0].line, y = shapes[2].line;
        fresh();
        const qint64 before = last();
        for (const char *file : {"QUEUE.TXT", "QUEUE.NUM", "REJECTED.TXT"}) QFile::remove(pf.file(file));
        start(true, true);
        receive(y.mid(30) + x);
        start();
        Obraboti_Redica();
        EXPECT_EQ(rowsAfter(before).size(), 1u);
        EXPECT_EQ(rejected(), QStringList{EscapeLine(y.mid(30))});
    }
}

// Queue files of the builds before: one that kept no form of the
// exchange's lines, one whose form was its last whole line's length, Tabs
// and line end, and one that marked a start without a place. Their lines
// are stored; the cut line does not join its rest without a form (both
// pieces kept), and joins it with the form the file kept.
TEST_F(RestartSeam, QueueFilesOfTheBuildsBeforeAreRead) {
    for (const char *pbx : {"SMDR Fixed", "SMDR Tab"}) {
        ASSERT_NO_FATAL_FAILURE(load(pbx));
        const std::vector<Shape> shapes = formatsOf(pbx).front().shapes;
        const QString x = shapes[0].line, w = shapes[1].line;
        const QString text = x.chopped(2);
        const QByteArray oldForm = "F\t" + QByteArray::number(text.size()) + " " + QByteArray::number(text.count('\t')) + " \\r\\n\n";
        struct Case {
            const char *what;
            QByteArray form, seam; // entries before and after the cut line
            bool joins;
        } cases[] = {
            {"no form", "", "", false},
            {"the form of the build before", oldForm, "", true},
            {"a start marked without a place", oldForm, "S\n", true},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(pbx) + ", " + c.what);
            fresh();
            const qint64 before = last();
            const QByteArray field = QByteArray::number(LastNumber() + 1).rightJustified(20, '0'), zero(20, '0');
            pf.writeFile("QUEUE.TXT", "SENTREL-QUEUE 3 " + field + " " + zero + " " + zero + "\n" + c.form + "L\t" +
                                          QByteArray::number(LastNumber() + 1) + "\t2026-03-13T10:00:00.000\t" +
                                          EscapeLine(w).toUtf8() + "\nT\t" + EscapeLine(x.left(30)).toUtf8() + "\n" + c.seam);
            start();
            receive(x.mid(30) + w);
            Obraboti_Redica();
            const std::vector<Row> made = rowsAfter(before);
            ASSERT_EQ(made.size(), c.joins ? 3u : 2u);
            EXPECT_EQ(made[0], made.back()) << "the old file's line and the new one";
            if (c.joins) {
                EXPECT_TRUE(rejected().isEmpty());
            } else {
                EXPECT_EQ(rejected(), (QStringList{EscapeLine(x.left(30)), EscapeLine(x.mid(30))}));
            }
        }
    }
}

// With the PC's clock (Time = 1) every line is stored with the time its
// line end was received, whatever the start waited for: lines read while
// the start waits for the call database, a line whose head came before a
// stop or a kill inside that wait and whose rest came after the next start,
// bytes journalled and not yet cut when the service was killed.
TEST_F(RestartSeam, EveryLineKeepsTheTimeItsLineEndCame) {
    ASSERT_NO_FATAL_FAILURE(load("SMDR Tab"));
    Vreme_od_PC = "1";
    const QString a = burst_drill::recordText(1), b = burst_drill::recordText(2), c = burst_drill::recordText(3),
                  d = burst_drill::recordText(4), e = burst_drill::recordText(5);
    const QDateTime t0(QDate(2026, 3, 13), QTime(23, 58, 50));
    auto at = [&](int seconds) {
        platform::SetClock(t0.addSecs(seconds));
        return t0.addSecs(seconds);
    };
    for (const End how : {End::Stop, End::Kill}) {
        for (const bool secondWaits : {true, false}) {
            SCOPED_TRACE(std::string(nameOf(how)) + (secondWaits ? ", the next start waits too" : ""));
            at(0);
            fresh();
            const qint64 before = last();
            start(true, true); // the database refuses
            std::vector<QDateTime> expected;
            expected.push_back(at(1));
            receive(a + b.left(20));
            at(5);
            receive(b.mid(20, 10));
            expected.push_back(at(61)); // b's line end, in the next minute
            expected.push_back(at(61));
            receive(b.mid(30) + c + d.left(7));
            at(100);
            end(how);
            at(150);
            start(true, secondWaits);
            expected.push_back(at(170));
            receive(d.mid(7));
            // Journalled, then killed before it was cut.
            expected.push_back(at(175));
            QByteArray got;
            ASSERT_TRUE(JournalRead(e.size(), [&](char *into, qint64) {
                std::memcpy(into, e.toLatin1().constData(), size_t(e.size()));
                return qint64(e.size());
            }, &got, false, platform::Now()));
            at(200);
            start(true, secondWaits);
            at(300);
            if (secondWaits) databaseAnswers();
            Obraboti_Redica();
            const std::vector<Row> made = rowsAfter(before);
            ASSERT_EQ(made.size(), expected.size());
            for (size_t i = 0; i < made.size(); ++i) {
                EXPECT_EQ(made[i].at("Dialed").toString(), burst_drill::dialedOf(int(i) + 1));
                EXPECT_EQ(made[i].at("Data").toDate().toString(Qt::ISODate), expected[i].date().toString(Qt::ISODate)) << "line " << i + 1;
                EXPECT_EQ(made[i].at("Vreme").toTime().toString(), expected[i].time().toString()) << "line " << i + 1;
            }
        }
    }
}

} // namespace
