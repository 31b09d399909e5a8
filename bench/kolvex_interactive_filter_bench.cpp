// The interactive view's filter pages over the generated year of a million
// calls: the period page over the whole year with one dialled class ticked
// (international; mobile; local and others), behind the condition of a node
// (the largest department, 120 extensions and 400,000 calls; one busy
// extension). Each run builds the condition, opens the view's full query
// sorted by date and time to its first screen, and computes its totals in
// the view's one aggregate; the sqlite3 shell runs the same aggregate on the
// same file in the same run, with the ratio, and the same ordered query to
// its first screen.
#include "calls_generator.h"
#include "desktop/callmodel/callstats.h"
#include "desktop/callmodel/plan.h"
#include "desktop/interactive/filterbuilder.h"
#include "desktop/common/departments.h"
#include "platform/dao.h"

#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

const QString kAllColumns = QStringLiteral(
    "Razgovori.Data, Razgovori.Vreme, Lokali.Kod, Razgovori.Destinacija, Izlezni_linii.Telefonski_broj, "
    "Razgovori.Dialed, Telefonski_imenik_linked.Opis, Razgovori.Traenje, Razgovori.Traenje_String, "
    "Razgovori.Traenje_na_Zvonenje, Korisnici.Ime, Razgovori.Tip, Razgovori.Charge, Razgovori.Centrala, "
    "Razgovori.Cena, Razgovori.Indeks");

dao::Database open() {
    auto db = dao::OpenDatabase(bench::GeneratedCallDatabase(), false, false, ";PWD=" + bench::GeneratedCallsPassword());
    db.Optimize();
    return db;
}

// A query as the data layer gives it to SQLite.
QString translated(const QString &sql) {
    return dao::TranslateJet(sql, [](const QString &, const QString &column) {
        return column == "Dialed" || column == "Izvor";
    });
}

// The sqlite3 shell's time for a query; 0 when it fails.
double shellMs(const QString &sql) {
    QElapsedTimer t;
    t.start();
    QProcess shell;
    shell.start("sqlite3", {bench::GeneratedCallDatabase(), sql + ";"});
    shell.waitForFinished(-1);
    return shell.exitCode() == 0 && shell.readAllStandardError().isEmpty() ? t.nsecsElapsed() / 1e6 : 0;
}

// The view's aggregate over a condition.
QString aggregate(const QString &condition) {
    return translated("SELECT Count(*), Sum(Razgovori.Charge=True), Sum(Razgovori.Traenje), "
                      "Sum(Razgovori.Traenje * (Razgovori.Charge=True)), Sum(Razgovori.Cena) FROM Razgovori WHERE " +
                      condition);
}

// range(0): the node, 0 the largest department, 1 extension 101.
// range(1): the class, 1 international, 3 mobile, 4 local and others.
void BM_FilterPagesOverTheYear(benchmark::State &state) {
    auto db = open();
    const QString node = state.range(0) == 0 ? kolvex::Vrati_Lokali_od_Sektor(db, QStringLiteral("Razgovori.Izvor"), 1)
                                             : QStringLiteral("Razgovori.Izvor='101'");
    kolvex::FilterPages p;
    p.Check10 = p.Check30 = true;
    p.Data_Start1 = QDate(2026, 1, 1);
    p.Data_End1 = QDate(2026, 12, 31);
    p.Vreme_Start1 = p.Vreme_End1 = QTime(0, 0);
    p.Check[state.range(1)] = true;
    double build = 0, screen = 0, totals = 0, shell = 0, shellScreen = 0, worst = 0;
    long calls = 0, rows = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        kolvex::CallConditions u;
        const QString condition = node + " AND " + kolvex::Izgradi_SQL(p, u);
        const double built = t.nsecsElapsed() / 1e6;
        kolvex::CallQuery query{kAllColumns, condition, QStringLiteral("Razgovori.Data, Razgovori.Vreme")};
        auto rs = kolvex::OpenCallView(db, query);
        for (rows = 0; rows < 40 && !rs.Eof(); ++rows) {
            benchmark::DoNotOptimize(rs.Fields(0).Value());
            rs.MoveNext();
        }
        rs.Close();
        const double screened = t.nsecsElapsed() / 1e6;
        const kolvex::CallStatistics st = kolvex::ComputeStatistics(db, condition, u);
        const double whole = t.nsecsElapsed() / 1e6;
        calls = st.Broj();
        build += built;
        screen += screened - built;
        totals += whole - screened;
        worst = std::max(worst, whole);
        state.PauseTiming();
        shell += shellMs(aggregate(condition));
        shellScreen += shellMs(translated(query.Text()) + " LIMIT 40");
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["build_ms"] = build / n;
    state.counters["first_screen_ms"] = screen / n;
    state.counters["shell_first_screen_ms"] = shellScreen / n;
    state.counters["totals_ms"] = totals / n;
    state.counters["shell_totals_ms"] = shell / n;
    state.counters["ratio"] = shell > 0 ? totals / shell : 0;
    state.counters["worst_ms"] = worst;
    state.counters["calls"] = double(calls);
    state.counters["rows"] = double(rows);
}

} // namespace

BENCHMARK(BM_FilterPagesOverTheYear)
    ->ArgsProduct({{0, 1}, {1, 3, 4}})
    ->ArgNames({"node", "class"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_MAIN();
