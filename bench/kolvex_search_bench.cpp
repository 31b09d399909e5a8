// Searches over a generated call database of a year: a million calls, 300
// extensions in 30 departments, 40 lines, 200 code holders, 2,000 tariff
// prefixes. The statistics of all calls in one aggregate pass, set against
// the sqlite3 shell running the same aggregate on the same file (both in one
// run, with their ratio); a dialled-number prefix and one month to the first
// screen of rows; a department of 120 extensions and 400,000 calls sorted by
// date and time to the first screen; every call sorted by each column of the
// browse model to the first screen, set against the sqlite3 shell's first
// row of the same ordered query; re-pricing all calls; and every kind of
// search users run, each to its first screen and its totals, the totals set
// against the sqlite3 shell's best plan for the same aggregate.
#include "calls_generator.h"
#include "desktop/callmodel/callstats.h"
#include "desktop/callmodel/plan.h"
#include "desktop/callmodel/querybuilder.h"
#include "desktop/callmodel/reprice.h"
#include "desktop/common/departments.h"
#include "platform/dao.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <vector>
#include <benchmark/benchmark.h>
#include <functional>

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
        auto st = kolvex::ComputeStatistics(db, QString(), kolvex::CallConditions{});
        benchmark::DoNotOptimize(st.outgoingCount);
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
    kolvex::SearchState s;
    s.dialled = s.userPrefix = s.days = true;
    s.Text2 = QStringLiteral("0712");
    s.dataStart = QDate(2026, 3, 1);
    s.dataEnd = QDate(2026, 3, 31);
    kolvex::CallConditions u;
    auto r = kolvex::Izgradi_SQL(s, u, kAllColumns, {});
    r.query.Order = kByDateAndTime;
    long rows = 0;
    for (auto _ : state) {
        auto rs = db.OpenRecordset(r.query.Text(), dao::dbOpenDynaset);
        for (int i = 0; i < 40 && !rs.Eof(); ++i, ++rows) {
            benchmark::DoNotOptimize(rs.Value("Dialed"));
            rs.MoveNext();
        }
        rs.Close();
    }
    state.counters["rows"] = double(rows) / state.iterations();
    state.SetLabel(planOfFirstPage(r.query.Text()));
}

// Department 1 of the generated file: 120 extensions, 400,000 calls.
const long kDepartment = 1;

// The department lookup of the search form, on the benchmark's connection.
kolvex::DepartmentLookup departments(dao::Database &db) {
    kolvex::DepartmentLookup d;
    d.Lokali = [&db](const QString &fieldText, long departmentId) { return kolvex::Vrati_Lokali_od_Sektor(db, fieldText, departmentId); };
    d.Codes = [](long) { return QString(); };
    return d;
}

// The first screen of an opened list: 40 rows read, as the grid reads them.
long firstScreenOf(dao::Recordset rs) {
    long rows = 0;
    for (; rows < 40 && !rs.Eof(); ++rows) {
        benchmark::DoNotOptimize(rs.Fields(0).Value());
        rs.MoveNext();
    }
    rs.Close();
    return rows;
}

// The first screen of a query: opened as the grid opens it, 40 rows read.
long firstScreen(dao::Database &db, const QString &sql) { return firstScreenOf(db.OpenRecordset(sql, dao::dbOpenDynaset)); }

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
    kolvex::SearchState s;
    s.extension = true;
    s.extensionNumber = {kolvex::ChosenExtension::Sektor, kDepartment, QString(), QStringLiteral("@ Department 0")};
    s.dataStart = s.dataEnd = QDate(2026, 1, 1);
    kolvex::CallConditions u;
    auto r = kolvex::Izgradi_SQL(s, u, kAllColumns, departments(db));
    r.query.Order = kByDateAndTime;
    long rows = 0;
    for (auto _ : state) rows = firstScreen(db, r.query.Text());
    state.counters["rows"] = rows;
    state.SetLabel(planOfFirstPage(r.query.Text()));
    auto n = db.OpenRecordset("SELECT Count(*) AS n FROM Razgovori WHERE " + r.query.Condition, dao::dbOpenSnapshot);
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
    kolvex::CallQuery query;
    query.Koloni = kAllColumns;
    query.Order = sort;
    double ours = 0, shell = 0, shellPage = 0;
    long iterations = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(firstScreen(db, query.Text()));
        ours += t.nsecsElapsed() / 1e6;
        state.PauseTiming();
        shell += shellFirstRowMs(translated(query.Text()));
        shellPage += shellFirstRowMs(translated(query.Text()) + " LIMIT 129");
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


