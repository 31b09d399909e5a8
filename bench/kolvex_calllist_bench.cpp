// The call list window over the generated year of a million calls, through
// the real window, offscreen. Opening a list of every call (query, totals
// and statistics, the grid's first screen painted) set against the sqlite3
// shell running the statistics' one-pass aggregate on the same file in the
// same run, with their ratio; re-sorting the open list by the date, the price
// and the code holder's name (a joined column) set against the sqlite3
// shell's first row of the same ordered query, with the aggregates the
// re-sorts ran (none while the file is unchanged); and the date re-sort after
// a call stored through another connection, which computes the figures again;
// and the exact totals of every call against the shell's sum of the prices;
// and paging down the open list, a page of rows read, measured and painted,
// what the measuring of a page of rows costs;
// the open list's activation with nothing changed (no query but the data
// version), and after another connection re-priced a call (the rows and
// figures read again) against opening the list.
#include "calls_generator.h"
#include "program_folder.h"
#include "desktop/callmodel/callstats.h"
#include "desktop/calls/form2.h"
#include "desktop/mainwindow/mdiforma.h"
#include "desktop/state.h"
#include "platform/dao.h"
#include "platform/forms.h"
#include "shared/catalogue.h"
#include "shared/config.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

// A program folder whose KVX.INI names the generated call database, and the
// main window over it.
struct Program {
    bench::ProgramFolder folder{bench::GeneratedCallDatabase(), bench::GeneratedCallsPassword()};
    kolvex::MDIForma *g = nullptr;
    Program() {
        folder.LogIn(5);
        kolvex::state().Prvo_Aktiviranje = false; // no search form: the lists are made here
        g = kolvex::MDIForma::ShowWindow();
        g->resize(1200, 800);
    }
    ~Program() {
        // Deleted, not closed: the closing would drop the phone book's
        // stand-in table of the generated file.
        delete g;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Aggregates the lists' figures have run.
    int aggregates = 0;
    // A list of every call, shown with its first screen painted.
    kolvex::Form2 *openAll() {
        auto *f = new kolvex::Form2;
        f->Presmetka = [this](dao::Database &db, const QString &condition, const kolvex::CallConditions &u) {
            ++aggregates;
            return kolvex::ComputeStatistics(db, condition, u);
        };
        f->ShowWindow(g);
        f->DBGrid1->viewport()->repaint();
        return f;
    }
};

// The shell's time for a query; 0 when it cannot run it (a sort by a name
// column needs the collation only this program's connections know).
double shellMs(const QString &sql) {
    QElapsedTimer t;
    t.start();
    QProcess shell;
    shell.start("sqlite3", {bench::GeneratedCallDatabase(), sql});
    shell.waitForFinished(-1);
    return shell.exitCode() == 0 && shell.readAllStandardError().isEmpty() ? t.nsecsElapsed() / 1e6 : 0;
}

const QString kAggregate = QStringLiteral(
    "SELECT Count(*), Sum(Charge=1), Sum(Traenje), Sum(Traenje * (Charge=1)), Sum(Cena) FROM Razgovori;");

// Every opening of the call database gives the program's own phone book
// for the link's name, as the desktop's do; the generated file holds a
// stand-in table of that name, which keeps it.
void BM_OpenListOfAllCalls(benchmark::State &state) {
    Program p;
    double ours = 0, shell = 0;
    long rows = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        kolvex::Form2 *f = p.openAll();
        ours += t.nsecsElapsed() / 1e6;
        state.PauseTiming();
        rows = f->Label9->text().toLong();
        f->Form_Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        shell += shellMs(kAggregate);
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = ours / n;
    state.counters["shell_aggregate_ms"] = shell / n;
    state.counters["ratio"] = ours / shell;
    state.counters["calls"] = double(rows);
}

// A click on a heading of the open list; each click of the same heading
// turns the order of its first key (ascending, descending, ...).
void BM_ResortOpenList(benchmark::State &state) {
    Program p;
    kolvex::Form2 *f = p.openAll();
    const int column = int(state.range(0));
    double ours = 0, shell = 0;
    const int aggregatesBefore = p.aggregates;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        f->DBGrid1_HeadClick(column);
        f->DBGrid1->viewport()->repaint();
        ours += t.nsecsElapsed() / 1e6;
        state.PauseTiming();
        const QString sql = dao::TranslateJet(f->FormQuery.Text(), [](const QString &, const QString &c) {
            return c == QLatin1String("Dialed");
        });
        shell += shellMs(sql + " LIMIT 1;");
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = ours / n;
    state.counters["shell_first_row_ms"] = shell / n;
    if (shell > 0) state.counters["ratio"] = ours / shell;
    state.counters["aggregates"] = p.aggregates - aggregatesBefore;
    state.SetLabel(f->Koloni_na_Formata.value(column).Expression.toStdString());
    f->Form_Unload();
}

// Paging down the open list: each Page Down reads a page of rows, which
// the grid measures, and paints it.
void BM_PageDownOpenList(benchmark::State &state) {
    Program p;
    kolvex::Form2 *f = p.openAll();
    f->DBGrid1->setFocus();
    f->DBGrid1->setCurrentIndex(f->DBGrid1->model()->index(0, 0));
    double ours = 0, worst = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QTest::keyClick(f->DBGrid1, Qt::Key_PageDown);
        f->DBGrid1->viewport()->repaint();
        const double ms = t.nsecsElapsed() / 1e6;
        ours += ms;
        worst = std::max(worst, ms);
    }
    state.counters["page_ms"] = ours / double(state.iterations());
    state.counters["worst_page_ms"] = worst;
    state.counters["rows_a_page"] = f->DBGrid1->VisibleRows();
    f->Form_Unload();
}

