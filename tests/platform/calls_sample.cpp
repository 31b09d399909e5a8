/*
 * Makes and inspects databases for the platform tests. CreateFromSchema and CallFolder create
 * files through dao, and AddCalls fills a call database with a fixed pattern, so each row can be
 * predicted from its number. QueryPlan reads SQLite's plan through a handle of its own, and
 * errorOf turns a raised RuntimeError into its number.
 */
#include "calls_sample.h"
#include "platform/dao_internal.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace sample {

QString CreateFromSchema(const QString &folder, const char *schema) {
    const QString sql = folder + "/schema.sql";
    QFile f(sql);
    // Truncate makes a second call in the same folder replace the earlier schema instead of
    // appending to it.
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(schema);
    f.close();
    const QString file = folder + "/t.mdb";
    dao::CreateDatabase(file, {sql}, "secret");
    return file;
}

QString QueryPlan(const QString &file, const QString &sql) {
    sqlite3 *h = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    dao::RegisterJetCollation(h); // for the columns and indexes in Jet's text order
    sqlite3_stmt *st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(h, ("EXPLAIN QUERY PLAN " + sql).toUtf8().constData(), -1, &st, nullptr), SQLITE_OK)
        << sql.toStdString();
    QString plan;
    while (sqlite3_step(st) == SQLITE_ROW)
        plan += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 3))) + "\n";
    sqlite3_finalize(st);
    sqlite3_close(h);
    return plan;
}

long errorOf(const std::function<void()> &f) {
    try {
        f();
    } catch (const platform::RuntimeError &e) {
        // Only RuntimeError is caught; any other exception passes to the caller.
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
    // i runs from 0 to 49, giving extensions 100 to 149; OR IGNORE skips an extension that is
    // already present instead of failing.
    db.Execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 49) "
               "INSERT OR IGNORE INTO Lokali (Lokal, Opis) SELECT 100 + i, 'Extension ' || (100 + i) FROM n");
    // The bound n - 1 lets i run from 0 to n - 1, so exactly n calls are made. For i = 250: two
    // days after the start date, at second 28800 + 50 * 60 = 31800 (08:50:00), from extension 100,
    // Dialed 02000250, Cena 70 * 1.5 = 105.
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