// The kinds of search users run, as the search form builds them.
struct Kind {
    const char *name;
    std::function<void(kolvex::SearchState &)> set;
};

void period(kolvex::SearchState &s, QDate from, QDate to) {
    s.days = true;
    s.dataStart = from;
    s.dataEnd = to;
}
void classes(kolvex::SearchState &s, std::initializer_list<bool kolvex::SearchState::*> chosen) {
    s.dialled = true;
    for (bool kolvex::SearchState::*c : chosen) s.*c = true;
}
void extension(kolvex::SearchState &s, const QString &extensionNumber) {
    s.extension = true;
    s.extensionNumber = {kolvex::ChosenExtension::Lokal, 0, extensionNumber, extensionNumber};
}
void department(kolvex::SearchState &s, long departmentId) {
    s.extension = true;
    s.extensionNumber = {kolvex::ChosenExtension::Sektor, departmentId, QString(), QStringLiteral("@ Department")};
}
void holder(kolvex::SearchState &s, const QString &code) {
    s.user = true;
    s.hasUser = true;
    s.accessCode = code;
    s.nameText = QStringLiteral("Holder");
}
void duration(kolvex::SearchState &s, const char *from, const char *to) {
    s.duration = true;
    const QStringList a = QString::fromLatin1(from).split(':'), b = QString::fromLatin1(to).split(':');
    s.traenje = {a[0], a[1], a[2], b[0], b[1], b[2]};
}
void price(kolvex::SearchState &s, const char *from, const char *to) {
    s.price = true;
    s.Text4 = QLatin1String(from);
    s.Text5 = QLatin1String(to);
}
void times(kolvex::SearchState &s, const char *from, const char *to) {
    s.timeOfDay = true;
    const QStringList a = QString::fromLatin1(from).split(':'), b = QString::fromLatin1(to).split(':');
    s.vreme = {a[0], a[1], a[2], b[0], b[1], b[2]};
}
// Check numbers of the classes: 4 international, 5 mobile, 6 long
// distance, 7 local and others, 8 the typed prefix, 9 incoming.
const std::vector<Kind> &kinds() {
    static const std::vector<Kind> k = {
        {"all calls", [](auto &) {}},
        {"one month", [](auto &s) { period(s, QDate(2026, 3, 1), QDate(2026, 3, 31)); }},
        {"year end across the new year", [](auto &s) { period(s, QDate(2026, 12, 20), QDate(2027, 1, 10)); }},
        {"one extension", [](auto &s) { extension(s, "105"); }},
        {"one holder", [](auto &s) { holder(s, "A3"); }},
        {"small department (5)", [](auto &s) { department(s, 4); }},
        {"middle department (30)", [](auto &s) { department(s, 3); }},
        {"largest department (120)", [](auto &s) { department(s, 1); }},
        {"international", [](auto &s) { classes(s, {&kolvex::SearchState::international}); }},
        {"long distance", [](auto &s) { classes(s, {&kolvex::SearchState::longDistance}); }},
        {"mobile", [](auto &s) { classes(s, {&kolvex::SearchState::mobile}); }},
        {"local and others", [](auto &s) { classes(s, {&kolvex::SearchState::localAndOthers}); }},
        {"international with mobile", [](auto &s) { classes(s, {&kolvex::SearchState::international, &kolvex::SearchState::mobile}); }},
        {"local with international", [](auto &s) { classes(s, {&kolvex::SearchState::localAndOthers, &kolvex::SearchState::international}); }},
        {"incoming only", [](auto &s) { classes(s, {&kolvex::SearchState::incoming}); }},
        {"short prefix 07", [](auto &s) { classes(s, {&kolvex::SearchState::userPrefix}), s.Text2 = "07"; }},
        {"long prefix", [](auto &s) { classes(s, {&kolvex::SearchState::userPrefix}), s.Text2 = "07123"; }},
        {"short prefix with international", [](auto &s) { classes(s, {&kolvex::SearchState::userPrefix, &kolvex::SearchState::international}), s.Text2 = "2"; }},
        {"prefix with a letter", [](auto &s) { classes(s, {&kolvex::SearchState::userPrefix}), s.Text2 = "0712a"; }},
        {"prefix with a letter in capitals", [](auto &s) { classes(s, {&kolvex::SearchState::userPrefix}), s.Text2 = "07A"; }},
        {"prefix with a blank", [](auto &s) { classes(s, {&kolvex::SearchState::userPrefix}), s.Text2 = "0712 3"; }},
        {"duration 1 to 3 minutes", [](auto &s) { duration(s, "0:1:0", "0:3:0"); }},
        {"long calls only", [](auto &s) { duration(s, "0:30:0", "0:0:0"); }},
        {"price 5 to 10", [](auto &s) { price(s, "5", "10"); }},
        {"high price", [](auto &s) { price(s, "300", "0"); }},
        {"time of day across midnight", [](auto &s) { times(s, "22:0:0", "6:0:0"); }},
        {"working hours of one week",
         [](auto &s) { period(s, QDate(2026, 5, 11), QDate(2026, 5, 15)), times(s, "8:0:0", "16:0:0"); }},
        {"department, month, international",
         [](auto &s) { department(s, 2), period(s, QDate(2026, 6, 1), QDate(2026, 6, 30)), classes(s, {&kolvex::SearchState::international}); }},
        {"extension, incoming, duration",
         [](auto &s) { extension(s, "130"), classes(s, {&kolvex::SearchState::incoming}), duration(s, "0:2:0", "0:0:0"); }},
        {"holder, mobile, price bound", [](auto &s) { holder(s, "A150"), classes(s, {&kolvex::SearchState::mobile}), price(s, "20", "0"); }},
    };
    return k;
}

