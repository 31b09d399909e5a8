// The period of a spending limit: where each kind of period starts at a
// given moment. Pure functions, without a database or a window.
#pragma once

#include <QDateTime>
#include <optional>

namespace kolvex::limits {

// Limit.Tip_na_period.
enum PeriodKind : int {
    FixedStart = 1,  // from the limit's own stored start (Limit.Period)
    CurrentHour = 2,
    CurrentDay = 3,
    CurrentMonth = 4,
    CurrentQuarter = 5,
    CurrentHalfYear = 6,
    CurrentYear = 7,
};

// The start of a period of the kind at the moment now: the fixed start to
// the second for FixedStart; the current whole hour; midnight of today, of
// the 1st of the month, of the quarter's first month (January, April, July,
// October), of 1 January or 1 July, of 1 January. Nothing for a kind outside
// 1 to 7, or a fixed start that is missing or no valid moment.
std::optional<QDateTime> PeriodStart(int kind, const QDateTime &fixedStart, const QDateTime &now);

} // namespace kolvex::limits
