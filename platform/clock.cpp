// The programs' clock: the system time unless a test fixed it.
#include "platform/clock.h"

#include <optional>

namespace platform {
namespace {

std::optional<QDateTime> &fixedMoment() {
    static std::optional<QDateTime> moment;
    return moment;
}

} // namespace

QDateTime Now() { return fixedMoment().value_or(QDateTime::currentDateTime()); }

void SetClock(const QDateTime &moment) { fixedMoment() = moment; }

void AdvanceClock(qint64 milliseconds) { fixedMoment() = Now().addMSecs(milliseconds); }

void ReleaseClock() { fixedMoment().reset(); }

bool ClockFixed() { return fixedMoment().has_value(); }

} // namespace platform
