#include "capture/record.h"

#include "capture/config.h"
#include "capture/debuglog.h"
#include "capture/fields.h"
#include "capture/globals.h"
#include "capture/notice.h"
#include "capture/profile.h"
#include "capture/queue.h"
#include "capture/state.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/format.h"
#include "platform/forms.h"
#include "platform/paths.h"
#include "shared/databases.h"
#include "shared/scramble.h"
#include "shared/tariffs.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QThread>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace sentrel {

namespace {

// A batch of queued lines stored in one transaction ends after this many
// lines or this much time, whichever comes first; the window then gets
// its turn with no transaction open.
constexpr int kBatchLines = 400;
constexpr qint64 kBatchNanoseconds = 10'000'000;

// Counter increments of stored rows, applied once the rows are durable.
struct Increments {
    long charged = 0, notCharged = 0, total = 0;
    double chargedSeconds = 0, notChargedSeconds = 0;
    std::vector<double> seconds; // per stored row, for the rounded total
    bool empty() const { return total == 0; }
};

// A failure that is the database's, not the line's: the line waits in the
// queue and is tried again. Whatever else fails is the line's own fault.
bool LineFault(long number) {
    switch (number) {
    case platform::errInvalidCall:
    case platform::errOverflow:
    case platform::errTypeMismatch:
    case 9:    // subscript out of range
    case 11:   // division by zero
    case 94:   // invalid use of Null
    case dao::errFieldTooSmall:
    case dao::errDuplicateKey:
    case 3421: // data type conversion error
    case 3314: // a required field left empty
    case 3317: // a validation rule
        return true;
    default:
        return false;
    }
}

// Raised when storing must stop and the line wait: carries the error.
struct Transient {
    platform::RuntimeError error;
};

QString label(const char *name) { return QString::fromLatin1(name).rightJustified(15) + " : "; }

// The first n characters, then spaces removed at both ends (spaces only).
QString cutTrim(const QString &s, int n) {
    QString r = s.left(n);
    int b = 0, e = r.size();
    while (b < e && r[b] == ' ') ++b;
    while (e > b && r[e - 1] == ' ') --e;
    return r.mid(b, e - b);
}

QString trimRight(QString s) {
    while (!s.isEmpty() && s.back() == ' ') s.chop(1);
    return s;
}

QString trimSpaces(const QString &s) { return cutTrim(s, s.size()); }

// A yes/no cell of the call-type table; Null counts as yes, so that nothing
// is dropped or left unpriced on a guess.
bool yes(const QVariant &v) { return !v.isValid() || v.isNull() || v.toBool(); }

QString asText(const QVariant &v) {
    if (!v.isValid() || v.isNull()) return QString();
    switch (v.typeId()) {
    case QMetaType::QDate: return platform::FormatShortDate(v.toDate());
    case QMetaType::QTime: return platform::FormatLongTime(v.toTime());
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double: return platform::CStr(v.toDouble());
    default:
        if (v.metaType() == QMetaType::fromType<platform::Currency>()) return platform::Format(v, QString());
        return v.toString();
    }
}

void inputDump(const QString &line, const FieldSet &p) {
    const QStringList lines = {
        QStringLiteral("- Input from PBX -"), label("Raw PBX Input") + line, label("Time type") + Vreme_od_PC,
        label("Date") + p.A, label("Time") + p.B, label("Source") + p.C, label("Destination") + p.D,
        label("Type of call") + p.H, label("Dialed") + p.E, label("Duration") + p.F, label("Ring time") + p.J,
        label("Accounting Code") + p.G, label("PBX Price") + p.I,
    };
    WriteText(lines.join("\r\n") + "\r\n\r\n");
}

void storedDump(dao::Recordset &rs) {
    auto v = [&](const char *f) { return asText(rs.Value(QString::fromLatin1(f))); };
    const QStringList lines = {
        QStringLiteral("- Stored Database Record Information: -"), label("Date") + v("Data"), label("Time") + v("Vreme"),
        label("Source") + v("Izvor"), label("Destination") + v("Destinacija"), label("Type of call") + v("Tip"),
        label("Charge") + v("Charge"), label("Dialed") + v("Dialed"), label("Duration") + v("Traenje"),
        label("Duration String") + v("Traenje_String"), label("Ring time") + v("Traenje_na_Zvonenje"),
        label("Accounting Code") + v("Kod"), label("Price") + v("Cena"), label("Call Index") + v("Indeks"),
        label("PBX Type") + v("Centrala"),
    };
    WriteText(lines.join("\r\n") + "\r\n\r\n");
}

void filterNotice(const QString &notice) {
    WriteText("- Stored Database Record Information: -\r\n" + notice + "\r\n\r\n\r\n");
}


// Control characters (below 32, and 127) never reach a stored text.
QString printable(QString s) {
    s.removeIf([](QChar c) { return c.unicode() < 32 || c.unicode() == 127; });
    return s;
}

void reportStep(const platform::RuntimeError &e) {
    Report(NoticeFieldFailed, QStringLiteral("Vnesi_nov_Zapis"), e);
}

// Everything but the storing: the fields and the decisions about the line.
struct Decision {
    FieldSet p;
    bool charged = true;
    QString name;
    QString typeCode;
    QDate date;    // of field A
    QString time;  // the time-of-day text of field B
};

// The first part of a record's road, before the database: the line is cut
// into its fields by the profile and its date and time are checked against
// the masks (with `tell`, the fields that could not be cut are reported
// and the input is written to the debug log). False when date or time does
// not fit; raises when the line was cut off before its line end, or when
// its date or time fits the masks but names no day or time of day (the
// line's own fault: it is rejected, not dropped).
bool readLine(const QString &line, Decision &o, bool tell) {
    // Control text before the record's first character (a form feed) is
    // no part of it.
    o.p = CutFields(WithoutLeadingControl(line));
    if (tell)
        for (const FieldError &g : o.p.Errors) reportStep(platform::RuntimeError(g.Broj, platform::ErrorText(g.Broj)));
    const bool dateOk = CheckDate(o.p.A, Date_Format);
    const bool timeOk = CheckTime(o.p.B, Time_Format);
    if (tell && DebugEnabled()) inputDump(line, o.p);
    // A line without its line end was cut off (the device went away in its
    // middle, or a flood without line ends): no call is made of what is
    // left of its record; it is kept in REJECTED.TXT.
    if (!line.endsWith(QChar('\n')) && !line.endsWith(QChar('\r')))
        platform::Raise(platform::errInvalidCall, QStringLiteral("The line was cut off before its end."));
    if (!dateOk || !timeOk) return false;
    o.date = DateFromField(o.p.A, Date_Format);
    o.time = FieldTime(o.p.B, Time_Format);
    return true;
}

// The line read (readLine), then its call type looked up, and the filters
// decide whether it is stored: a type not logged, a charged number shorter
// than the minimum, and the settings that ignore charged or not-charged
// calls drop it. False when the line is dropped.
bool decide(const QString &line, Decision &o) {
    if (!readLine(line, o, true)) return false;

    bool exact = false;
    const short row = Najdi_Tip_na_Razgovor(Niza_Tipovi, o.p.H, exact);
    bool stored = true;
    if (row >= 1 && row <= short(Niza_Tipovi.size())) {
        const Tip_na_Razgovor &t = Niza_Tipovi[row - 1];
        o.charged = yes(t.Charge);
        stored = yes(t.Log);
        o.name = t.Ime.toString();
        o.typeCode = t.Kod.toString();
    }
    const bool debug = DebugEnabled();
    if (!stored) {
        if (debug) filterNotice("* Record not logged because software is set not to log this type of call: <" + o.name + ">*");
        return false;
    }
    if (o.charged && trimSpaces(o.p.E).size() < Minimalna_Dolzina) {
        if (debug)
            filterNotice("* Record not logged because software is set not to log calls with number shorter than " +
                         QString::number(Minimalna_Dolzina) + " digits *");
        return false;
    }
    if (!o.charged && Ignoriraj_Nenaplatlivi) {
        if (debug) filterNotice(QStringLiteral("* Record not logged because software is set not to log NOT CHARGED calls *"));
        return false;
    }
    if (o.charged && Ignoriraj_Naplatlivi) {
        if (debug) filterNotice(QStringLiteral("* Record not logged because software is set not to log CHARGED calls *"));
        return false;
    }
    return true;
}

QString dialed(const Decision &o) {
    QString e = o.p.E;
    if (!o.charged && o.p.H == o.p.E) {
        const int p = e.indexOf(o.typeCode); // 0-based; the old 1-based position is p + 1
        const int n = e.size() - (p + 1 + o.typeCode.size());
        if (n <= 0) return QString();
        e = e.right(n);
    }
    return trimRight(printable(e.left(32)));
}

// A price to store: a finite number that is not negative.
double price(double value) {
    if (!std::isfinite(value) || std::fabs(value) > DBL_MAX) platform::Raise(platform::errOverflow);
    if (value < 0) platform::Raise(platform::errInvalidCall, QStringLiteral("A negative price cannot be stored."));
    return value;
}

// A price the exchange reports, rounded to single precision as it has always
// been: a value beyond single precision does not fit.
double single(double value) {
    if (std::isfinite(value) && std::fabs(value) > double(FLT_MAX)) platform::Raise(platform::errOverflow);
    return price(double(float(value)));
}

// The seconds of the ring time and the duration, and the price the
// exchange reports, as the row takes them.
long ringSeconds(const Decision &o) { return SecondsFromField(o.p.J, Ring_Time_Format); }
long durationSeconds(const Decision &o) { return SecondsFromField(o.p.F, Duration_Format); }
double exchangePrice(const Decision &o) {
    return Cena_od_Centrala_vo_Impulsi ? single(platform::Val(o.p.I) * kvshared::PricePerPulse()) : single(platform::CDbl(o.p.I));
}

// Pricing failed and has been told.
struct NoPrice {};

// The pulses of a charged call as the stored row has them; pricing errors
// reach the debug log and a notice, never a box, and leave no price.
double pulses(dao::Recordset &rs) {
    if (rs.Value(QStringLiteral("Traenje")).isNull()) platform::Raise(94); // no duration, no price
    const kvshared::PriceResult r = kvshared::PulsesOfCall(rs.Value(QStringLiteral("Dialed")), rs.Value(QStringLiteral("Traenje")),
                                                           rs.Value(QStringLiteral("Vreme")), rs.Value(QStringLiteral("Data")));
    for (long number : r.errors) Zapisi_Greska(QStringLiteral("Presmetaj"), number, platform::ErrorText(number));
    if (r.failed) {
        long shown = 0;
        for (long number : r.errors)
            if (number != 94) shown = number;
        Report(NoticeNotPriced, QStringLiteral("Presmetaj"), platform::RuntimeError(shown, platform::ErrorText(shown)));
        throw NoPrice{};
    }
    return r.pulses;
}

// The second part, on the rows of the call table opened for the batch:
// one new row is filled column by column (date and time from the line or
// the PC's clock, source, destination, ring time, duration, type, charge,
// dialled number, the price from the exchange or the tariffs, access code
// and exchange), written to the debug log and saved. A failing column is
// reported and left empty, as is a price that cannot be worked out; a
// failure of the database itself, or of the saving, goes to the caller.
double storeRow(dao::Recordset &rs, const Decision &o, const QDateTime &received) {
    rs.AddNew();
    platform::ResumeNext on([](const platform::RuntimeError &e) {
        if (!LineFault(e.Number)) throw Transient{e};
        reportStep(e);
    });
    const bool fromPC = Vreme_od_PC == QLatin1String("1");
    on([&] { rs.Fields("Data") = fromPC ? QVariant(received.date()) : QVariant(o.date); });
    on([&] { rs.Fields("Vreme") = fromPC ? QVariant(received.time()) : QVariant(o.time); });
    on([&] { rs.Fields("Izvor") = cutTrim(printable(cutTrim(o.p.C, 8)), 8); });
    on([&] { rs.Fields("Destinacija") = cutTrim(printable(cutTrim(o.p.D, 8)), 8); });
    on([&] { rs.Fields("Traenje_na_Zvonenje") = qlonglong(ringSeconds(o)); });
    long duration = -1;
    on([&] {
        duration = durationSeconds(o);
        rs.Fields("Traenje") = qlonglong(duration);
    });
    on([&] {
        if (duration < 0) platform::Raise(94);
        rs.Fields("Traenje_String") = Format_Traenje(duration).left(9);
    });
    on([&] { rs.Fields("Tip") = printable(o.name.left(25)); });
    on([&] { rs.Fields("Charge") = o.charged; });
    on([&] { rs.Fields("Dialed") = dialed(o); });
    on([&] {
        const bool needsTariffs = Cena_od_Centrala ? Cena_od_Centrala_vo_Impulsi : o.charged;
        if (needsTariffs && TariffsUnavailable) return; // no price now; re-pricing fills it
        try {
            if (Cena_od_Centrala) {
                rs.Fields("Cena") = exchangePrice(o);
            } else if (!o.charged) {
                rs.Fields("Cena") = 0.0;
            } else {
                const double n = pulses(rs);
                rs.Fields("Cena") = price(n * kvshared::PricePerPulse());
            }
        } catch (const NoPrice &) {
            // Pricing failed and has been told: the call has no price.
        }
    });
    on([&] { rs.Fields("Kod") = cutTrim(printable(cutTrim(o.p.G, 15)), 15); });
    on([&] { rs.Fields("Centrala") = printable(Tip_Centrala); });
    if (DebugEnabled()) on([&] { storedDump(rs); });
    try {
        rs.Update();
    } catch (...) {
        try {
            rs.CancelUpdate();
        } catch (const platform::RuntimeError &) {
        }
        throw;
    }
    return duration < 0 ? 0.0 : double(duration);
}

void count(Increments &d, bool charged, double secs) {
    if (charged) {
        ++d.charged;
        d.chargedSeconds += secs;
    } else {
        ++d.notCharged;
        d.notChargedSeconds += secs;
    }
    ++d.total;
    d.seconds.push_back(secs);
}

// The last part, once the batch's rows are committed: the counters of
// charged and not-charged calls and their durations advance, and the main
// window's labels and the icon's tip show them.
void apply(Increments &d) {
    if (d.empty()) return;
    Broj_Naplatlivi += d.charged;
    Traenje_Naplatlivi += d.chargedSeconds;
    Broj_Nenaplatlivi += d.notCharged;
    Traenje_Nenaplatlivi += d.notChargedSeconds;
    Vkupno_Razgovori += d.total;
    for (double s : d.seconds) Vkupno_Traenje = long(platform::RoundHalfEvenLL(double(Vkupno_Traenje) + s));
    d = Increments();
    if (state().RefreshStatusHook) state().RefreshStatusHook();
    if (state().SetTypeHook) state().SetTypeHook(TipText());
}

// A line that cannot be stored for a fault of its own is kept in
// REJECTED.TXT: when, the error number, its description and the line as
// received, one entry a line. When even that file cannot take it, the line
// stays in the queue.
void reject(const QueuedRecord &z, const platform::RuntimeError &e) {
    const QString path = platform::JoinPath(platform::AppPath(), QStringLiteral("REJECTED.TXT"));
    QString description = e.Description;
    description.replace(QChar('\t'), QChar(' ')).replace(QChar('\n'), QChar(' ')).replace(QChar('\r'), QChar(' '));
    const QByteArray entry = z.receivedAt.toString(Qt::ISODate).toUtf8() + '\t' + QByteArray::number(qlonglong(e.Number)) + '\t' +
                             description.toUtf8() + '\t' + EscapeLine(z.lineText).toUtf8() + '\n';
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    if (ok) {
        ok = ::write(fd, entry.constData(), size_t(entry.size())) == entry.size() && ::fdatasync(fd) == 0;
        ::close(fd);
    }
    if (!ok)
        throw Transient{platform::RuntimeError(platform::errDiskFull, QString::fromLocal8Bit(std::strerror(errno)))};
    Report(NoticeRejected, QStringLiteral("Vnesi_nov_Zapis"), e);
}

enum class Outcome { Stored, Dropped, Rejected };

// One queued line on the rows of Razgovori, in a transaction.
Outcome handle(dao::Recordset &rs, const QueuedRecord &z, Increments &d) {
    Decision o;
    try {
        if (!decide(z.lineText, o)) return Outcome::Dropped;
    } catch (const platform::RuntimeError &e) {
        reject(z, e);
        return Outcome::Rejected;
    }
    try {
        const double secs = storeRow(rs, o, z.receivedAt);
        count(d, o.charged, secs);
        return Outcome::Stored;
    } catch (const platform::RuntimeError &e) {
        if (!LineFault(e.Number)) throw Transient{e};
        reject(z, e);
        return Outcome::Rejected;
    }
}

// The lock error of a statement that names no table names the table the
// service writes.
platform::RuntimeError named(const platform::RuntimeError &e) {
    if (e.Number == dao::errTableLocked) return dao::TableLockedError(QStringLiteral("Razgovori"));
    return e;
}


// Opens the call database for storing, without the opener's boxes: a
// missing or locked file is tried again at a later tick. A damaged one goes
// the repair's way. The queue's table is made when the file lacks it.
dao::Database openForStoring() {
    const QString connect = CallsConnect();
    dao::Database db;
    try {
        db = dao::OpenDatabase(Pateka_Baza_na_Razgovori, false, false, connect);
    } catch (const platform::RuntimeError &e) {
        if (e.Number != dao::errUnrecognizedFormat) throw Transient{named(e)};
        Zapisi_Greska(QStringLiteral("Otvori_Baza_na_Razgovori"), e.Number, e.Description);
        try {
            db = kvshared::RepairCallDatabase(Pateka_Baza_na_Razgovori, connect, Broj_Popravki);
        } catch (const platform::RuntimeError &r) {
            throw Transient{r}; // a repair refused (the file in use) is tried again later
        }
        if (!db.isValid()) throw Transient{platform::RuntimeError(91, platform::ErrorText(91))};
    }
    if (!state().prepared.contains(Pateka_Baza_na_Razgovori)) {
        try {
            if (!db.TableNames().contains(QStringLiteral("Redica_na_Zapisi"), Qt::CaseInsensitive)) {
                db.Execute(QStringLiteral("CREATE TABLE Redica_na_Zapisi (Posleden INTEGER NOT NULL DEFAULT 0)"));
                Zapisi_Info(QStringLiteral("Obraboti_Redica"), QStringLiteral("The queue table was made in the call database."));
            }
            dao::Recordset m = db.OpenRecordset(QStringLiteral("select count(*) as n from Redica_na_Zapisi"), dao::dbOpenSnapshot);
            const bool empty = m.Value(QStringLiteral("n")).toLongLong() == 0;
            m.Close();
            if (empty) db.Execute(QStringLiteral("insert into Redica_na_Zapisi (Posleden) values (0)"));
            // Prices stored before money columns were rounded are rounded
            // once, as every new one is.
            dao::RoundCurrencyColumns(db);
            kvshared::UseJetTextOrder(db);
        } catch (const platform::RuntimeError &e) {
            throw Transient{named(e)};
        }
        state().prepared.insert(Pateka_Baza_na_Razgovori);
    }
    return db;
}

// The number of the last line the database has stored. One out of the
// range the service gives out (an older build's wrap-around left it) is
// told once; the queue compares its lines with it in the order their
// numbers were given (RemoveUntil), and the batch that stores them puts a
// number in range back.
qint64 lastStored(dao::Database &db) {
    dao::Recordset m = db.OpenRecordset(QStringLiteral("select max(Posleden) as n from Redica_na_Zapisi"), dao::dbOpenSnapshot);
    const qint64 n = m.Value(QStringLiteral("n")).toLongLong();
    m.Close();
    if (!SaneNumber(n) && !state().numberOutOfRangeTold) {
        state().numberOutOfRangeTold = true;
        Report(NoticeService, QStringLiteral("Obraboti_Redica"),
               platform::RuntimeError(platform::errInvalidCall,
                                      "The last stored line number of the call database is out of range: " + QString::number(n) +
                                          "; the queue's lines are compared with it in the order they were numbered."));
    }
    return n;
}

// Stores one batch of lines in one transaction with the number of its last
// line: `available` lines, the i-th given by line(i), then told to stored()
// with the last number once the transaction is committed. Raises Transient
// when the database refused.
void storeBatch(dao::Database &db, size_t available, const std::function<QueuedRecord(size_t)> &line,
                const std::function<void(qint64)> &stored) {
    try {
        db.BeginTrans();
    } catch (const platform::RuntimeError &e) {
        throw Transient{named(e)};
    }
    Increments d;
    qint64 last = 0;
    try {
        QElapsedTimer clock;
        clock.start();
        // The rows of the call table are opened once for the batch, before
        // its first line, and closed after its last.
        dao::Recordset rs = db.OpenRecordset(QStringLiteral("select * from Razgovori"));
        for (size_t i = 0; i < available && int(i) < kBatchLines; ++i) {
            const QueuedRecord z = line(i);
            handle(rs, z, d);
            last = z.broj;
            if (clock.nsecsElapsed() > kBatchNanoseconds) break;
        }
        rs.Close();
        db.Execute(QStringLiteral("update Redica_na_Zapisi set Posleden = %1").arg(last));
        db.CommitTrans();
    } catch (...) {
        try {
            db.Rollback();
        } catch (const platform::RuntimeError &) {
        }
        try {
            throw;
        } catch (const Transient &) {
            throw;
        } catch (const platform::RuntimeError &e) {
            throw Transient{named(e)};
        }
    }
    stored(last);
    apply(d);
}

// Opens the database for storing and drops from the queue what it has
// stored already (stored before a stop, not yet out of the file).
dao::Database openChecked() {
    if (state().startWaitsForDatabase)
        throw Transient{platform::RuntimeError(dao::errTableLocked, QStringLiteral("The call database was not read at the start yet."))};
    dao::Database db = openForStoring();
    try {
        // What the database stored leaves the queue first, so that only
        // lines never stored are numbered anew.
        const qint64 stored = lastStored(db);
        RemoveUntil(stored);
        CheckNumbering(stored);
    } catch (const platform::RuntimeError &e) {
        throw Transient{named(e)};
    }
    return db;
}

// state().waiting: the database refused the last time (locked, missing,
// full, read-only): new lines wait in the queue until the timer tries again.

void waitFor(const platform::RuntimeError &e) {
    if (!state().waiting) Zapisi_Info(QStringLiteral("Obraboti_Redica"), QStringLiteral("Calls wait in the queue."));
    state().waiting = true;
    // Named after a full disk, the graver news, when one holds lines back too.
    Report(NoticeQueued, QStringLiteral("Vnesi_nov_Zapis"), e);
}

// Whether lines of the queue file wait to be stored. Only lines in the file
// are stored in the service's run: the file's numbering then always reaches
// the database's. Nothing is stored before the start has read the profile
// that cuts it (a stop then leaves the lines in the file).
bool storable() { return !QueuedRecords().empty() && !state().startWaitsForDatabase; }

// Stores the queue batch by batch until nothing storable is left or the
// deadline passes, yielding between batches when asked (never inside one).
// Raises Transient when the database refuses.
void storeQueue(bool yield, const QDeadlineTimer &deadline) {
    dao::Database db = openChecked();
    while (storable() && !deadline.hasExpired()) {
        storeBatch(db, QueuedRecords().size(), [](size_t i) { return QueuedRecords()[i]; }, RemoveUntil);
        // The window gets its turn between batches, with no transaction open.
        if (yield && storable()) platform::DoEvents();
    }
    db.Close();
}

// Sets storing's flag and the busy timeout for a while.
struct Storing {
    bool draining;
    dao::BusyTimeoutFor busyTimeout;
    explicit Storing(int timeout) : draining(state().draining), busyTimeout(timeout) { state().draining = true; }
    ~Storing() { state().draining = draining; }
};

void drain() {
    if (state().draining || !storable()) return;
    // A retry after a refusal only looks whether the database takes lines
    // again: it waits on a lock briefly, so the window keeps reading.
    Storing storing(state().waiting ? std::min(dao::BusyTimeout(), kQuickLookMs) : dao::BusyTimeout());
    try {
        storeQueue(true, state().stopDeadline);
    } catch (const Transient &t) {
        waitFor(t.error);
        return;
    }
    if (state().waiting) {
        state().waiting = false;
        Zapisi_Info(QStringLiteral("Obraboti_Redica"), QStringLiteral("The queue is stored."));
        Notify(NoticeQueueStored);
    }
}


} // namespace

