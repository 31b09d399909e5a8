// The programs' clock: the date and time every procedure asks for. Tests set
// it (fixed, or moved on by hand) instead of waiting for the real time to
// change.
#pragma once

#include <QDateTime>

namespace platform {

// The local date and time: the system clock, or the time a test set.
QDateTime Now();
inline QDate Today() { return Now().date(); }
inline QTime TimeNow() { return Now().time(); }

// Fixes the clock at a moment; Now() answers it until the clock is moved or
// released.
void SetClock(const QDateTime &moment);
// Moves a fixed clock on by a number of milliseconds (a running clock
// becomes fixed at its present time first).
void AdvanceClock(qint64 milliseconds);
// Gives the clock back to the system.
void ReleaseClock();
// Whether a test holds the clock.
bool ClockFixed();

} // namespace platform
