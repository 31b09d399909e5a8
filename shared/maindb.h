// The main database (RIRA_ZO.MDB, at Pateka_Glavna_Baza): its connect text,
// its opening, and the telling of its refusal. Below the catalogue and the
// call database's module, which both open it.
#pragma once

#include "platform/dao.h"

#include <QString>

namespace kvshared {

// The connect text of the main database (";PWD=" and its password).
QString MainDatabaseConnect();
// The main database, opened shared with its password: read-only for a
// lookup, read-write for a window that edits its tables.
dao::Database OpenMainDatabase(bool readOnly);

// What reads the main database on every occasion besides the windows that
// edit it: the message catalogue with the language font, and the phone book
// that every call list joins.
enum class MainDatabaseUse { Texts = 1, PhoneBook = 2 };
// A refusal of the main database (the file gone, another password, a
// damaged or unreadable file) is told once: by the first use it refuses, in
// that use's own form, while every use goes on with what stands in (the
// built-in texts, a phone book without names). RefusalToBeTold says whether
// this refusal is that first one (and counts it told); it is told again
// only after every use it refused has read the database again (UseRead).
bool RefusalToBeTold(MainDatabaseUse use);
void UseRead(MainDatabaseUse use);

} // namespace kvshared
