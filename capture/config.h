// The capture service's own configuration reader, call database opener,
// language font and message catalogue (in the call database).
#pragma once

#include "platform/dao.h"

#include <QString>
#include <algorithm>

namespace sentrel {

void Definiraj_INI_Pateka();
QString Citaj_INI(const QString &keyName, const QString &filePath);
void Update_Lokacija_na_Razgovori();
// ";PWD=" and the call database's password (option1 of KVL.INI). The file is
// read at the first call, which is the service's start, and not again while
// it runs: storing reads no file but the queue.
QString CallsConnect();
// The call database, freshly opened; an invalid object after a reported
// failure. A failing step of the automatic repair is thrown to the caller.
dao::Database Otvori_Baza_na_Razgovori();
void Definiraj_Font();
QString Citaj_Poraka(long sifra);
// Whether the interface language names a text column of the call database's
// Poraki (only such a column is read).
bool IsLanguageColumn(dao::Database &db);
// Reads the notice headings of the interface language while the call
// database is reachable (at start), so that a notice never needs it.
void LoadNoticeTexts();

// A refusal of the call database that time mends: a lock another program
// holds (3261, 3045), a full disk (3026), a disk or network error (3043).
// The service never shows a box for one, at its start neither: the
// procedures above tell it (TellRefusal) and go on without what they could
// not read; what the start reads is read again on a later tick, and
// storing tries again.
bool RefusedForNow(long number);
// The ERROR entry of the debug log and the notice line; counted.
void TellRefusal(const QString &procedure, const platform::RuntimeError &e);
// How many refusals were told since the service started: a procedure that
// compares the count before and after knows whether it read everything.
long CallDatabaseRefusals();
// A quick look at the call database while it exists: another program's
// lock is waited on briefly (kQuickLookMs), for what a later tick can do
// as well.
inline constexpr int kQuickLookMs = 50;
class QuickLook : public dao::BusyTimeoutFor {
public:
    QuickLook() : dao::BusyTimeoutFor(std::min(dao::BusyTimeout(), kQuickLookMs)) {}
};

} // namespace sentrel