void Vnesi_nov_Zapis(const QString &lineText) {
    TakeLines({{lineText, platform::Now()}}, nullptr, {});
    StoreQueued();
}

bool MakesExactRow(const QString &lineText) {
    Decision o;
    try {
        if (!readLine(lineText, o, false) || !o.p.Errors.empty()) return false;
        ringSeconds(o);
        durationSeconds(o);
        // A price in pulses is read from any text (its leading number); one
        // in money must be a number.
        if (Cena_od_Centrala && !Cena_od_Centrala_vo_Impulsi) exchangePrice(o);
    } catch (const platform::RuntimeError &) {
        return false;
    }
    return true;
}

namespace {

// The full-disk notice; it gives way once what was held is stored.
void tellHeld(const QString &procedure, const QString &error) {
    state().heldTold = true;
    Report(NoticeHeld, procedure, platform::RuntimeError(platform::errDiskFull, error));
}

} // namespace

void TellPortRead(bool taken, int err) {
    if (taken) {
        if (std::exchange(state().deviceKeepsTold, false)) Withdraw(NoticeDeviceKeeps);
        return;
    }
    if (state().deviceKeepsTold || !AllDurable()) return;
    state().deviceKeepsTold = true;
    const bool noRoom = err == ENOSPC || err == EDQUOT || err == EFBIG;
    Report(NoticeDeviceKeeps, QStringLiteral("Primi_Podatoci"),
           platform::RuntimeError(noRoom ? platform::errDiskFull : platform::errDeviceIO,
                                  "QUEUE.TXT cannot take what waits in the serial device: " +
                                      QString::fromLocal8Bit(std::strerror(err != 0 ? err : EIO))));
}