// What measuring costs when a page of rows is read: pages of rows far
// apart (never in the cache) read through the grid's model with its
// measuring, and as many without it, the difference a page.
void BM_MeasureAPageOfRows(benchmark::State &state) {
    Program p;
    kolvex::Form2 *f = p.openAll();
    platform::BoundModel *m = f->DBGrid1->boundModel();
    m->fetchAll();
    const int page = f->DBGrid1->VisibleRows();
    const auto measuring = m->onRead;
    double with = 0, without = 0;
    int first = 1000;
    auto readPage = [&] {
        QElapsedTimer t;
        t.start();
        for (int r = first; r < first + page; ++r) m->index(r, 0).data(Qt::EditRole);
        first += 10 * page;
        return t.nsecsElapsed() / 1e6;
    };
    for (auto _ : state) {
        m->onRead = measuring;
        with += readPage();
        m->onRead = nullptr;
        without += readPage();
    }
    m->onRead = measuring;
    const double n = double(state.iterations());
    state.counters["page_with_ms"] = with / n;
    state.counters["page_without_ms"] = without / n;
    state.counters["measuring_ms"] = (with - without) / n;
    state.counters["rows_a_page"] = page;
    f->Form_Unload();
}

// The date re-sort after a call was stored through another connection: the
// figures are computed again. The call goes again after each click, so the
// file ends as it began.
void BM_ResortAfterStore(benchmark::State &state) {
    Program p;
    kolvex::Form2 *f = p.openAll();
    dao::Database other = dao::OpenDatabase(bench::GeneratedCallDatabase(), false, false,
                                            ";PWD=" + bench::GeneratedCallsPassword());
    const QString next = [&] {
        dao::Recordset rs = other.OpenRecordset("SELECT Max(Indeks) + 1 AS n FROM Razgovori", dao::dbOpenSnapshot);
        return rs.Value("n").toString();
    }();
    double ours = 0;
    const int aggregatesBefore = p.aggregates;
    for (auto _ : state) {
        state.PauseTiming();
        other.Execute("INSERT INTO Razgovori (Indeks, Data, Vreme, Izvor, Traenje, Charge) VALUES (" + next +
                      ", '2026-12-31', '23:59:59', '101', 1, 0)");
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        f->DBGrid1_HeadClick(0);
        f->DBGrid1->viewport()->repaint();
        ours += t.nsecsElapsed() / 1e6;
        state.PauseTiming();
        other.Execute("DELETE FROM Razgovori WHERE Indeks = " + next);
        state.ResumeTiming();
    }
    state.counters["ours_ms"] = ours / double(state.iterations());
    state.counters["aggregates"] = p.aggregates - aggregatesBefore;
    f->Form_Unload();
}

