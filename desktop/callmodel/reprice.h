// Re-pricing of stored calls with the current tariff zones: the
// computation over a call database, without windows (the main window's
// command runs it as a job: desktop/shell/repricejob.h).
#pragma once

#include "platform/currency.h"
#include "platform/dao.h"
#include "shared/tariffs.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace kolvex {

// Told the number of calls before the first batch (0 done) and the calls
// done so far after every batch; returning false stops after that batch
// (what is committed stays). An empty condition is never told.
using ComputationProgress = std::function<bool(long doneCount, long vkupno)>;

struct ComputationResult {
    long computed = 0;        // rows written
    long vkupno = 0;          // rows of the condition
    long errorCount = 0;      // calls whose pricing failed (priced 0 or as far as it got)
    QStringList firstErrors;  // the first few: call index and the error
    bool cancelled = false;
};

// The price re-pricing stores for one call: for a charged call the pulse
// price times its pulses by the loaded tariffs (no box is shown), rounded to
// four places; 0 for a call that is not charged, which is never priced. The
// pricing's outcome (its errors) goes to *pricing when asked for.
platform::Currency CallPrice(double pulsePrice, bool charge, const QVariant &dialed, const QVariant &traenje,
                             const QVariant &vreme, const QVariant &data,
                             kvshared::PriceResult *pricing = nullptr);

// The places in a result of the fields a list's total price reads (-1: not
// there, read as Null), found by a lookup of a field's place by its name.
struct PriceFields {
    int price = -1, charged = -1, dialled = -1, duration = -1, time = -1, date = -1;
    template <class Place> static PriceFields Of(Place &&place) {
        // In this order: a lookup that fails stops at the first field missing.
        return {place(QStringLiteral("Cena")),    place(QStringLiteral("Charge")), place(QStringLiteral("Dialed")),
                place(QStringLiteral("Traenje")), place(QStringLiteral("Vreme")),  place(QStringLiteral("Data"))};
    }
};
// How the pricing of a call without a stored price reports its errors: in
// boxes (a printout), or not at all (an export).
enum class PricingErrors { Shown, Quiet };
// What the current call of rs adds to a list's total: its stored price; for
// a charged call without one, its pulses times the pulse price, rounded as
// re-pricing stores it; nothing for a call that is not charged.
platform::Currency PriceInTotal(const dao::Recordset &rs, const PriceFields &f, double pulsePrice,
                                PricingErrors errors);

// Recomputes Cena of every call of the condition over Razgovori ("" for all
// calls): a charged call gets the pulse price times Presmetaj's pulses, any
// other 0. The tariff table is loaded once. Rows are written in batches of
// batchSize, each batch its own transaction; the progress is told after each
// commit (no transaction is open while it runs, so it may yield). Pricing
// errors are collected, never shown per call. Errors of the database or the
// tariffs go to the caller.
ComputationResult Recalculate_Ceni_na_Razgovori(dao::Database &db, const QString &condition,
                                                const ComputationProgress &progress = {}, long batchSize = 5000);

} // namespace kolvex