bool TakeLines(const std::vector<std::pair<QString, QDateTime>> &linii, const QString *tail, const TextMarks &marks) {
    QString error;
    if (AddToQueue(linii, tail, &error, &marks)) return true;
    // Told when the file refused; what follows joins memory quietly.
    if (!error.isEmpty()) tellHeld(QStringLiteral("Vnesi_nov_Zapis"), error);
    return false;
}

bool KeepRejected(const QString &text, const QDateTime &received, const QString &why) {
    try {
        reject({0, received, text}, platform::RuntimeError(platform::errInvalidCall, why));
        return true;
    } catch (const Transient &t) {
        Zapisi_Greska(QStringLiteral("KeepRejected"), t.error.Number, t.error.Description);
        return false;
    }
}

void RejectCutHead() {
    const QString head = CutHead();
    if (head.isEmpty()) return;
    // Its rest, if it comes, comes before the first record and is kept
    // beside it (see Obraboti_Bafer).
    const QDateTime received = CutHeadTime().isValid() ? CutHeadTime() : platform::Now();
    if (!KeepRejected(head, received, QStringLiteral("The line was cut off before its end.")))
        Zapisi_Info(QStringLiteral("Main"), "The head of a line cut off before the start is lost: " + EscapeLine(head));
    DropCutHead();
}

