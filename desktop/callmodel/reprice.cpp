/*
 * Prices stored calls again from the loaded tariffs, and totals the price of listed calls.
 * CallPrice turns one call's fields into a pulse-based price, and PriceInTotal prefers a stored
 * price and otherwise prices the call the same way. Recalculate_Ceni_na_Razgovori counts the calls
 * of the condition and loads the tariffs once. It then reads calls in batches ordered by key,
 * prices each with CallPrice, and writes each batch in its own transaction. Between batches it
 * tells the progress callback, which may cancel; pricing errors are counted, and only the first
 * few are kept as text.
 */
#include "desktop/callmodel/reprice.h"

#include "platform/errors.h"
#include "shared/tariffs.h"

#include <QStringList>
#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace kolvex {

namespace {

// Caps the texts kept in firstErrors; errorCount still counts every failed call.
constexpr int kFirstErrors = 5;

// "<call>: <number> <description>; ..." for the errors that failed a call,
// each once (a Null met on the way fails nothing).
QString ErrorsOfCall(qint64 rowIndex, const std::vector<long> &errors) {
    // Each distinct error appears once, in order of first meeting: errors {a, Null, a, b} give
    // "<row>: a <text>; b <text>".
    QStringList texts;
    std::vector<long> seen;
    for (long e : errors) {
        if (e == platform::errInvalidUseOfNull || std::find(seen.begin(), seen.end(), e) != seen.end()) continue;
        seen.push_back(e);
        texts << QString::number(e) + ' ' + platform::ErrorText(e);
    }
    return QString::number(rowIndex) + QStringLiteral(": ") + texts.join(QStringLiteral("; "));
}

} // namespace

platform::Currency CallPrice(double pulsePrice, bool charge, const QVariant &dialed, const QVariant &traenje,
                             const QVariant &vreme, const QVariant &data, kvshared::PriceResult *pricing) {
    // An uncharged call is priced 0 without calling the pricer, so *pricing is left as the caller
    // passed it.
    if (!charge) return {};
    kvshared::PriceResult p = kvshared::PulsesOfCall(dialed, traenje, vreme, data);
    const platform::Currency cena = dao::ToCurrency(pulsePrice * p.pulses);
    // Moved out only after p.pulses has been read for the price.
    if (pricing) *pricing = std::move(p);
    return cena;
}

platform::Currency PriceInTotal(const dao::Recordset &rs, const PriceFields &f, double pulsePrice,
                                PricingErrors errors) {
    // A field reported as absent (place -1) reads as an invalid QVariant, which the pricing takes
    // as Null.
    auto value = [&](int place) { return place < 0 ? QVariant() : rs.Fields(place).Value(); };
    const QVariant stored = value(f.price);
    // A stored price wins even when it is 0; only a missing or Null price falls through to
    // pricing.
    if (stored.isValid() && !stored.isNull()) return dao::ToCurrency(stored);
    if (errors == PricingErrors::Quiet)
        return CallPrice(pulsePrice, value(f.charged).toBool(), value(f.dialled), value(f.duration), value(f.time),
                         value(f.date));
    // The Shown path calls Presmetaj directly instead of going through CallPrice and PulsesOfCall.
    if (!value(f.charged).toBool()) return {};
    const double pulses = kvshared::Presmetaj(value(f.dialled), value(f.duration), value(f.time), value(f.date));
    return dao::ToCurrency(pulsePrice * pulses);
}

ComputationResult Recalculate_Ceni_na_Razgovori(dao::Database &db, const QString &condition,
                                                const ComputationProgress &progress, long batchSize) {
    ComputationResult r;
    // The parentheses keep an OR inside the condition from escaping the AND with the key bound.
    const QString where = condition.isEmpty() ? QString() : QStringLiteral("(") + condition + QStringLiteral(") AND ");
    {
        dao::Recordset n = db.OpenRecordset(QStringLiteral("SELECT Count(*) AS n FROM Razgovori") +
                                                (condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition),
                                            dao::dbOpenSnapshot);
        r.vkupno = long(n.Value(QStringLiteral("n")).toLongLong());
    }
    // No calls: return before loading tariffs, and the progress is never told.
    if (r.vkupno == 0) return r;
    kvshared::Napolni_Tarifi(db);
    const double pulsePrice = kvshared::PricePerPulse();
    // One prepared write per call, bound by key inside the batch's transaction.
    dao::Command record = db.Prepare(QStringLiteral("UPDATE Razgovori SET Cena = ? WHERE Indeks = ?"));
    // A false at 0 cancels before anything is written.
    if (progress && !progress(0, r.vkupno)) {
        r.cancelled = true;
        return r;
    }

    // Keyset paging: each batch resumes after the largest key read so far, and the minimum makes
    // the first batch start at the lowest key.
    qint64 last = std::numeric_limits<qint64>::min();
    std::vector<std::pair<qint64, platform::Currency>> prices;
    // The max keeps a zero or negative batchSize from turning into a huge size_t reservation.
    prices.reserve(size_t(std::max(1L, batchSize)));
    for (;;) {
        prices.clear();
        // The batch's calls in key order: read, and the reading ended, before
        // anything is written.
        dao::Recordset rs = db.OpenRecordset(
            QStringLiteral("SELECT TOP %1 Indeks, Charge, Dialed, Traenje, Vreme, Data FROM Razgovori WHERE %2Indeks > %3 "
                           "ORDER BY Indeks")
                .arg(batchSize)
                .arg(where)
                .arg(last),
            dao::dbOpenForwardOnly);
        for (; !rs.Eof(); rs.MoveNext()) {
            const qint64 rowIndex = rs.Fields(0).Value().toLongLong();
            kvshared::PriceResult p;
            const platform::Currency cena =
                CallPrice(pulsePrice, rs.Fields(1).Value().toBool(), rs.Fields(2).Value(), rs.Fields(3).Value(),
                          rs.Fields(4).Value(), rs.Fields(5).Value(), &p);
            // A failed pricing still writes its price and is counted in computed.
            if (p.failed) {
                ++r.errorCount;
                if (r.firstErrors.size() < kFirstErrors) r.firstErrors << ErrorsOfCall(rowIndex, p.errors);
            }
            prices.emplace_back(rowIndex, cena);
            last = rowIndex;
        }
        rs.Close();
        // An empty read ends the loop; with 10000 calls and batches of 5000, the third read
        // returns nothing.
        if (prices.empty()) break;
        db.BeginTrans();
        try {
            for (const auto &[rowIndex, cena] : prices) record.Execute({QVariant::fromValue(cena), rowIndex});
            db.CommitTrans();
        } catch (...) {
            // A commit that failed (a full disk) has ended the transaction
            // already: the rollback then has nothing to do, and its own
            // complaint must not replace the error that stopped the batch.
            try {
                db.Rollback();
            } catch (const platform::RuntimeError &) {
            }
            throw;
        }
        r.computed += long(prices.size());
        if (progress && !progress(r.computed, r.vkupno)) {
            r.cancelled = true;
            break;
        }
        // A short batch means the keys are exhausted: 12000 calls read as 5000, 5000, 2000 and
        // stop without a fourth read.
        if (long(prices.size()) < batchSize) break;
    }
    return r;
}

} // namespace kolvex
