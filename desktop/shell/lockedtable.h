// The desktop application's question when another program holds a table
// (error 3261): OK tries the failed step again, Cancel closes the window
// that asked.
#pragma once

#include "platform/errors.h"

#include <QString>

namespace kolvex {

// The table and the user cut from the engine's description of the lock.
struct LockedTable {
    QString table, user;
};
LockedTable CutLockDescription(const QString &description);

// Asks; returns platform::vbOK or platform::vbCancel.
int AskLockedTable(const platform::RuntimeError &e);

} // namespace kolvex
