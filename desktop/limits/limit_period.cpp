/*
 * Computes where each kind of limit period starts at a given moment, returning nothing for an
 * unknown kind or an invalid fixed start.
 */
#include "desktop/limits/limit_period.h"

namespace kolvex::limits {

std::optional<QDateTime> PeriodStart(int kind, const QDateTime &fixedStart, const QDateTime &now) {
    const QDate today = now.date();
    auto midnight = [](int year, int month, int day) { return QDateTime(QDate(year, month, day), QTime(0, 0)); };
    switch (kind) {
    case FixedStart: {
        if (!fixedStart.isValid()) return std::nullopt;
        const QTime t = fixedStart.time();
        // Rebuilding the time from hour, minute and second drops any milliseconds, so the start is
        // exact to the second.
        return QDateTime(fixedStart.date(), QTime(t.hour(), t.minute(), t.second()));
    }
    case CurrentHour: return QDateTime(today, QTime(now.time().hour(), 0));
    case CurrentDay: return midnight(today.year(), today.month(), today.day());
    case CurrentMonth: return midnight(today.year(), today.month(), 1);
    // Integer division maps a month to its quarter's first month: August gives (8 - 1) / 3 * 3 + 1
    // = 7, which is July.
    case CurrentQuarter: return midnight(today.year(), (today.month() - 1) / 3 * 3 + 1, 1);
    case CurrentHalfYear: return midnight(today.year(), today.month() <= 6 ? 1 : 7, 1);
    case CurrentYear: return midnight(today.year(), 1, 1);
    default: return std::nullopt;
    }
}

} // namespace kolvex::limits
