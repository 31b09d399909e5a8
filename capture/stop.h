// The orderly end of the capture service: the authorised stop and the stop
// on a signal.
#pragma once

#include "platform/errors.h"

namespace sentrel {

// How long a stop may take, from its start to the end of the program: the
// switch-off's reading, the storing and the end.
inline constexpr int kStopSeconds = 20;
// The exit code of a stop that handed lines on to standard error: neither
// the queue file nor the call database took them by the deadline.
inline constexpr int kExitLinesOnStderr = 2;

// The authorised end of the service: recording switched off (every
// character received read, up to the middle of the stop's time), the icon
// removed, then what memory holds written to the queue file or stored, and
// the file's lines stored, within kStopSeconds of the stop (lines of the
// file the database does not take in time stay there for the next start).
// What neither the file nor the database took is written to standard
// error, and the exit code is then kExitLinesOnStderr, else 0. An error of
// the main window's close or of the storing goes to onError and the service
// ends all the same.
void StopService(const platform::ResumeNext::Handler &onError);
// SIGTERM, SIGINT or SIGHUP: the service ends as the authorised stop ends
// it, told in the debug log; failures are notices, never boxes.
void StopOnSignal(int signal);

// Before an authorised stop: lines held in memory (the disk full) are
// written to the queue file or stored. True when nothing is held any more;
// else the stop is refused with a box that says how many lines wait for
// disk space.
bool ReadyToStop();

// Writes the lines still held in memory to standard error (one line saying
// how many follow and why, then each as received) and says the same in the
// debug log. Returns how many lines were written.
qsizetype HandOnHeld(const QString &why);

} // namespace sentrel
