// The interactive view over the generated year of a million calls, through
// the real window, offscreen: filling the selection tree when the view
// opens; and a click on a node (the largest department, a middle and a
// small one, a busy extension, a user, a line): the grid's first screen (its query opened and
// painted, the full result opened), the statistics (one exact aggregate over
// the node's condition, as the view computes them) set against the sqlite3
// shell's best time for the same aggregates on the same file in the same
// run (through the index, or for a department's list also by a pass over
// the table), and the whole click.
#include "calls_generator.h"
#include "program_folder.h"
#include "desktop/interactive/interaktiven_pregled.h"
#include "desktop/mainwindow/mdiforma.h"
#include "desktop/state.h"
#include "platform/dao.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

namespace {

struct Program {
    bench::ProgramFolder folder{bench::GeneratedCallDatabase(), bench::GeneratedCallsPassword()};
    kolvex::MDIForma *g = nullptr;
    Program() {
        folder.LogIn(5);
        kolvex::state().Prvo_Aktiviranje = false;
        g = kolvex::MDIForma::ShowWindow();
        g->resize(1200, 800);
    }
    ~Program() {
        delete g;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    kolvex::Interaktiven_Pregled *open() {
        g->meniPregledRazgovoriInteraktivno_Click();
        return kolvex::Interaktiven_Pregled::Opened();
    }
};

void close(kolvex::Interaktiven_Pregled *v) {
    v->Form_Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

double shellMs(const QString &sql) {
    QElapsedTimer t;
    t.start();
    QProcess shell;
    shell.start("sqlite3", {bench::GeneratedCallDatabase(), sql});
    shell.waitForFinished(-1);
    return shell.exitCode() == 0 && shell.readAllStandardError().isEmpty() ? t.nsecsElapsed() / 1e6 : 0;
}

QTreeWidgetItem *node(kolvex::Interaktiven_Pregled &v, const QString &key) {
    for (QTreeWidgetItemIterator it(v.Drvo1); *it; ++it)
        if (kolvex::Nodes::KeyOf(*it) == key) return *it;
    return nullptr;
}

void BM_FillTree(benchmark::State &state) {
    Program p;
    double ms = 0;
    int nodes = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        kolvex::Interaktiven_Pregled *v = p.open();
        ms += t.nsecsElapsed() / 1e6;
        state.PauseTiming();
        nodes = 0;
        for (QTreeWidgetItemIterator it(v->Drvo1); *it; ++it) ++nodes;
        close(v);
        state.ResumeTiming();
    }
    state.counters["ours_ms"] = ms / double(state.iterations());
    state.counters["nodes"] = nodes;
}

const char *const kNodes[] = {"Sektori_1", "Sektori_3", "Sektori_5", "Lokali_100", "Korisnici_A5", "Izlezni Linii_700"};

void BM_NodeClick(benchmark::State &state) {
    Program p;
    kolvex::Interaktiven_Pregled *v = p.open();
    const QString key = QLatin1String(kNodes[state.range(0)]);
    QTreeWidgetItem *n = node(*v, key);
    if (!n) {
        state.SkipWithError("no such node");
        return;
    }
    double whole = 0, firstScreen = 0, stats = 0, shell = 0;
    long calls = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        v->Drvo1_NodeClick(n);
        v->DBGrid1->viewport()->repaint();
        whole += t.nsecsElapsed() / 1e6;
        state.PauseTiming();
        calls = v->Label104->text().toLong();
        const QString condition = v->RepricingCondition();
        // The first screen alone: the two results opened and painted (a
        // sort to the same order does just that, without the figures).
        v->DBGrid1_HeadClick(0);
        t.restart();
        v->DBGrid1_HeadClick(0);
        v->DBGrid1->viewport()->repaint();
        firstScreen += t.nsecsElapsed() / 1e6;
        t.restart();
        v->Presmetaj_Statistiki();
        stats += t.nsecsElapsed() / 1e6;
        const QString where = dao::TranslateJet("SELECT * FROM Razgovori WHERE " + condition,
                                                [](const QString &, const QString &c) {
                                                    return c == QLatin1String("Izvor") || c == QLatin1String("Kod") ||
                                                           c == QLatin1String("Destinacija");
                                                })
                                  .section(" WHERE ", 1);
        // The shell's best: its own plan, or a pass over the table with the
        // indexes turned off.
        const QString aggregate = "SELECT Count(*), Sum(Charge=1), Sum(Traenje), Sum(Traenje * (Charge=1)), Sum(Cena) "
                                  "FROM Razgovori";
        double best = shellMs(aggregate + " WHERE " + where + ";");
        const double pass = shellMs(aggregate + " NOT INDEXED WHERE " + where + ";");
        if (pass > 0 && (best <= 0 || pass < best)) best = pass;
        shell += best;
        state.ResumeTiming();
    }
    const double k = double(state.iterations());
    state.counters["whole_click_ms"] = whole / k;
    state.counters["first_screen_ms"] = firstScreen / k;
    state.counters["statistics_ms"] = stats / k;
    state.counters["shell_aggregate_ms"] = shell / k;
    if (shell > 0) state.counters["statistics_ratio"] = stats / shell;
    state.counters["calls"] = double(calls);
    state.SetLabel(key.toStdString());
    // A picture of the view with the node selected, for a person to look
    // at: written only when KOLVEX_SHOTS names a folder.
    if (const QString dir = qEnvironmentVariable("KOLVEX_SHOTS"); !dir.isEmpty()) {
        v->Drvo1->setCurrentItem(n);
        v->Drvo1_NodeClick(n);
        QApplication::processEvents();
        p.g->grab().save(dir + "/Interaktiven_Pregled-1m-" + key + ".png");
    }
    close(v);
}

BENCHMARK(BM_FillTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_NodeClick)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv) { return bench::RunWindowBenchmarks(argc, argv); }
