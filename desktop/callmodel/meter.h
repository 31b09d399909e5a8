// Meter pulses and costs per outgoing line over a call list's condition,
// without windows (the meter-pulse window Form11 shows them). The stored
// prices are summed by SQL per line; only the charged calls without a stored
// price are priced here, with the tariff table loaded once.
#pragma once

#include "desktop/callmodel/querybuilder.h"
#include "platform/currency.h"
#include "platform/dao.h"

#include <QString>
#include <functional>
#include <vector>

namespace kolvex {

// One outgoing line: its Destinacija ("" for the calls without one, Null or
// empty), its pulses and its cost.
struct LinePulses {
    QString lineText;
    double pulseCount = 0;
    platform::Currency costValue;
};

struct PulsesResult {
    // In the order of each line's first counted call in the list's order.
    std::vector<LinePulses> linii;
    long failedCount = 0;   // calls whose pricing met an error (priced as far as it got)
    bool cancelled = false; // the progress callback said stop: linii is empty
};

// Told the number of calls to price before the first one (0 done) and the
// calls done so far after every batch; returning false stops the count.
// No statement and no write transaction is open while it runs, so it may
// yield (a read transaction of the caller's may be).
using PulsesProgress = std::function<bool(long doneCount, long vkupno)>;

// The pulses and costs per line of the charged calls of the list's query
// (its condition over Razgovori, its sort for the order of the lines) at the
// price of one pulse pulsePrice (above 0). A call with a stored price
// costs that price and counts price / pulsePrice pulses; one without a
// stored price counts Presmetaj's pulses and costs pulsePrice times them,
// rounded to four places as re-pricing stores it. A call that costs 0 is
// not counted, and a line without a counted call is not listed. Incoming
// calls (not charged) are never priced. Errors of the database go to the
// caller.
PulsesResult PulsesPerLine(dao::Database &db, const CallQuery &query, double pulsePrice,
                           const PulsesProgress &progress = {}, long batchSize = 5000);

// The cost of a number of pulses at a price per pulse, rounded to four
// places as a stored price is.
platform::Currency PulsesCost(double pulseCount, double pulsePrice);

} // namespace kolvex
