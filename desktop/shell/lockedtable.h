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

// A grid's answer to a save the engine refused (the grid's Error): on a
// locked table the question, OK writing again and Cancel dropping the change
// (the grid shows what is stored); true when it answered, false for any
// other error, which the caller answers.
bool AnswerLockedTable(const platform::RuntimeError &e, int *response);

} // namespace kolvex