void StoreQueued() {
    // While the database refuses, new lines only join the queue; the timer
    // tries again.
    if (!state().waiting) drain();
}

void Obraboti_Redica() {
    // Lines the queue file could not take are written first.
    if (!AllDurable()) {
        QString error;
        if (!AddToQueue({}, nullptr, &error)) tellHeld(QStringLiteral("Obraboti_Redica"), error);
    }
    drain();
    if (QueueEmpty()) TidyQueue();
    // What memory held is in the file: the full disk's part of the notice is
    // over, and once the queue is stored too, the news says so.
    if (state().heldTold && AllDurable()) {
        Withdraw(NoticeHeld);
        if (QueueEmpty()) {
            state().heldTold = false;
            Notify(NoticeQueueStored);
        }
    }
}

bool QueueWaiting() { return state().waiting; }

void CheckNumberingAtStart() {
    // Quietly: a database that cannot be reached now is asked again before
    // the first line is stored, and the lines numbered meanwhile are
    // numbered anew then if they must be.
    try {
        openChecked().Close();
    } catch (const Transient &t) {
        Zapisi_Greska(QStringLiteral("Main"), t.error.Number, t.error.Description);
    } catch (const platform::RuntimeError &e) {
        Zapisi_Greska(QStringLiteral("Main"), e.Number, e.Description);
    }
}

