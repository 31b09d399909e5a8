// Regional settings with the short date and long time patterns a test names,
// the others at their defaults, for as long as the object lives.
#pragma once

#include "platform/format.h"

namespace fixture {

class RegionalDates {
public:
    RegionalDates(const QString &shortDate, const QString &longTime) {
        platform::RegionalSettings r;
        r.shortDate = shortDate;
        r.longTime = longTime;
        platform::SetRegional(r);
    }
    ~RegionalDates() { platform::ResetRegional(); }
    RegionalDates(const RegionalDates &) = delete;
    RegionalDates &operator=(const RegionalDates &) = delete;
};

} // namespace fixture
