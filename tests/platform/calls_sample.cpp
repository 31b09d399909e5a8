#include "calls_sample.h"

namespace sample {

long errorOf(const std::function<void()> &f) {
    try {
        f();
    } catch (const dao::Error &e) {
        return e.Number;
    }
    return 0;
}

const char *const kCallList =
    "SELECT Razgovori.Data, Razgovori.Vreme, Razgovori.Izvor, Lokali.Opis, Razgovori.Destinacija, "
    "Izlezni_linii.Telefonski_broj, Razgovori.Dialed, Razgovori.Traenje, Korisnici.Ime, Razgovori.Cena, "
    "Razgovori.Indeks FROM ((Izlezni_linii RIGHT JOIN Razgovori ON Izlezni_linii.Izlezna_linija = "
    "Razgovori.Destinacija) LEFT JOIN Korisnici ON Razgovori.Kod = Korisnici.Access_code) LEFT JOIN Lokali ON "
    "Razgovori.Izvor = Lokali.Lokal";

void AddCalls(dao::Database &db, long n) {
    db.BeginTrans();
    db.Execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 49) "
               "INSERT OR IGNORE INTO Lokali (Lokal, Opis) SELECT 100 + i, 'Extension ' || (100 + i) FROM n");
    db.Execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                              "INSERT INTO Razgovori (Data, Vreme, Izvor, Destinacija, Traenje, Tip, Charge, Dialed, Cena, Kod) "
                              "SELECT date('2026-01-01', '+' || (i / 100) || ' days'), time(28800 + (i % 100) * 60, 'unixepoch'), "
                              "100 + i % 50, 700 + i % 5, i % 600, 'Outgoing', 1, '0' || (2000000 + i), (i % 90) * 1.5, '' FROM n")
                   .arg(n - 1));
    db.CommitTrans();
}

CallFolder::CallFolder(long n) {
    path = folder.makeCallsDb();
    auto db = open();
    AddCalls(db, n);
}

CallFolder::~CallFolder() { dao::ReleaseConnections(); }

dao::Database CallFolder::open() const { return dao::OpenDatabase(path, false, false, ";PWD=" + fixture::CallsPassword()); }

} // namespace sample