namespace {

// Why lines could not be stored: the queue file's refusal and the
// database's last.
struct Refusals {
    QString file;
    platform::RuntimeError database{0, QString()};
    bool told = false;
    QString text() const {
        QStringList reasons;
        if (!file.isEmpty()) reasons << "QUEUE.TXT: " + file;
        if (database.Number != 0) reasons << "the call database: " + database.Description;
        return reasons.join(QStringLiteral("; "));
    }
};

// What memory holds goes to the queue file or, when the file cannot take
// it, straight into the database, in order: after every line of the file
// is stored, numbered on from them, so that each is stored once. The
// file's lines are stored meanwhile. Both are tried again until done or
// the deadline, without yielding. Returns whether nothing is held.
bool storeHeld(const QDeadlineTimer &deadline, Refusals &r, bool fileLinesToo) {
    bool straight = false; // held lines were stored straight into the database
    for (;;) {
        if (!AllDurable()) {
            QString error;
            if (!AddToQueue({}, nullptr, &error)) {
                r.file = error.isEmpty() ? state().queue.holdError : error;
                if (!r.told) tellHeld(QStringLiteral("StopService"), r.file);
                r.told = true;
            }
        }
        Storing storing(int(std::clamp<qint64>(deadline.remainingTime(), 1, dao::BusyTimeout())));
        try {
            if (storable() && (fileLinesToo || HeldCount() > 0)) storeQueue(false, deadline);
            if (!storable() && HeldCount() > 0 && !deadline.hasExpired()) {
                dao::Database db = openChecked();
                // Stored straight only with their numbers safe; else they
                // are handed on.
                QString notReady;
                if (!ReadyToStoreHeld(&notReady)) {
                    r.file = notReady;
                    break;
                }
                int step = 1;
                while (HeldCount() > 0 && !deadline.hasExpired()) {
                    storeBatch(db, HeldCount(), HeldRecord, [&](qint64 last) {
                        RemoveHeldUntil(last);
                        straight = true;
                    });
                    HeldStep(++step); // a batch stored
                }
                db.Close();
            }
        } catch (const Transient &t) {
            r.database = t.error;
        }
        const bool held = HeldCount() > 0 || (!AllDurable() && !straight);
        if ((!held && !(fileLinesToo && storable())) || deadline.hasExpired()) break;
        QThread::msleep(ulong(std::clamp<qint64>(deadline.remainingTime(), 0, 50)));
    }
    if (straight) {
        // Every line of the file was stored before these: the file keeps
        // only its numbering and the unfinished line.
        QString error;
        if (!ResetQueueFile(&error)) r.file = error;
    }
    return HeldCount() == 0;
}

} // namespace

