#include "calls_generator.h"

#include "platform/dao.h"

#include <QDir>
#include <QFile>

namespace bench {

QString GeneratedCallsPassword() { return QStringLiteral("bench"); }

QString GeneratedCallDatabase() {
    static QString path;
    if (!path.isEmpty()) return path;
    path = QDir::currentPath() + "/bench-search-1m-d121.mdb";
    if (QFile::exists(path)) return path;
    const QString password = GeneratedCallsPassword();
    dao::CreateDatabase(path, {QStringLiteral(DATA_DIR "/calls-schema.sql"), QStringLiteral(DATA_DIR "/calls-content.sql")},
                        password);
    auto db = dao::OpenDatabase(path, false, false, ";PWD=" + password);
    // A local table stands in for the phone book's link (same columns and key).
    db.Execute("CREATE TABLE Telefonski_imenik_linked (Broj TEXT(32), Opis TEXT(50) COLLATE JET)");
    db.Execute("CREATE UNIQUE INDEX Telefonski_imenik_linked_Broj ON Telefonski_imenik_linked (Broj)");
    db.BeginTrans();
    const QString n = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
    db.Execute(n.arg(29) + "INSERT INTO Sektori (Opis, Sopstvenik) SELECT 'Department ' || i, 0 FROM n");
    db.Execute(n.arg(299) + "INSERT INTO Lokali (Lokal, Kod, Opis, Sektor) SELECT 100 + i, 'K' || (100 + i), "
                            "'Extension ' || i, CASE WHEN i < 120 THEN 1 ELSE 2 + i % 29 END FROM n");
    db.Execute(n.arg(39) + "INSERT INTO Izlezni_linii (Izlezna_linija, Telefonski_broj) SELECT 700 + i, '02311' || i FROM n");
    db.Execute(n.arg(199) + "INSERT INTO Korisnici (Access_code, Ime) SELECT 'A' || i, 'Holder ' || i FROM n");
    db.Execute(n.arg(1999) + "INSERT INTO Tarifi (Broj, Opis, Sekundi_impuls, Pocetok, Starten_trosok, Prag) "
                             "SELECT '0' || (10 + i % 90) || (i / 90), 'Zone ' || i, 30 + i % 60, 0, 1, 0 FROM n");
    // A year of calls in date and time order: mobile, international, long
    // distance and local numbers; one call in five incoming.
    db.Execute(n.arg(999999) +
               "INSERT INTO Razgovori (Data, Vreme, Izvor, Destinacija, Traenje_na_Zvonenje, Traenje, Traenje_String, Tip, "
               "Charge, Dialed, Cena, Kod, Centrala) "
               "SELECT date('2026-01-01', '+' || (i / 2740) || ' days'), time((i % 2740) * 31, 'unixepoch'), "
               "100 + i % 300, 700 + i % 40, i % 40, i % 900, '00:00''00\"', 'Outgoing', i % 5 <> 0, "
               "CASE i % 4 WHEN 0 THEN '07' WHEN 1 THEN '00' WHEN 2 THEN '02' ELSE '3' END || (1000000 + i * 7919 % 9000000), "
               "(i % 90) * 1.5, CASE WHEN i % 3 = 0 THEN 'A' || (i % 200) ELSE '' END, 'SMDR Fixed' FROM n");
    db.CommitTrans();
    db.Close();
    dao::ReleaseConnections();
    return path;
}

} // namespace bench
