// Searches over a generated call database of a year: a million calls, 300
// extensions in 30 departments, 40 lines, 200 code holders, 2,000 tariff
// prefixes. The statistics of all calls in one aggregate pass, set against
// the sqlite3 shell running the same aggregate on the same file (both in one
// run, with their ratio); a dialled-number prefix and one month to the first
// screen of rows; a department of 120 extensions and 400,000 calls sorted by
// date and time to the first screen; every call sorted by each column of the
// browse model to the first screen, set against the sqlite3 shell's first
// row of the same ordered query; re-pricing all calls.
#include "calls_generator.h"
#include "desktop/callmodel/callstats.h"
#include "desktop/callmodel/querybuilder.h"
#include "desktop/callmodel/reprice.h"
#include "platform/dao.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <algorithm>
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

// The query as the data-access layer gives it to SQLite: the dialled number,
// a text column, takes its prefix patterns as ranges.
QString translated(const QString &sql) {
    return dao::TranslateJet(sql, [](const QString &, const QString &column) { return column == "Dialed"; });
}

// SQLite's plan of a query's first page (as the recordset reads it), one
// line per step: shown as the benchmark's label.
std::string planOfFirstPage(const QString &sql) {
    QProcess shell;
    shell.start("sqlite3", {callDatabase(), "EXPLAIN QUERY PLAN " + translated(sql) + " LIMIT 129;"});
    shell.waitForFinished(60000);
    QStringList steps;
    for (const QString &line : QString::fromUtf8(shell.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        if (!line.startsWith("QUERY PLAN")) steps << line.section("--", 1).trimmed();
    return steps.join(" / ").toStdString();
}

// A call list's first sort: its first column, date and time.
const QString kByDateAndTime = QStringLiteral("Razgovori.Data, Razgovori.Vreme");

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

// A prefix of dialled numbers and one month, through the builder, sorted by
// date and time, to the first screen of the call view.
void BM_PrefixAndMonthFirstScreen(benchmark::State &state) {
    auto db = open();
    kolvex::SostojbaNaPrebaruvanje s;
    s.Check[3] = s.Check[8] = s.Check[11] = true;
    s.Text2 = QStringLiteral("0712");
    s.dataStart = QDate(2026, 3, 1);
    s.dataEnd = QDate(2026, 3, 31);
    kolvex::Uslovi u;
    auto r = kolvex::Izgradi_SQL(s, u, kAllColumns, {});
    r.upit.Redosled = kByDateAndTime;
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
    state.SetLabel(planOfFirstPage(r.upit.Tekst()));
}

// Department 1 of the generated file: 120 extensions, 400,000 calls. Its
// condition in the form the department procedure writes it.
const long kDepartment = 1;
kolvex::DepartmentLookup departments(dao::Database &db) {
    kolvex::DepartmentLookup d;
    d.Lokali = [&db](const QString &pole, long sektor) {
        QStringList lokali;
        auto rs = db.OpenRecordset("SELECT Lokal FROM Lokali WHERE Sektor = " + QString::number(sektor), dao::dbOpenSnapshot);
        for (; !rs.Eof(); rs.MoveNext()) lokali << "'" + rs.Value("Lokal").toString() + "'";
        return lokali.isEmpty() ? QString() : pole + " IN (" + lokali.join(", ") + ")";
    };
    d.Kodovi = [](long) { return QString(); };
    return d;
}

// The first screen of a query: opened as the grid opens it, 40 rows read.
long firstScreen(dao::Database &db, const QString &sql) {
    auto rs = db.OpenRecordset(sql, dao::dbOpenDynaset);
    long rows = 0;
    for (; rows < 40 && !rs.Eof(); ++rows) {
        benchmark::DoNotOptimize(rs.Fields(0).Value());
        rs.MoveNext();
    }
    rs.Close();
    return rows;
}

// The sqlite3 shell on the same ordered query: the time until its first row
// is printed (the shell is stopped then).
double shellFirstRowMs(const QString &sql) {
    QProcess shell;
    QElapsedTimer t;
    t.start();
    shell.start("sqlite3", {callDatabase(), sql + ";"});
    QByteArray out;
    while (!out.contains('\n') && shell.waitForReadyRead(60000)) out += shell.readAllStandardOutput();
    const double ms = t.nsecsElapsed() / 1e6;
    shell.kill();
    shell.waitForFinished();
    return ms;
}

// The department's calls, sorted by date and time (a call list's first
// column), to the first screen.
void BM_DepartmentFirstScreen(benchmark::State &state) {
    auto db = open();
    kolvex::SostojbaNaPrebaruvanje s;
    s.Check[1] = true;
    s.lokal = {kolvex::IzborLokal::Sektor, kDepartment, QString(), QStringLiteral("@ Department 0")};
    s.dataStart = s.dataEnd = QDate(2026, 1, 1);
    kolvex::Uslovi u;
    auto r = kolvex::Izgradi_SQL(s, u, kAllColumns, departments(db));
    r.upit.Redosled = kByDateAndTime;
    long rows = 0;
    for (auto _ : state) rows = firstScreen(db, r.upit.Tekst());
    state.counters["rows"] = rows;
    state.SetLabel(planOfFirstPage(r.upit.Tekst()));
    auto n = db.OpenRecordset("SELECT Count(*) AS n FROM Razgovori WHERE " + r.upit.Uslov, dao::dbOpenSnapshot);
    state.counters["calls"] = n.Value("n").toDouble();
}

// Every call sorted by each column of the browse model: our first screen
// against the sqlite3 shell's first row of the same ordered query.
void BM_SortByColumnFirstScreen(benchmark::State &state) {
    // The sort expressions of the browse model's columns, in column order.
    static const char *const sorts[] = {
        "Razgovori.Data, Razgovori.Vreme", "Razgovori.Vreme, Razgovori.Data",
        "Lokali.Kod, Razgovori.Data, Razgovori.Vreme", "Razgovori.Destinacija, Razgovori.Data, Razgovori.Vreme",
        "Izlezni_linii.Telefonski_broj, Razgovori.Data, Razgovori.Vreme", "Razgovori.Dialed, Razgovori.Data, Razgovori.Vreme",
        "Telefonski_imenik_linked.Opis, Razgovori.Data, Razgovori.Vreme", "Razgovori.Traenje, Razgovori.Data, Razgovori.Vreme",
        "Razgovori.Traenje_String, Razgovori.Data, Razgovori.Vreme",
        "Razgovori.Traenje_na_Zvonenje, Razgovori.Data, Razgovori.Vreme", "Korisnici.Ime, Razgovori.Data, Razgovori.Vreme",
        "Razgovori.Tip, Razgovori.Data, Razgovori.Vreme", "Razgovori.Charge, Razgovori.Data, Razgovori.Vreme",
        "Razgovori.Centrala, Razgovori.Data, Razgovori.Vreme", "Razgovori.Cena, Razgovori.Data, Razgovori.Vreme",
        "Razgovori.Indeks, Razgovori.Data, Razgovori.Vreme"};
    const QString sort = QLatin1String(sorts[state.range(0)]);
    auto db = open();
    kolvex::Upit upit;
    upit.Koloni = kAllColumns;
    upit.Redosled = sort;
    double ours = 0, shell = 0, shellPage = 0;
    long iterations = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(firstScreen(db, upit.Tekst()));
        ours += t.nsecsElapsed() / 1e6;
        state.PauseTiming();
        shell += shellFirstRowMs(translated(upit.Tekst()));
        shellPage += shellFirstRowMs(translated(upit.Tekst()) + " LIMIT 129");
        ++iterations;
        state.ResumeTiming();
    }
    state.SetLabel(sort.section(',', 0, 0).toStdString());
    state.counters["ours_ms"] = ours / iterations;
    state.counters["shell_ms"] = shell / iterations;
    state.counters["ratio"] = ours / shell;
    state.counters["bound_ms"] = std::max(50.0, 2 * shell / iterations);
    // The shell limited to the rows of our first page, as our recordset
    // reads it (a sort keeps only the first rows).
    state.counters["shell_page_ms"] = shellPage / iterations;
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
BENCHMARK(BM_DepartmentFirstScreen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SortByColumnFirstScreen)->DenseRange(0, 15)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RepriceAllCalls)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_MAIN();