bool StoreHeld(const QDeadlineTimer &deadline, QString *why) {
    Refusals r;
    const bool stored = storeHeld(deadline, r, false);
    if (why) *why = r.text();
    return stored;
}

bool StoreBeforeEnd(const QDeadlineTimer &deadline, QString *why) {
    // No yield: nothing else runs until the end. A drain that yielded
    // between its batches (no transaction open) is overtaken; it never
    // resumes.
    Refusals r;
    storeHeld(deadline, r, true);
    // A stop whose storing ran out of time tells when it gave up: the end
    // keeps its own time.
    if (state().stopClock.isValid() && deadline.hasExpired())
        Zapisi_Info(QStringLiteral("StopService"),
                    "Reading and storing ended " + QString::number(state().stopClock.elapsed()) + " ms after the stop began.");
    const platform::RuntimeError refusal = r.database;
    if (!QueueEmpty()) {
        Zapisi_Info(QStringLiteral("StopService"),
                    QString::number(QueuedRecords().size() + HeldCount()) + " received lines were not stored before the end. " +
                        refusal.Description);
    }
    // The file keeps only what waits: the unfinished line, and lines the
    // database did not take in time.
    try {
        CompactQueue();
    } catch (const platform::RuntimeError &e) {
        Report(NoticeService, QStringLiteral("StopService"), e);
    }
    // Lines neither took are handed on by the caller: the file must not
    // hold their bytes too.
    if (HeldCount() > 0 || !AllDurable()) DropUnsyncedEntries();
    if (why) *why = r.text();
    return QueueEmpty();
}


QString TipText() {
    // Read once per language: the tip changes with every stored call.
    QStringList t = state().tipTexts.value(Tekoven_Jazik);
    if (t.isEmpty()) {
        t = {Citaj_Poraka(52), Citaj_Poraka(53), Citaj_Poraka(54)};
        if (!t.contains(QString())) state().tipTexts.insert(Tekoven_Jazik, t);
    }
    const QString tip = "Orvel Kolvex Sentrel" + QString(QChar(10)) + "<" + QString::number(Broj_Naplatlivi) + " " + t[0] +
                        ", " + QString::number(Broj_Nenaplatlivi) + " " + t[1] + " " + t[2] + ">";
    return tip.left(63);
}

} // namespace sentrel
