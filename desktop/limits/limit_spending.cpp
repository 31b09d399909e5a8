#include "desktop/limits/limit_spending.h"

#include "desktop/limits/limit_period.h"
#include "platform/clock.h"
#include "platform/format.h"
#include "shared/catalogue.h"

#include <QHash>
#include <atomic>
#include <chrono>
#include <future>
#include <vector>

namespace kolvex::limits {

namespace {

// A limit as the check reads it.
struct LimitRow {
    QVariant sifra;
    long kind = 0;
    QString izvor;
    int periodKind = 0;
    QDateTime period;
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

QString jetDate(const QDate &d) { return QStringLiteral("#%1/%2/%3#").arg(d.month()).arg(d.day()).arg(d.year()); }

// How often the caller is asked while a sum runs aside.
constexpr std::chrono::milliseconds kAskEvery{5};

// Where the sums of a check run. Without an interruption, on the check's
// connection. With one, on a connection of their own (opened at the first
// sum, closed with this) in a thread of their own, while the caller's
// thread is asked every few milliseconds; its yes stops the sum there.
class Sums {
public:
    Sums(dao::Database &db, const std::function<bool()> &interrupted) : db_(db), interrupted_(interrupted) {
        if (!interrupted_) mapped_.emplace(db_);
    }
    ~Sums() {
        mapped_.reset();
        if (aside_.isValid()) {
            aside_.SetProgressHandler({});
            aside_.Close();
        }
    }
    Sums(const Sums &) = delete;
    Sums &operator=(const Sums &) = delete;

    // The spending; 3059 when the caller stopped it (then stopped() is true).
    platform::Currency Spending(const QString &pole, const QString &izvor, const QDateTime &start) {
        if (!interrupted_) return limits::Spending(db_, pole, izvor, start);
        if (!aside_.isValid()) {
            aside_ = db_.Another();
            aside_.SetProgressHandler([this] { return stop_.load(); });
            mapped_.emplace(aside_);
        }
        auto sum = std::async(std::launch::async, [this, pole, izvor, start] { return limits::Spending(aside_, pole, izvor, start); });
        try {
            do {
                if (!stop_ && interrupted_()) stop_ = true;
            } while (sum.wait_for(kAskEvery) != std::future_status::ready);
        } catch (...) {
            stop_ = true;
            sum.wait();
            throw;
        }
        if (!stop_) return sum.get();
        // Once stopped, a sum that ended anyway (or failed) is not used.
        try {
            sum.get();
        } catch (...) {
        }
        throw dao::Error(dao::errCanceled, QStringLiteral("Operation canceled by user."));
    }
    bool stopped() const { return stop_; }

private:
    dao::Database &db_;
    const std::function<bool()> &interrupted_;
    dao::Database aside_;
    std::optional<Mapped> mapped_;
    std::atomic<bool> stop_{false};
};

} // namespace

QString SpendingQuery(const QString &pole, const QDateTime &start) {
    // At or after the start: a later day, or the start's day from its time
    // on. Written as a range of Data first, so that an index serves it.
    const QString d = jetDate(start.date());
    const QTime t = start.time();
    return QStringLiteral("SELECT SumCurrency(Razgovori.Cena) AS Suma FROM Razgovori WHERE [%1] = ? AND Razgovori.Data >= %2 "
                          "AND (Razgovori.Data > %2 OR Razgovori.Vreme >= #%3:%4:%5#)")
        .arg(pole, d)
        .arg(t.hour())
        .arg(t.minute())
        .arg(t.second());
}

platform::Currency Spending(dao::Database &db, const QString &pole, const QString &izvor, const QDateTime &start) {
    dao::Recordset rs = db.OpenRecordset(SpendingQuery(pole, start), {izvor}, dao::dbOpenSnapshot);
    const QVariant suma = rs.Value(QStringLiteral("Suma"));
    rs.Close();
    if (!suma.isValid() || suma.isNull()) return {};
    return platform::Currency::FromUnits(suma.toLongLong()); // ten-thousandths
}

QString PeriodDescription(int kind, const QDateTime &start) {
    return (kvshared::Citaj_Poraka(340 + kind) + ' ' + platform::FormatShortDate(start.date()) + ' ' +
            platform::FormatLongTime(start.time()))
        .left(60);
}

QString CheckTime(const QDateTime &moment) { return moment.toString(QStringLiteral("MM-dd-yyyy HH:mm:ss")); }

QHash<long, QString> SourceColumns(dao::Database &db) {
    const QStringList columns = db.ColumnNames(QStringLiteral("Razgovori"));
    QHash<long, QString> out;
    dao::Recordset rs = db.OpenRecordset(QStringLiteral("select * from Limit_Tip_na_Izvor"), dao::dbOpenSnapshot);
    for (; !rs.Eof(); rs.MoveNext()) {
        const QString pole = rs.Value(QStringLiteral("Pole")).toString().trimmed();
        for (const QString &c : columns)
            if (!pole.isEmpty() && c.compare(pole, Qt::CaseInsensitive) == 0) {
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
        for (; !rs.Eof(); rs.MoveNext()) {
            LimitRow l;
            l.sifra = rs.Value(QStringLiteral("Sifra"));
            l.kind = rs.Value(QStringLiteral("Tip_na_izvor")).toLongLong();
            l.izvor = rs.Value(QStringLiteral("Izvor")).toString();
            l.periodKind = rs.Value(QStringLiteral("Tip_na_period")).toInt();
            l.period = rs.Value(QStringLiteral("Period")).toDateTime();
            limits.push_back(l);
        }
        rs.Close();
    }
    out.limits = long(limits.size());
    if (limits.empty()) return out;
    if (progress.started) progress.started(out.limits);

    Sums sums(db, progress.interrupted);
    dao::Command store = db.Prepare(QStringLiteral(
        "UPDATE Limit SET Tekovna_suma = ?, Komentar = ?, Posledna_proverka = ? WHERE Sifra = ?"));
    dao::Command note = db.Prepare(QStringLiteral("UPDATE Limit SET Komentar = ? WHERE Sifra = ?"));
    auto fail = [&](const platform::RuntimeError &e) {
        ++out.failed;
        if (!out.firstFailure) out.firstFailure = e;
    };
    for (const LimitRow &l : limits) {
        const QDateTime now = platform::Now();
        const auto pole = kinds.constFind(l.kind);
        const std::optional<QDateTime> start = PeriodStart(l.periodKind, l.period, now);
        try {
            if (pole == kinds.constEnd() || !start) {
                // Nothing to sum: the last spending and check time stay.
                if (note.Execute({kvshared::Citaj_Poraka(pole == kinds.constEnd() ? 357 : 356), l.sifra}) == 0) ++out.gone;
                else ++out.skipped;
            } else {
                platform::Currency suma;
                try {
                    suma = sums.Spending(*pole, l.izvor.isNull() ? QStringLiteral("") : l.izvor, *start);
                } catch (const platform::RuntimeError &e) {
                    if (sums.stopped() && e.Number == dao::errCanceled) {
                        out.cancelled = true;
                        return out;
                    }
                    throw;
                }
                // Written by the limit's number: a limit deleted while its
                // sum ran is passed over.
                if (store.Execute({QVariant::fromValue(suma), PeriodDescription(l.periodKind, *start), CheckTime(now), l.sifra}) == 0)
                    ++out.gone;
                else ++out.checked;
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
