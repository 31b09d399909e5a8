// The configuration files (KVX.INI, KVL.INI): key=value lines ended by CR LF,
// single-byte text in the Windows Cyrillic code page (Windows-1251). A file
// this writer creates starts with "[Konfiguracija]".
//
// A key holds either plain text, read and written through Windows-1251, or a
// scrambled value (see scramble.h): a byte string made by encode, written
// and read byte for byte, never through the code page.
#pragma once

#include "shared/state.h"

#include <QString>

namespace kvshared {

// Where a key is looked for: only at the start of a line (the readers of the
// desktop application and the capture service), or anywhere in the file (the
// setup tool's, where a key named xsystem also answers for system).
enum class KeyRequest { AtLineStart, Anywhere };

// The form of a key's value (the "form" column of the key tables).
enum class KeyForm { Plain, Scrambled };

// The value of a key (from its first occurrence, untrimmed, case-sensitive
// key), or "" when the key is absent: plain text, or for a scrambled key the
// byte string as the file holds it (for Decode or a comparison with encode).
// A missing file or folder ends the program after a message; any other
// failure is reported and reading goes on, so an unreadable file yields "".
QString Citaj_INI(const QString &key, const QString &path, KeyForm form = KeyForm::Plain);

// Sets the key to the value with its leading and trailing spaces removed,
// creating the file (owner-only access) when it does not exist. The file is
// replaced whole and the rest of it byte for byte: a failure midway leaves
// the old file. Returns false, after a message for a run-time failure, when
// nothing was written; a plain value with a character that has no code in
// Windows-1251 (or a scrambled one that is no byte string) is such a failure,
// error 5 naming the character. A value holding CR or LF is refused silently.
bool Snimi(const QString &key, const QString &value, const QString &path, KeyForm form = KeyForm::Plain,
           KeyRequest request = KeyRequest::AtLineStart);

// Start-up checks: set the path and end the program with a message when the
// file is missing from the program folder.
void Proveri_INI_Datoteka();

// The pieces of the reader, for a program's own reader with its own failure
// handling: the whole file as a byte string (raises 53 or 76 when the file or
// its folder is missing, 75 or 57 when it cannot be read), the value of a key
// in it as a byte string ("" when the key is absent), and the plain text of
// such a value (through Windows-1251; a scrambled value goes to Decode as it
// is).
QString ReadINIFile(const QString &path);
QString ValueFromINI(const QString &text, const QString &key,
                     KeyRequest request = KeyRequest::AtLineStart);
QString PlainValue(const QString &bytes);
void Proveri_Glavna_Baza();

} // namespace kvshared
