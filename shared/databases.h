// The call database: where it is, asking for another one, every opening with
// the automatic repair of a damaged file, and the phone book of the main
// database linked into it.
#pragma once

#include "platform/dao.h"
#include "shared/maindb.h" // the main database, which the phone-book link reads
#include "shared/state.h"

#include <QString>
#include <functional>

namespace kvshared {

inline const QString LinkName = QStringLiteral("Telefonski_imenik_linked");

// The call database, freshly opened; an invalid object when opening failed
// for another reason than damage (after a message). A failing step of the
// repair is thrown to the caller.
dao::Database Otvori_Baza_na_Razgovori();
// The same opening of a call database at a given path with a given connect
// text, whatever `baza` names now: for a window that keeps working on the
// database it first read.
dao::Database OpenCallDatabaseAt(const QString &filePath, const QString &connection);
// The connect text of the call database (";PWD=" and its password).
QString CallDatabaseConnect();
// The same, for a caller whose next steps need the database: an opening
// that failed (its message shown) raises error 91, so that the caller's
// handler ends the job there.
dao::Database OpenCallDatabaseOrRaise();
// The call database a window read first, kept for the window's life: its
// runs, writes and printouts go there whatever `baza` names since. The
// first use opens what `baza` names (invalid after the opening's message);
// a later use opens that path again should the connection be gone.
class KeptCallDatabase {
public:
    dao::Database Get();
    QString Path() const { return path_; }
    QString Connect() const { return connect_; }

private:
    dao::Database db_;
    QString path_, connect_;
};
void Update_Lokacija_na_Razgovori();
void Prasaj_za_Nova_Baza();
// Asked when a step finds a table that another program holds (error 3261):
// true tries the step again, false gives it up without a message. Without
// a question the error goes on as any other.
using LockedTableQuestion = std::function<bool(const platform::RuntimeError &)>;
// Runs a step again while it fails on a locked table and the question says
// so; false when the question gave it up. Other errors are thrown.
bool WhileLocked(const LockedTableQuestion &tryAgain, const std::function<void()> &step);

// Re-creates the phone-book link in the file, for the programs that read
// the link the file defines; this program's own connections read its own
// main database's phone book whatever the file names (every opening of a
// call database says so). A link that could not be deleted (given up at a
// lock) stays as the file defines it, and is not created again; a main
// database that cannot be read is not named in the file.
void Definiraj_Linkovi_kon_Tabeli(const LockedTableQuestion &tryAgain = {});
// The end's step: the phone-book link removed from the call database, an
// error reported under the procedure's name ("<procedure>. Greska broj").
void RemovePhoneBookLink(const QString &procedure);
void Kreiraj_Link_kon_Tabela(dao::Database &db, const QString &nameText, const QString &connection, const QString &source);
// False only when the deletion was given up at a lock.
bool Izbrisi_Tabela_od_Baza(dao::Database &db, const QString &nameText, const LockedTableQuestion &tryAgain = {});

// The columns of names and descriptions (table, column), which sort and
// compare in Jet's text order; numbers and keys keep the order of their
// bytes, which for digits is Jet's, so that their indexes serve ranges and
// joins.
const QList<QPair<QString, QString>> &NameColumns();
// Gives the name columns of a database made before they had it Jet's text
// order. A file that cannot be changed now (read-only, busy) keeps its
// order until a later opening.
void UseJetTextOrder(dao::Database &db);

// Gives a call database made before the limits' spending as money
// (Limit.Tekovna_suma CURRENCY, the stored values kept). A file that cannot
// be changed now (read-only, busy) keeps its type until a later opening.
void UseCurrencySpending(dao::Database &db);

// The steps of the automatic repair of a damaged call database at a path,
// opening it again with the connect text; shared with the capture service's
// own opener.
dao::Database RepairCallDatabase(const QString &filePath, const QString &connection, short &repairCount);

} // namespace kvshared