// The sqlite3 shell's time for one statement, by its own timer (without
// starting the shell and reading the schema); its first line of output
// goes to result.
double shellRunMs(const QString &sql, QString *result = nullptr) {
    QProcess shell;
    shell.start("sqlite3", {callDatabase()});
    shell.waitForStarted();
    shell.write((".timer on\n" + sql + ";\n.quit\n").toUtf8());
    shell.closeWriteChannel();
    shell.waitForFinished(120000);
    const QString out = QString::fromUtf8(shell.readAllStandardOutput());
    if (result) *result = out.section('\n', 0, 0);
    const int at = out.lastIndexOf("Run Time: real ");
    return at < 0 ? -1 : out.mid(at + 15).section(' ', 0, 0).toDouble() * 1000;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct KindRow {
    std::string name;
    double calls, firstScreen, totals, shellBest, ratio, plainFirst, plainTotals;
    bool within;
};
std::vector<KindRow> &kindTable() {
    static std::vector<KindRow> rows;
    return rows;
}

// One kind: the first screen as a call list opens it (the plan chosen,
// the recordset opened, 40 rows read), the totals as the list computes
// them, and the shell's best for the same aggregate: the faster of its own
// plan and of the plan with the indexes turned off. Medians of three runs.
void BM_SearchKind(benchmark::State &state) {
    const Kind &kind = kinds()[size_t(state.range(0))];
    auto db = open();
    kolvex::SearchState s;
    s.dataStart = s.dataEnd = QDate(2026, 1, 1);
    kind.set(s);
    kolvex::CallConditions u;
    auto r = kolvex::Izgradi_SQL(s, u, kAllColumns, departments(db));
    if (!r.success) {
        state.SkipWithError(r.message.toStdString().c_str());
        return;
    }
    r.query.Order = kByDateAndTime;
    QString where = r.query.Condition.isEmpty() ? QString() : " WHERE " + translated(r.query.Condition);
    // The shell has no Jet patterns (the program registers them): those the
    // translation leaves are written as GLOB, which reads * and character
    // lists alike; a letter outside a list is written as a list of its two
    // cases, as LIKE compares letters.
    static const QRegularExpression like(QStringLiteral("(\"?\\w+\"?)\\s+like\\s+'([^']*)'"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (auto m = like.match(where); m.hasMatch(); m = like.match(where, m.capturedStart() + 1)) {
        QString glob;
        bool inList = false;
        for (QChar c : m.captured(2)) {
            inList = c == '[' || (inList && c != ']');
            glob += !inList && c.isLetter() ? QString("[%1%2]").arg(c.toLower(), c.toUpper()) : QString(c);
        }
        where.replace(m.capturedStart(), m.capturedLength(), m.captured(1) + " GLOB '" + glob + "'");
    }
    const QString aggregate = "SELECT Count(*), Sum(Charge=1), Sum(Traenje), Sum(Traenje * (Charge=1)), Sum(Cena) FROM Razgovori";
    std::vector<double> first, totals, shellBest, plainFirst, plainTotals;
    long calls = 0;
    kolvex::CallStatistics figures;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(firstScreenOf(kolvex::OpenCallView(db, r.query)));
        first.push_back(t.nsecsElapsed() / 1e6);
        t.start();
        figures = kolvex::ComputeStatistics(db, r.query.Condition, u);
        totals.push_back(t.nsecsElapsed() / 1e6);
        calls = figures.Broj();
        state.PauseTiming();
        shellBest.push_back(std::min(shellRunMs(aggregate + where), shellRunMs(aggregate + " NOT INDEXED" + where)));
        // SQLite's own plan alone, as the lists ran before: the query opened
        // as it stands, the totals in one aggregate.
        t.start();
        benchmark::DoNotOptimize(firstScreen(db, r.query.Text()));
        plainFirst.push_back(t.nsecsElapsed() / 1e6);
        t.start();
        auto plain = db.OpenRecordset("SELECT Count(*) AS n, Sum(Razgovori.Charge=True) AS o, Sum(Razgovori.Traenje) AS t, "
                                      "SumCurrency(Razgovori.Cena) AS c FROM Razgovori" +
                                          (r.query.Condition.isEmpty() ? QString() : " WHERE " + r.query.Condition),
                                      dao::dbOpenSnapshot);
        benchmark::DoNotOptimize(plain.Value("n"));
        plain.Close();
        plainTotals.push_back(t.nsecsElapsed() / 1e6);
        state.ResumeTiming();
    }
    // The figures are those of the shell's plain aggregate (count, charged
    // calls, duration).
    QString plain;
    shellRunMs(aggregate + where, &plain);
    const QStringList f = plain.split('|');
    if (f.size() < 3 || f[0].toLongLong() != figures.Broj() || f[1].toLongLong() != figures.outgoingCount ||
        f[2].toLongLong() != figures.Traenje()) {
        state.SkipWithError(("figures differ from the plain aggregate: " + plain).toStdString().c_str());
        return;
    }
    KindRow row{kind.name, double(calls), median(first), median(totals), median(shellBest), 0,
                median(plainFirst), median(plainTotals), false};
    row.ratio = row.totals / row.shellBest;
    row.within = row.firstScreen <= 300 && row.totals <= std::max(1.5 * row.shellBest, row.shellBest + 50);
    kindTable().push_back(row);
    state.SetLabel(kind.name);
    state.counters["calls"] = row.calls;
    state.counters["first_ms"] = row.firstScreen;
    state.counters["totals_ms"] = row.totals;
    state.counters["shell_best_ms"] = row.shellBest;
    state.counters["ratio"] = row.ratio;
    state.counters["own_plan_first_ms"] = row.plainFirst;
    state.counters["own_plan_totals_ms"] = row.plainTotals;
}

void printKindTable() {
    if (kindTable().empty()) return;
    // The last two columns: SQLite's own plan alone on the same file, as
    // the lists opened and totalled before their plans were chosen.
    std::printf("\n%-34s %9s %10s %10s %11s %6s %7s %11s %12s\n", "kind", "calls", "first ms", "totals ms", "shell best",
                "ratio", "within", "own first", "own totals");
    for (const KindRow &r : kindTable())
        std::printf("%-34s %9.0f %10.1f %10.1f %11.1f %6.2f %7s %11.1f %12.1f\n", r.name.c_str(), r.calls, r.firstScreen,
                    r.totals, r.shellBest, r.ratio, r.within ? "yes" : "NO", r.plainFirst, r.plainTotals);
}

void BM_RepriceAllCalls(benchmark::State &state) {
    auto db = open();
    long batches = 0;
    for (auto _ : state) {
        auto r = kolvex::Recalculate_Ceni_na_Razgovori(db, QString(), [&](long, long) {
            ++batches;
            return true;
        });
        benchmark::DoNotOptimize(r.computed);
        state.counters["calls"] = r.computed;
        state.counters["errors"] = r.errorCount;
    }
    state.counters["batches"] = batches;
}

} // namespace

BENCHMARK(BM_StatisticsOfAllCalls)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PrefixAndMonthFirstScreen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DepartmentFirstScreen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SortByColumnFirstScreen)->DenseRange(0, 15)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RepriceAllCalls)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SearchKind)->DenseRange(0, 29)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    printKindTable();
    benchmark::Shutdown();
    return 0;
}