// The open list's activation while nothing was written to the file: one
// data-version read, no rows and no figures read again.
void BM_ActivateUnchanged(benchmark::State &state) {
    Program p;
    kolvex::Form2 *f = p.openAll();
    const int aggregatesBefore = p.aggregates;
    double ours = 0, check = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        emit p.g->MdiArea->subWindowActivated(f->Frame());
        ours += t.nsecsElapsed() / 1e3;
        // The check alone, without the panels and menus an activation sets.
        state.PauseTiming();
        t.restart();
        f->BringUpToDate();
        check += t.nsecsElapsed() / 1e3;
        state.ResumeTiming();
    }
    state.counters["ours_us"] = ours / double(state.iterations());
    state.counters["check_us"] = check / double(state.iterations());
    state.counters["aggregates"] = p.aggregates - aggregatesBefore;
    f->Form_Unload();
}

// The open list's activation after another connection re-priced a call:
// the rows and figures read again, on the call the grid stood on, set
// against opening the list in the same run. The price changes sign and goes
// back after each activation (read again then), so the file ends as it began.
void BM_ActivateAfterRepricingElsewhere(benchmark::State &state) {
    Program p;
    QElapsedTimer opening;
    opening.start();
    kolvex::Form2 *f = p.openAll();
    const double openMs = opening.nsecsElapsed() / 1e6;
    dao::Database other = dao::OpenDatabase(bench::GeneratedCallDatabase(), false, false,
                                            ";PWD=" + bench::GeneratedCallsPassword());
    f->DBGrid1->setCurrentIndex(f->DBGrid1->boundModel()->index(40, 0));
    const int aggregatesBefore = p.aggregates;
    double ours = 0;
    for (auto _ : state) {
        state.PauseTiming();
        other.Execute("UPDATE Razgovori SET Cena = -Cena WHERE Indeks = 2");
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        emit p.g->MdiArea->subWindowActivated(f->Frame());
        f->DBGrid1->viewport()->repaint();
        ours += t.nsecsElapsed() / 1e6;
        state.PauseTiming();
        other.Execute("UPDATE Razgovori SET Cena = -Cena WHERE Indeks = 2");
        emit p.g->MdiArea->subWindowActivated(f->Frame());
        state.ResumeTiming();
    }
    other.Close();
    state.counters["ours_ms"] = ours / double(state.iterations());
    state.counters["open_ms"] = openMs;
    state.counters["row_kept"] = f->DBGrid1->currentIndex().row() == 40;
    state.counters["aggregates"] = p.aggregates - aggregatesBefore;
    f->Form_Unload();
}

// The totals of every call (counts, durations and the exact sum of the
// prices, in parts on several connections) against the sqlite3 shell's
// floating-point sum of the prices alone, on the same file in the same run.
void BM_ExactTotalsOfEveryCall(benchmark::State &state) {
    dao::Database db = dao::OpenDatabase(bench::GeneratedCallDatabase(), false, false,
                                         ";PWD=" + bench::GeneratedCallsPassword());
    double ours = 0, shell = 0, worst = 0;
    QString total;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const kolvex::CallStatistics st = kolvex::ComputeStatistics(db, QString(), kolvex::CallConditions());
        const double ms = t.nsecsElapsed() / 1e6;
        ours += ms;
        worst = std::max(worst, ms);
        state.PauseTiming();
        total = st.PriceText();
        shell += shellMs(QStringLiteral("SELECT sum(Cena) FROM Razgovori;"));
        state.ResumeTiming();
    }
    db.Close();
    const double n = double(state.iterations());
    state.counters["ours_ms"] = ours / n;
    state.counters["ours_worst_ms"] = worst;
    state.counters["shell_sum_ms"] = shell / n;
    state.counters["ratio"] = ours / shell;
    state.SetLabel("total " + total.toStdString());
}

BENCHMARK(BM_OpenListOfAllCalls)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
// Date, price, the code holder's name, and the other names and the Yes/No
// column: the extension's code, the phone book's name, the call type, the
// exchange, charged.
BENCHMARK(BM_ResortOpenList)->Arg(0)->Arg(14)->Arg(10)->Arg(2)->Arg(6)->Arg(11)->Arg(13)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_MeasureAPageOfRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);
BENCHMARK(BM_PageDownOpenList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);
BENCHMARK(BM_ExactTotalsOfEveryCall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_ResortAfterStore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ActivateUnchanged)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(1000);
BENCHMARK(BM_ActivateAfterRepricingElsewhere)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv) { return bench::RunWindowBenchmarks(argc, argv); }
