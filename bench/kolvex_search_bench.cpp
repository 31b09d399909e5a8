// Searches over a generated call database of a year: a million calls, 300
// extensions in 30 departments, 40 lines, 200 code holders, 2,000 tariff
// prefixes. The statistics of all calls in one aggregate pass, set against
// the sqlite3 shell running the same aggregate on the same file (both in one
// run, with their ratio); a dialled-number prefix and one month to the first
// screen of rows; re-pricing all calls.
#include "calls_generator.h"
#include "desktop/calls/callstats.h"
#include "desktop/calls/querybuilder.h"
#include "desktop/calls/reprice.h"
#include "platform/dao.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <benchmark/benchmark.h>

namespace {

const QString kPassword = bench::GeneratedCallsPassword();
const QString kAllColumns = QStringLiteral(
    "Razgovori.Data, Razgovori.Vreme, Lokali.Kod, Razgovori.Destinacija, Izlezni_linii.Telefonski_broj, "
    "Razgovori.Dialed, Telefonski_imenik_linked.Opis, Razgovori.Traenje, Razgovori.Traenje_String, "
    "Razgovori.Traenje_na_Zvonenje, Korisnici.Ime, Razgovori.Tip, Razgovori.Charge, Razgovori.Centrala, "
    "Razgovori.Cena, Razgovori.Indeks");

QString callDatabase() { return bench::GeneratedCallDatabase(); }

dao::Database open() {
    auto db = dao::OpenDatabase(callDatabase(), false, false, ";PWD=" + kPassword);
    db.Optimize();
    return db;
}

const QString kAggregate = QStringLiteral(
    "SELECT Count(*), Sum(Charge=1), Sum(Traenje), Sum(Traenje * (Charge=1)), Sum(Cena) FROM Razgovori;");

// The statistics of every call, and the sqlite3 shell on the same aggregate.
void BM_StatisticsOfAllCalls(benchmark::State &state) {
    auto db = open();
    double ours = 0, shell = 0;
    long iterations = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto st = kolvex::Presmetaj_Statistika(db, QString(), kolvex::Uslovi{});
        benchmark::DoNotOptimize(st.brojOdlezni);
        ours += t.nsecsElapsed() / 1e6;
        state.PauseTiming();
        t.start();
        QProcess::execute("sqlite3", {callDatabase(), kAggregate});
        shell += t.nsecsElapsed() / 1e6;
        ++iterations;
        state.ResumeTiming();
    }
    state.counters["ours_ms"] = ours / iterations;
    state.counters["shell_ms"] = shell / iterations;
    state.counters["ratio"] = ours / shell;
}

// A prefix of dialled numbers and one month, through the builder, to the
// first screen of the call view.
void BM_PrefixAndMonthFirstScreen(benchmark::State &state) {
    auto db = open();
    kolvex::SostojbaNaPrebaruvanje s;
    s.Check[3] = s.Check[8] = s.Check[11] = true;
    s.Text2 = QStringLiteral("0712");
    s.dataStart = QDate(2026, 3, 1);
    s.dataEnd = QDate(2026, 3, 31);
    kolvex::Uslovi u;
    const auto r = kolvex::Izgradi_SQL(s, u, kAllColumns, {});
    long rows = 0;
    for (auto _ : state) {
        auto rs = db.OpenRecordset(r.upit.Tekst(), dao::dbOpenDynaset);
        for (int i = 0; i < 40 && !rs.Eof(); ++i, ++rows) {
            benchmark::DoNotOptimize(rs.Value("Dialed"));
            rs.MoveNext();
        }
        rs.Close();
    }
    state.counters["rows"] = double(rows) / state.iterations();
}

void BM_RepriceAllCalls(benchmark::State &state) {
    auto db = open();
    long batches = 0;
    for (auto _ : state) {
        auto r = kolvex::Recalculate_Ceni_na_Razgovori(db, QString(), [&](long, long) {
            ++batches;
            return true;
        });
        benchmark::DoNotOptimize(r.presmetani);
        state.counters["calls"] = r.presmetani;
        state.counters["errors"] = r.greski;
    }
    state.counters["batches"] = batches;
}

} // namespace

BENCHMARK(BM_StatisticsOfAllCalls)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PrefixAndMonthFirstScreen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RepriceAllCalls)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_MAIN();
