// A call database with generated calls, for the tests of recordsets and of
// the bound grid.
#pragma once

#include "common/fixture.h"
#include "platform/dao.h"

#include <functional>

namespace sample {

// The error number (Jet's or the run time's) f raises, 0 when it raises none.
long errorOf(const std::function<void()> &f);

// A database file t.mdb in folder, made from an SQL schema, with the
// password "secret"; its path.
QString CreateFromSchema(const QString &folder, const char *schema);
// SQLite's plan of a query on a file (the detail of each step, a line each),
// read through a handle of its own.
QString QueryPlan(const QString &file, const QString &sql);

// The call list of the desktop: Razgovori with its extension, outgoing line
// and access-code holder (the lookups are one to one).
extern const char *const kCallList;

// Adds n calls to Razgovori (a fixed pattern: call i is on day i / 100 of
// 2026 at i % 100 minutes past eight, from extension 100 + i % 50, dialling
// 0<2000000 + i>, Traenje i % 600, Cena (i % 90) * 1.5) and the extensions
// 100 ... 149 to Lokali.
void AddCalls(dao::Database &db, long n);

// A program folder with log.mdb holding n generated calls.
struct CallFolder {
    fixture::ProgramFolder folder;
    QString path;
    explicit CallFolder(long n);
    ~CallFolder();
    dao::Database open() const;
};

} // namespace sample
