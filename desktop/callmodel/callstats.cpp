#include "desktop/callmodel/callstats.h"

#include "desktop/callmodel/plan.h"

#include "platform/errors.h"
#include "platform/format.h"

#include <QStringList>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <exception>
#include <future>
#include <vector>

namespace kolvex {

namespace {
const QString kInitialDuration = QStringLiteral("0:00'00\"");
}

QString Sekundi_vo_Tekst(long secondCount) {
    // Division and remainder towards zero, as the duration labels count.
    const long h = secondCount / 3600, r = secondCount % 3600;
    return QStringLiteral("%1:%2'%3\"").arg(h).arg(r / 60).arg(r % 60);
}

long Tekst_vo_Sekundi(const QString &textValue) {
    const int p1 = textValue.indexOf(':'), p2 = textValue.indexOf('\''), p3 = textValue.indexOf('"');
    if (p1 < 0 || p2 <= p1 || p3 <= p2) platform::Raise(platform::errInvalidCall);
    const double h = platform::Val(textValue.left(p1));
    const double m = platform::Val(textValue.mid(p1 + 1, p2 - p1 - 1));
    const double s = platform::Val(textValue.mid(p2 + 1, p3 - p2 - 1));
    return long(platform::RoundHalfEvenLL(h * 3600 + m * 60 + s));
}

QString CallStatistics::OutgoingCountText() const { return outgoing ? QString::number(outgoingCount) : QStringLiteral("0"); }
QString CallStatistics::IncomingCountText() const { return incoming ? QString::number(incomingCount) : QStringLiteral("0"); }
QString CallStatistics::CountText() const { return QString::number(Broj()); }
QString CallStatistics::OutgoingDurationText() const { return outgoing ? Sekundi_vo_Tekst(outgoingDuration) : kInitialDuration; }
QString CallStatistics::IncomingDurationText() const {
    return incoming ? Sekundi_vo_Tekst(incomingDuration) : kInitialDuration;
}
QString CallStatistics::DurationText() const { return Sekundi_vo_Tekst(Traenje()); }
QString CallStatistics::PriceText() const {
    return platform::Format(cena.value_or(platform::Currency()), QStringLiteral("#,###,###,##0.00"));
}

CallStatistics EmptyStatistics(const CallConditions &u) {
    CallStatistics st;
    // Which sides the search allows: incoming only, outgoing only, or both.
    const bool onlyIncoming = u.UslovBroj && u.UslovBrojDojdoven;
    const bool onlyOutgoing = u.UslovBroj && !u.UslovBrojDojdoven &&
                             (u.UslovBrojMegjunaroden || u.UslovBrojMegjumesen || u.UslovBrojMobilen ||
                              u.UslovBrojLokalen || u.UslovBrojKorisnicki);
    st.outgoing = !onlyIncoming;
    st.incoming = !onlyOutgoing;
    return st;
}

void CountDuration(CallStatistics &figures, long seconds, bool charged) {
    if (charged && figures.outgoing) figures.outgoingDuration += seconds;
    if (!charged && figures.incoming) figures.incomingDuration += seconds;
}

namespace {

// The sums of one aggregate pass.
struct Totals {
    long long n = 0, outgoing = 0, traenje = 0, outgoingDuration = 0;
    std::optional<platform::Currency> cena;
    void add(const Totals &z) {
        n += z.n;
        outgoing += z.outgoing;
        traenje += z.traenje;
        outgoingDuration += z.outgoingDuration;
        if (z.cena) cena = cena.value_or(platform::Currency()) + *z.cena;
    }
};

Totals totals(dao::Database &db, const QString &condition) {
    QString sql = QStringLiteral(
        "SELECT Count(*) AS n, Sum(Razgovori.Charge=True) AS no, Sum(Razgovori.Traenje) AS t, "
        "Sum(Razgovori.Traenje * (Razgovori.Charge=True)) AS tout, SumCurrency(Razgovori.Cena) AS c FROM Razgovori");
    if (!condition.isEmpty()) sql += QStringLiteral(" WHERE ") + condition;
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot);
    Totals z;
    z.n = rs.Value(QStringLiteral("n")).toLongLong();
    z.outgoing = rs.Value(QStringLiteral("no")).toLongLong();
    z.traenje = rs.Value(QStringLiteral("t")).toLongLong();
    z.outgoingDuration = rs.Value(QStringLiteral("tout")).toLongLong();
    const QVariant c = rs.Value(QStringLiteral("c"));
    if (c.isValid() && !c.isNull()) z.cena = platform::Currency::FromUnits(c.toLongLong()); // ten-thousandths
    rs.Close();
    return z;
}

// Calls in a range of the key of a pass over the whole table in parts.
constexpr long long kRowsInPart = 200000;

// How many ranges a pass over the whole table is cut into at most: one per
// core up to four.
int partsWanted() { return std::max(1, std::min(QThread::idealThreadCount(), 4)); }

// The first key of each range of a pass over the whole table in at most
// parts ranges (none when the table is too small to cut).
std::vector<long long> partBounds(dao::Database &db, int parts) {
    // Each bound alone, so that SQLite reads it from the end of the key
    // (both in one query would read every row).
    auto boundary = [&](const char *f) {
        dao::Recordset rs = db.OpenRecordset(QStringLiteral("SELECT %1(Indeks) AS g FROM Razgovori").arg(QLatin1String(f)),
                                             dao::dbOpenSnapshot);
        const long long g = rs.Value(QStringLiteral("g")).toLongLong();
        rs.Close();
        return g;
    };
    const long long lo = boundary("Min"), hi = boundary("Max");
    const long long span = hi - lo + 1;
    parts = int(std::min<long long>(std::min(parts, partsWanted()), span / kRowsInPart));
    std::vector<long long> bounds; // the first key of ranges 1 .. parts - 1
    for (int i = 1; i < parts; ++i) bounds.push_back(lo + span * i / parts);
    return bounds;
}

// The condition of range i of a pass cut at bounds, with condition added as it
// stands ("" for every call). The first range is open below and the last
// one above, so the ranges hold every call whatever state the bounds were
// read in.
QString partCondition(const std::vector<long long> &bounds, size_t i, const QString &condition) {
    QStringList d;
    if (i > 0) d << QStringLiteral("Razgovori.Indeks >= %1").arg(bounds[i - 1]);
    if (i < bounds.size()) d << QStringLiteral("Razgovori.Indeks < %1").arg(bounds[i]);
    if (!condition.isEmpty()) d << QStringLiteral("(") + condition + QStringLiteral(")");
    return d.join(QStringLiteral(" AND "));
}

// Adds the sums of finished parts; every part is waited for, also after a
// failure, and the first failure is raised once all are back.
Totals sum(std::vector<std::future<Totals>> &parts, Totals vkupno, std::exception_ptr greska) {
    for (auto &f : parts) {
        try {
            vkupno.add(f.get());
        } catch (...) {
            if (!greska) greska = std::current_exception();
        }
    }
    if (greska) std::rethrow_exception(greska);
    return vkupno;
}

// The sums of condition ("" for every call) in one pass over the whole table:
// the first range of the key summed on firstKey here, each other range on
// one of others in a thread of its own; all of them read one state of the
// file (dao::OneState), so the ranges add up to the calls of that state.
// Once stop (when given) is set, every connection of the pass gives up
// (error 3059).
Totals totalsInParts(dao::Database &firstKey, const std::vector<dao::Database> &others, const QString &condition,
                     const std::atomic<bool> *stop) {
    auto stopAt = [stop](dao::Database &db) {
        if (stop) db.SetProgressHandler([stop] { return stop->load(); });
    };
    stopAt(firstKey);
    std::vector<std::future<Totals>> remaining;
    std::exception_ptr greska;
    Totals firstOne;
    try {
        const std::vector<long long> bounds = partBounds(firstKey, int(others.size()) + 1);
        for (size_t i = 1; i <= bounds.size(); ++i) {
            dao::Database other = others[i - 1];
            stopAt(other);
            remaining.push_back(std::async(std::launch::async, [other, condition = partCondition(bounds, i, condition)]() mutable {
                struct Unhandled {
                    dao::Database &db;
                    ~Unhandled() { db.SetProgressHandler({}); }
                } unhandled{other};
                return totals(other, condition);
            }));
        }
        firstOne = totals(firstKey, partCondition(bounds, 0, condition));
    } catch (...) {
        greska = std::current_exception();
    }
    if (stop) firstKey.SetProgressHandler({});
    return sum(remaining, firstOne, greska);
}

// How long SQLite's own plan runs alone before the pass joins it: a narrow
// condition is done by then without a thread more.
constexpr std::chrono::milliseconds kOnlyOwn{40};

// The calls of a condition by two roads: SQLite's own plan on db (a narrow
// condition through its index), joined after kOnlyOwn by a pass over
// the whole table in key ranges on the other connections of db's state,
// with the condition kept off every index (a broad condition). The first
// road to finish gives the sums and stops the other, so the cost is that of
// the cheaper road on this file's data, whatever the planner believes. Both
// give the same sums, of the one state. Without other connections, SQLite's
// plan alone.
Totals conditionTotals(dao::Database &db, const std::vector<dao::Database> &others, const QString &condition) {
    if (others.empty()) return totals(db, condition);
    std::atomic<bool> ownDone{false}, walkDone{false};
    std::mutex m;
    std::condition_variable cv;
    auto walkFuture = std::async(std::launch::async, [&, withoutIndexes = ConditionOffIndexes(condition, false)]() {
        {
            std::unique_lock<std::mutex> lk(m);
            if (cv.wait_for(lk, kOnlyOwn, [&] { return ownDone.load(); })) return std::optional<Totals>();
        }
        dao::Database firstKey = others.front();
        const std::vector<dao::Database> rest(others.begin() + 1, others.end());
        std::optional<Totals> z = totalsInParts(firstKey, rest, withoutIndexes, &ownDone);
        walkDone = true;
        return z;
    });
    // SQLite's plan gives up once the pass is whole.
    db.SetProgressHandler([&] { return walkDone.load(); });
    std::optional<Totals> own;
    std::exception_ptr greska;
    try {
        own = totals(db, condition);
    } catch (const dao::Error &e) {
        if (e.Number != dao::errCanceled) greska = std::current_exception();
    } catch (...) {
        greska = std::current_exception();
    }
    db.SetProgressHandler({});
    {
        std::lock_guard<std::mutex> lk(m);
        ownDone = true;
    }
    cv.notify_all();
    std::optional<Totals> fromWalk;
    std::exception_ptr walkError;
    try {
        fromWalk = walkFuture.get();
    } catch (...) {
        walkError = std::current_exception();
    }
    if (own) return *own;
    if (fromWalk && walkDone) return *fromWalk;
    if (!greska) greska = walkError;
    if (!greska) greska = std::make_exception_ptr(dao::Error(dao::errCanceled, QStringLiteral("Operation canceled by user.")));
    std::rethrow_exception(greska);
}

} // namespace

int StatisticsConnections(dao::Database &db, const QString &condition) {
    const int ranges = int(partBounds(db, partsWanted()).size()) + 1;
    // The pass in ranges beside SQLite's own plan, or its first range on db.
    return condition.isEmpty() ? ranges - 1 : ranges;
}

CallStatistics ComputeStatistics(dao::Database &db, const QString &condition, const CallConditions &u) {
    CallStatistics st = EmptyStatistics(u);
    // One state of the file, the caller's (with the connections it began
    // in it) or one of the figures' own.
    std::optional<dao::OneState> own;
    if (!db.ReadsOneState()) own.emplace(db, StatisticsConnections(db, condition));
    const std::vector<dao::Database> others = db.StateConnections();
    const Totals z = condition.isEmpty() ? totalsInParts(db, others, QString(), nullptr) : conditionTotals(db, others, condition);
    if (st.outgoing) {
        st.outgoingCount = long(z.outgoing);
        st.outgoingDuration = long(z.outgoingDuration);
    }
    if (st.incoming) {
        st.incomingCount = long(z.n - z.outgoing);
        st.incomingDuration = long(z.traenje - z.outgoingDuration);
    }
    st.cena = z.cena;
    return st;
}

} // namespace kolvex
