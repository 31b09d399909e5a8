// The call database: where it is, asking for another one, every opening with
// the automatic repair of a damaged file, and the phone book of the main
// database linked into it.
#pragma once

#include "platform/dao.h"
#include "shared/state.h"

#include <QString>

namespace kvshared {

inline const QString Ime_na_Linkot = QStringLiteral("Telefonski_imenik_linked");

// The call database, freshly opened; an invalid object when opening failed
// for another reason than damage (after a message). A failing step of the
// repair is thrown to the caller.
dao::Database Otvori_Baza_na_Razgovori();
// The same opening of a call database at a given path with a given connect
// text, whatever `baza` names now: for a window that keeps working on the
// database it first read.
dao::Database OpenCallDatabaseAt(const QString &pateka, const QString &konekcija);
// The connect text of the call database (";PWD=" and its password).
QString CallDatabaseConnect();
// The same, for a caller whose next steps need the database: an opening
// that failed (its message shown) raises error 91, so that the caller's
// handler ends the job there.
dao::Database OpenCallDatabaseOrRaise();
void Update_Lokacija_na_Razgovori();
void Prasaj_za_Nova_Baza();
void Definiraj_Linkovi_kon_Tabeli();
void Kreiraj_Link_kon_Tabela(dao::Database &db, const QString &ime, const QString &konekcija, const QString &izvor);
void Izbrisi_Tabela_od_Baza(dao::Database &db, const QString &ime);

// The steps of the automatic repair of a damaged call database at a path,
// opening it again with the connect text; shared with the capture service's
// own opener.
dao::Database Popravi_Baza(const QString &pateka, const QString &konekcija, short &brojPopravki);

} // namespace kvshared
