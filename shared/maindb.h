// The main database (RIRA_ZO.MDB, at Pateka_Glavna_Baza): its connect text
// and its opening. Below the catalogue and the call database's module, which
// both open it.
#pragma once

#include "platform/dao.h"

#include <QString>

namespace kvshared {

// The connect text of the main database (";PWD=" and its password).
QString MainDatabaseConnect();
// The main database, opened shared with its password: read-only for a
// lookup, read-write for a window that edits its tables.
dao::Database OpenMainDatabase(bool readOnly);

} // namespace kvshared
