// The setup tool's configuration files: KVL.INI and KVX.INI of the program
// folder, read and written by the tool's own reader and writer (a key is
// found anywhere in the file), and the tool's own settings.
#pragma once

#include "setup/state.h"

#include <QString>

namespace prelin {

// Sets the paths of the two files in the state object (setup/state.h).
void DefinePaths();

// Every key this tool reads or writes holds a scrambled value: a byte string
// made by encode (see shared/scramble.h), kept byte for byte.
//
// The value of a key in the file at the path; "" when the key or the file
// is missing (other failures are reported and give "").
QString Citaj_Kluc(const QString &keyName, const QString &filePath);
// Writes the key with the scrambled value (spaces trimmed) into the file; False when
// writing failed (after the writer's own message). A new file is readable by
// its owner only; the old file is replaced whole only once the new one is
// written.
bool Snimi(const QString &keyName, const QString &value, const QString &filePath);
// The login window's reader: the key in the program folder's file of that
// name, "" on any failure.
QString citaj_ini(const QString &Parametar, const QString &datoteka);

// The tool's settings: the passwords the delivered database files carry,
// from PRELIN.INI of the program folder (the delivered values when the file
// or a key is missing is no case: without them the fields stay empty).
QString DeliveredCallsPassword();
QString DeliveredMainPassword();

} // namespace prelin
