// The tool's commands for the master login, run from a terminal without a
// window:
//
//     prelin --set-master     asks for a user name and a password (typed
//                             twice, not shown) and writes MASTER.INI of the
//                             program folder
//     prelin --remove-master  removes MASTER.INI: no master login after it
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace prelin {

// Reads one line typed in answer to a prompt; secret lines are not shown.
// An empty optional when the input ended.
using ReadLine = std::function<std::optional<QString>(const QString &prompt, bool secret)>;

// The terminal's reader: the prompt on stderr, the answer from stdin (with
// echo off for a secret while stdin is a terminal).
std::optional<QString> ReadFromTerminal(const QString &prompt, bool secret);

// Whether the arguments (without the program name) name a master command.
bool IsMasterCommand(const QStringList &args);

// Runs the master command named in args: the exit code. Messages go to
// stderr through tell.
int MasterCommand(const QStringList &args, const ReadLine &read, const std::function<void(const QString &)> &tell);

} // namespace prelin
