// Opening call lists over a million stored calls: the first screen of rows
// must come at once, whatever the size of the table.
#include "platform/dao.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>

namespace {

const QString kPassword = QStringLiteral("bench");

QString callDatabase() {
    static QString path;
    if (!path.isEmpty()) return path;
    path = QDir::currentPath() + "/bench-calls-1m.mdb";
    if (QFile::exists(path)) return path;
    dao::CreateDatabase(path, {QStringLiteral(DATA_DIR "/calls-schema.sql"), QStringLiteral(DATA_DIR "/calls-content.sql")},
                        kPassword);
    auto db = dao::OpenDatabase(path, false, false, ";PWD=" + kPassword);
    db.BeginTrans();
    db.Execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 199) "
               "INSERT INTO Lokali (Lokal, Opis) SELECT 100 + i, 'Extension ' || i FROM n");
    db.Execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 29) "
               "INSERT INTO Izlezni_linii (Izlezna_linija, Telefonski_broj) SELECT 700 + i, '02311' || i FROM n");
    // A year of calls: a million rows in date and time order.
    db.Execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999999) "
               "INSERT INTO Razgovori (Data, Vreme, Izvor, Destinacija, Traenje_na_Zvonenje, Traenje, Traenje_String, Tip, "
               "Charge, Dialed, Cena, Kod, Centrala) "
               "SELECT date('2026-01-01', '+' || (i / 2740) || ' days'), time((i % 2740) * 31, 'unixepoch'), "
               "100 + i % 200, 700 + i % 30, i % 40, i % 900, '00:00''00\"', 'Outgoing', 1, "
               "'0' || (20000000 + i * 7919 % 9000000), (i % 90) * 1.5, '', 'SMDR Fixed' FROM n");
    db.CommitTrans();
    db.Close();
    dao::ReleaseConnections();
    return path;
}

const char *kCallList =
    "SELECT Razgovori.Data, Razgovori.Vreme, Razgovori.Izvor, Lokali.Opis, Razgovori.Destinacija, "
    "Izlezni_linii.Telefonski_broj, Razgovori.Dialed, Razgovori.Traenje, Razgovori.Traenje_String, "
    "Razgovori.Traenje_na_Zvonenje, Korisnici.Ime, Razgovori.Tip, Razgovori.Charge, Razgovori.Centrala, "
    "Razgovori.Cena, Razgovori.Indeks FROM ((Izlezni_linii RIGHT JOIN Razgovori ON Izlezni_linii.Izlezna_linija = "
    "Razgovori.Destinacija) LEFT JOIN Korisnici ON Razgovori.Kod = Korisnici.Access_code) LEFT JOIN Lokali ON "
    "Razgovori.Izvor = Lokali.Lokal";

void openAndShowScreen(benchmark::State &state, const QString &sql) {
    const QString path = callDatabase();
    for (auto _ : state) {
        auto db = dao::OpenDatabase(path, false, false, ";PWD=" + kPassword);
        auto rs = db.OpenRecordset(sql, dao::dbOpenDynaset);
        for (int i = 0; i < 40 && !rs.Eof(); ++i) {
            benchmark::DoNotOptimize(rs.Value("Dialed"));
            rs.MoveNext();
        }
        rs.Close();
        db.Close();
    }
}

void BM_CallListWholeYearByDate(benchmark::State &state) {
    openAndShowScreen(state, QString(kCallList) + " ORDER BY Razgovori.Data, Razgovori.Vreme");
}
void BM_CallListOneMonthOneExtension(benchmark::State &state) {
    openAndShowScreen(state, QString(kCallList) +
                                 " WHERE Razgovori.Data >= #3/1/2026# AND Razgovori.Data <= #3/31/2026# AND Razgovori.Izvor = '150'"
                                 " ORDER BY Razgovori.Data, Razgovori.Vreme");
}
void BM_CallListInternationalLike(benchmark::State &state) {
    openAndShowScreen(state, QString(kCallList) + " WHERE Razgovori.Dialed Like '02*' ORDER BY Razgovori.Data, Razgovori.Vreme");
}
void BM_CallListLastScreen(benchmark::State &state) {
    const QString path = callDatabase();
    for (auto _ : state) {
        auto db = dao::OpenDatabase(path, false, false, ";PWD=" + kPassword);
        auto rs = db.OpenRecordset(QString(kCallList) + " ORDER BY Razgovori.Data DESC, Razgovori.Vreme DESC");
        benchmark::DoNotOptimize(rs.Value("Dialed"));
        rs.Close();
    }
}

BENCHMARK(BM_CallListWholeYearByDate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CallListOneMonthOneExtension)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CallListInternationalLike)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CallListLastScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
