#include "desktop/callmodel/meter.h"

#include "shared/tariffs.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <limits>

namespace kolvex {

namespace {

// The condition of the list with a further term.
QString andCondition(const QString &condition, const QString &extra) {
    return condition.isEmpty() ? extra : QStringLiteral("(") + condition + QStringLiteral(") AND ") + extra;
}

// A call's line as the table keys it: Null and empty alike.
QString lineFrom(const QVariant &v) { return v.isValid() && !v.isNull() ? v.toString() : QString(); }

} // namespace

platform::Currency PulsesCost(double pulseCount, double pulsePrice) {
    return dao::ToCurrency(QVariant(pulsePrice * pulseCount));
}

PulsesResult PulsesPerLine(dao::Database &db, const CallQuery &query, double pulsePrice,
                           const PulsesProgress &progress, long batchSize) {
    PulsesResult r;
    QHash<QString, LinePulses> linii;
    auto lineText = [&](const QString &nameText) -> LinePulses & {
        auto it = linii.find(nameText);
        if (it == linii.end()) it = linii.insert(nameText, LinePulses{nameText, 0, {}});
        return *it;
    };

    // The charged calls with a stored price other than 0: summed per line.
    {
        dao::Recordset rs = db.OpenRecordset(
            QStringLiteral("SELECT Razgovori.Destinacija AS d, SumCurrency(Razgovori.Cena) AS c FROM Razgovori WHERE ") +
                andCondition(query.Condition, QStringLiteral("Razgovori.Charge=True AND Razgovori.Cena <> 0")) +
                QStringLiteral(" GROUP BY Razgovori.Destinacija"),
            dao::dbOpenForwardOnly);
        for (; !rs.Eof(); rs.MoveNext()) {
            const platform::Currency c = platform::Currency::FromUnits(rs.Fields(1).Value().toLongLong());
            if (c.isZero()) continue; // prices of both signs that cancel: still counted calls
            LinePulses &l = lineText(lineFrom(rs.Fields(0).Value()));
            l.costValue += c;
            l.pulseCount += c.toDouble() / pulsePrice;
        }
    }

    // The charged calls without a stored price, priced in key order by
    // batches; the keys of those that cost 0 are kept (ascending) so the
    // walk for the order passes them over.
    const QString withoutPrice = andCondition(query.Condition, QStringLiteral("Razgovori.Charge=True AND Razgovori.Cena Is Null"));
    long vkupno = 0;
    {
        dao::Recordset n = db.OpenRecordset(QStringLiteral("SELECT Count(*) AS n FROM Razgovori WHERE ") + withoutPrice,
                                            dao::dbOpenSnapshot);
        vkupno = long(n.Value(QStringLiteral("n")).toLongLong());
    }
    if (progress && !progress(0, vkupno)) {
        r.cancelled = true;
        return r;
    }
    std::vector<qint64> withoutCost;
    if (vkupno > 0) {
        kvshared::Napolni_Tarifi(db);
        long doneCount = 0;
        qint64 last = std::numeric_limits<qint64>::min();
        for (;;) {
            long inBatch = 0;
            {
                dao::Recordset rs = db.OpenRecordset(
                    QStringLiteral("SELECT TOP %1 Razgovori.Indeks, Razgovori.Destinacija, Razgovori.Dialed, "
                                   "Razgovori.Traenje, Razgovori.Vreme, Razgovori.Data FROM Razgovori WHERE %2 AND "
                                   "Razgovori.Indeks > %3 ORDER BY Razgovori.Indeks")
                        .arg(batchSize)
                        .arg(QStringLiteral("(") + withoutPrice + QStringLiteral(")"))
                        .arg(last),
                    dao::dbOpenForwardOnly);
                for (; !rs.Eof(); rs.MoveNext()) {
                    last = rs.Fields(0).Value().toLongLong();
                    ++inBatch;
                    const kvshared::PriceResult p = kvshared::PulsesOfCall(rs.Fields(2).Value(), rs.Fields(3).Value(),
                                                                           rs.Fields(4).Value(), rs.Fields(5).Value());
                    if (p.failed) ++r.failedCount;
                    const platform::Currency costValue = PulsesCost(p.pulses, pulsePrice);
                    if (costValue.isZero()) {
                        withoutCost.push_back(last);
                        continue;
                    }
                    LinePulses &l = lineText(lineFrom(rs.Fields(1).Value()));
                    l.pulseCount += p.pulses;
                    l.costValue += costValue;
                }
            }
            doneCount += inBatch;
            if (progress && !progress(doneCount, vkupno)) {
                r.cancelled = true;
                return r;
            }
            if (inBatch < batchSize) break;
        }
    }
    if (linii.isEmpty()) return r;

    // The order: the list's counted calls in the list's order until every
    // line has been met (the lines of a long list usually all come early).
    CallQuery order = query;
    order.Condition = andCondition(query.Condition, QStringLiteral("Razgovori.Charge=True AND (Razgovori.Cena Is Null OR "
                                                                   "Razgovori.Cena <> 0)"));
    dao::Recordset rs = db.OpenRecordset(
        order.Text(QStringLiteral("Razgovori.Indeks, Razgovori.Destinacija, Razgovori.Cena"), kCallViewJoin),
        dao::dbOpenForwardOnly);
    r.linii.reserve(size_t(linii.size()));
    QSet<QString> set;
    for (; !rs.Eof() && set.size() < linii.size(); rs.MoveNext()) {
        if (rs.Fields(2).IsNull() &&
            std::binary_search(withoutCost.begin(), withoutCost.end(), rs.Fields(0).Value().toLongLong()))
            continue;
        const QString nameText = lineFrom(rs.Fields(1).Value());
        auto it = linii.constFind(nameText);
        // A call of a line that is not listed (its prices add to 0), or of
        // one already placed.
        if (it == linii.constEnd() || set.contains(nameText)) continue;
        set.insert(nameText);
        r.linii.push_back(*it);
    }
    rs.Close();
    // Calls stored meanwhile may bring a line the walk did not meet: last.
    for (const LinePulses &l : std::as_const(linii))
        if (!set.contains(l.lineText)) r.linii.push_back(l);
    return r;
}

} // namespace kolvex
