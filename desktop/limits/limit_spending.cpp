#include "desktop/limits/limit_spending.h"

#include "desktop/limits/limit_period.h"
#include "platform/clock.h"
#include "platform/format.h"
#include "shared/catalogue.h"

#include <QHash>
#include <vector>

namespace kolvex::limits {

namespace {

// A limit as the check reads it.
struct LimitRow {
    QVariant sifra;
    long kind = 0;
    QString source;
    int periodKind = 0;
    QDateTime period;
};

// The database's progress handler for one call, removed however it ends
// (the connection goes back to the pool after the window).
class InterruptWhile {
public:
    InterruptWhile(dao::Database &db, const std::function<bool()> &interrupted) : db_(db) {
        if (!interrupted) return;
        db_.SetProgressHandler([this, interrupted] { return asked_ = asked_ || interrupted(); });
        set_ = true;
    }
    ~InterruptWhile() {
        if (set_) db_.SetProgressHandler({});
    }
    bool asked() const { return asked_; }

private:
    dao::Database &db_;
    bool set_ = false, asked_ = false;
};

// The sums read many rows of the calls at random: through a mapping of the
// file they are read without a system call each (the pages are the
// system's file cache, not the program's memory). Back to reads after, as
// the connection goes back to the others.
constexpr qint64 kMappedBytes = qint64(1) << 30;
class Mapped {
public:
    explicit Mapped(dao::Database &db) : db_(db) { set(kMappedBytes); }
    ~Mapped() { set(0); }

private:
    void set(qint64 bytes) {
        try {
            db_.Execute(QStringLiteral("PRAGMA mmap_size = %1").arg(bytes));
        } catch (const platform::RuntimeError &) {
            // Read as before.
        }
    }
    dao::Database &db_;
};

LimitRow readLimit(const dao::Recordset &rs) {
    LimitRow l;
    l.sifra = rs.Value(QStringLiteral("Sifra"));
    l.kind = rs.Value(QStringLiteral("Tip_na_izvor")).toLongLong();
    l.source = rs.Value(QStringLiteral("Izvor")).toString();
    l.periodKind = rs.Value(QStringLiteral("Tip_na_period")).toInt();
    l.period = rs.Value(QStringLiteral("Period")).toDateTime();
    return l;
}

// What a sum is made for: the source kind, the source and the period.
bool sameDefinition(const LimitRow &a, const LimitRow &b) {
    return a.kind == b.kind && a.source.isNull() == b.source.isNull() && a.source == b.source &&
           a.periodKind == b.periodKind && a.period == b.period;
}

// How often a limit whose definition changed under its sum is summed again
// for the new one before it is passed over.
constexpr int kSumsOfOneLimit = 3;

QString jetDate(const QDate &d) { return QStringLiteral("#%1/%2/%3#").arg(d.month()).arg(d.day()).arg(d.year()); }

} // namespace

QString SpendingQuery(const QString &fieldText, const QDateTime &start) {
    // At or after the start: a later day, or the start's day from its time
    // on. Written as a range of Data first, so that an index serves it.
    const QString d = jetDate(start.date());
    const QTime t = start.time();
    return QStringLiteral("SELECT SumCurrency(Razgovori.Cena) AS Suma FROM Razgovori WHERE [%1] = ? AND Razgovori.Data >= %2 "
                          "AND (Razgovori.Data > %2 OR Razgovori.Vreme >= #%3:%4:%5#)")
        .arg(fieldText, d)
        .arg(t.hour())
        .arg(t.minute())
        .arg(t.second());
}

platform::Currency Spending(dao::Database &db, const QString &fieldText, const QString &source, const QDateTime &start) {
    dao::Recordset rs = db.OpenRecordset(SpendingQuery(fieldText, start), {source}, dao::dbOpenSnapshot);
    const QVariant spent = rs.Value(QStringLiteral("Suma"));
    rs.Close();
    if (!spent.isValid() || spent.isNull()) return {};
    return platform::Currency::FromUnits(spent.toLongLong()); // ten-thousandths
}

QString PeriodDescription(int kind, const QDateTime &start) {
    return (kvshared::Citaj_Poraka(340 + kind) + ' ' + platform::FormatShortDate(start.date()) + ' ' +
            platform::FormatLongTime(start.time()))
        .left(60);
}

QString CheckTime(const QDateTime &moment) { return moment.toString(QStringLiteral("MM-dd-yyyy HH:mm:ss")); }

QString CheckTimeShown(const QString &stored) {
    // Date and time apart: a time the clock skips in a change to summer
    // time is still the time that was written.
    const QStringList parts = stored.split(u' ');
    if (parts.size() == 2) {
        const QTime time = QTime::fromString(parts[1], QStringLiteral("HH:mm:ss"));
        for (const QString &form : {QStringLiteral("MM-dd-yyyy"), QStringLiteral("yyyy-MM-dd")}) {
            const QDate date = QDate::fromString(parts[0], form);
            if (date.isValid() && time.isValid())
                return platform::FormatShortDate(date) + u' ' + platform::FormatLongTime(time);
        }
    }
    return stored;
}

QHash<long, QString> SourceColumns(dao::Database &db) {
    const QStringList columns = db.ColumnNames(QStringLiteral("Razgovori"));
    QHash<long, QString> out;
    dao::Recordset rs = db.OpenRecordset(QStringLiteral("select * from Limit_Tip_na_Izvor"), dao::dbOpenSnapshot);
    for (; !rs.Eof(); rs.MoveNext()) {
        const QString fieldText = rs.Value(QStringLiteral("Pole")).toString().trimmed();
        for (const QString &c : columns)
            if (!fieldText.isEmpty() && c.compare(fieldText, Qt::CaseInsensitive) == 0) {
                out.insert(rs.Value(QStringLiteral("Sifra")).toLongLong(), c);
                break;
            }
    }
    rs.Close();
    return out;
}

CheckOutcome CheckLimits(dao::Database &db, const CheckProgress &progress) {
    CheckOutcome out;
    const QHash<long, QString> kinds = SourceColumns(db);
    std::vector<LimitRow> limits;
    {
        dao::Recordset rs = db.OpenRecordset(QStringLiteral("select * from Limit"), dao::dbOpenSnapshot);
        for (; !rs.Eof(); rs.MoveNext()) limits.push_back(readLimit(rs));
        rs.Close();
    }
    out.limits = long(limits.size());
    if (limits.empty()) return out;
    if (progress.started) progress.started(out.limits);

    // Every limit is summed in one state of the calls, whatever other
    // programs write meanwhile: on a connection of its own that reads in
    // one transaction for the whole check, while the results are written
    // through db.
    dao::Database reader = db.Another();
    Mapped mapped(reader);
    const dao::ReadTransaction oneState(reader);
    dao::Command store = db.Prepare(QStringLiteral(
        "UPDATE Limit SET Tekovna_suma = ?, Komentar = ?, Posledna_proverka = ? WHERE Sifra = ?"));
    dao::Command note = db.Prepare(QStringLiteral("UPDATE Limit SET Komentar = ? WHERE Sifra = ?"));
    auto fail = [&](const platform::RuntimeError &e) {
        ++out.failed;
        if (!out.firstFailure) out.firstFailure = e;
    };
    // The limit as stored now, read inside the write's transaction;
    // nothing when it was deleted.
    auto stored = [&](const QVariant &sifra) -> std::optional<LimitRow> {
        dao::Recordset rs = db.OpenRecordset(QStringLiteral("select * from Limit where Sifra = ?"), {sifra}, dao::dbOpenSnapshot);
        std::optional<LimitRow> l;
        if (!rs.Eof()) l = readLimit(rs);
        rs.Close();
        return l;
    };
    enum class Written { Done, Gone, Changed };
    // Runs write in one transaction with the limit's definition as stored:
    // only when it is still the one read (l) is anything written. A changed
    // one is handed back in l.
    auto writeIfSame = [&](LimitRow &l, const std::function<void()> &write) {
        db.BeginTrans();
        try {
            const std::optional<LimitRow> now = stored(l.sifra);
            Written w = Written::Done;
            if (!now) w = Written::Gone;
            else if (!sameDefinition(*now, l)) w = Written::Changed;
            else write();
            if (w == Written::Done) db.CommitTrans();
            else db.Rollback();
            if (w == Written::Changed) l = *now;
            return w;
        } catch (...) {
            try {
                db.Rollback();
            } catch (const std::exception &) {
                // SQLite ended it already.
            }
            throw;
        }
    };
    for (const LimitRow &read : limits) {
        LimitRow l = read;
        try {
            for (int sums = 1;; ++sums) {
                const QDateTime now = platform::Now();
                const auto fieldText = kinds.constFind(l.kind);
                const std::optional<QDateTime> start = PeriodStart(l.periodKind, l.period, now);
                Written w;
                if (fieldText == kinds.constEnd() || !start) {
                    // Nothing to sum: the last spending and check time stay.
                    const QString why = kvshared::Citaj_Poraka(fieldText == kinds.constEnd() ? 357 : 356);
                    w = writeIfSame(l, [&] { note.Execute({why, l.sifra}); });
                    if (w == Written::Done) ++out.skipped;
                } else {
                    platform::Currency spent;
                    {
                        InterruptWhile guard(reader, progress.interrupted);
                        try {
                            spent = Spending(reader, *fieldText, l.source.isNull() ? QStringLiteral("") : l.source, *start);
                        } catch (const platform::RuntimeError &e) {
                            if (guard.asked() && e.Number == dao::errCanceled) {
                                out.cancelled = true;
                                return out;
                            }
                            throw;
                        }
                    }
                    // Written onto the limit it was summed for: a limit
                    // deleted meanwhile is passed over, one whose source or
                    // period changed is summed again.
                    w = writeIfSame(l, [&] {
                        store.Execute({QVariant::fromValue(spent), PeriodDescription(l.periodKind, *start), CheckTime(now), l.sifra});
                    });
                    if (w == Written::Done) ++out.checked;
                }
                if (w == Written::Gone) ++out.gone;
                if (w != Written::Changed) break;
                if (sums == kSumsOfOneLimit) {
                    // Changing faster than it is summed: its row stays as
                    // stored, and the check says so as it says a failure.
                    ++out.changed;
                    if (!out.firstFailure) out.firstFailure = dao::DataChangedError();
                    break;
                }
            }
        } catch (const platform::RuntimeError &e) {
            fail(e);
        }
        if (progress.next && !progress.next()) {
            out.cancelled = true;
            break;
        }
    }
    return out;
}

Mark MarkOf(const QString &amountShown, const QString &spendingShown) {
    auto value = [](QString text) {
        const platform::RegionalSettings &r = platform::Regional();
        text.remove(r.groupSymbol);
        text.replace(r.decimalSymbol, QLatin1Char('.'));
        return platform::Currency::FromText(text);
    };
    const auto amount = value(amountShown), spending = value(spendingShown);
    if (!amount || !spending) return Mark::None;
    if (*spending > *amount) return Mark::Exceeded;
    if (*spending == *amount) return Mark::Reached;
    return Mark::None;
}

} // namespace kolvex::limits
