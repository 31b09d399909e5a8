// The phone book window's dynamic search over a book of 100,000 numbers,
// through the real window, offscreen: a number and a name typed one
// character at a time with the dynamic search on; each keystroke's time is
// the search and the grid's first screen painted. Counters: the slowest
// and the mean keystroke, and the rows of the last result.
#include "program_folder.h"
#include "desktop/directories/imenik.h"
#include "desktop/mainwindow/mdiforma.h"
#include "desktop/state.h"
#include "platform/forms.h"
#include "shared/databases.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {

constexpr int kNumbers = 100000;

// Numbers like dialled ones, names from a few parts, so that short texts
// match many rows and long ones few.
void fillBook() {
    dao::Database db = kvshared::OpenMainDatabase(false);
    db.Execute(QStringLiteral("DELETE FROM Telefonski_imenik"));
    const char *first[] = {"Ana", "Marko", "Zoran", "Elena", "Petar", "Ivana", "Goran", "Sonja"};
    const char *last[] = {"Petrovski", "Nikolova", "Trajkovski", "Stojanova", "Ilievski", "Georgieva"};
    db.BeginTrans();
    dao::Command add = db.Prepare(QStringLiteral("INSERT INTO Telefonski_imenik (Broj, Opis) VALUES (?, ?)"));
    for (int i = 0; i < kNumbers; ++i) {
        const QString broj = QStringLiteral("0%1").arg(20000000 + qint64(i) * 7919 % 80000000);
        const QString description = QStringLiteral("%1 %2 %3").arg(first[i % 8], last[(i / 8) % 6]).arg(i);
        add.Execute({broj, description});
    }
    db.CommitTrans();
    db.Close();
}

void runTyping(benchmark::State &state, const QString &typed) {
    bench::ProgramFolder folder;
    folder.LogIn(5);
    fillBook();
    kolvex::state().Prvo_Aktiviranje = false;
    kolvex::MDIForma *g = kolvex::MDIForma::ShowWindow();
    platform::ScriptedResponder ui; // an error box would fail here
    double slowest = 0, total = 0;
    long keystrokes = 0, rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g->meniAlatiTelefonskiBroevi_Click();
        kolvex::Imenik *f = kolvex::Imenik::Opened();
        f->Check1->setChecked(true);
        state.ResumeTiming();
        for (int n = 1; n <= typed.size(); ++n) {
            QElapsedTimer t;
            t.start();
            f->Text1->setText(typed.left(n));
            f->DBGrid1->viewport()->repaint();
            const double ms = t.nsecsElapsed() / 1e6;
            slowest = std::max(slowest, ms);
            total += ms;
            ++keystrokes;
        }
        state.PauseTiming();
        rows = f->DBGrid1->boundModel()->records();
        g->MdiArea->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    if (!ui.texts().isEmpty()) state.SkipWithError(ui.texts().join(" | ").toStdString().c_str());
    state.counters["slowest_ms"] = slowest;
    state.counters["mean_ms"] = total / double(std::max(1L, keystrokes));
    state.counters["rows"] = double(rows);
    delete g;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A number that only one row has, and a name part that many have.
void BM_TypeANumber(benchmark::State &state) { runTyping(state, QStringLiteral("037760055")); }
void BM_TypeAName(benchmark::State &state) { runTyping(state, QStringLiteral("sonja nikolova 9999")); }
// A pattern with the user's own wildcards.
void BM_TypeAPattern(benchmark::State &state) { runTyping(state, QStringLiteral("0#9?1*77")); }

BENCHMARK(BM_TypeANumber)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_TypeAName)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_TypeAPattern)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

int main(int argc, char **argv) { return bench::RunWindowBenchmarks(argc, argv); }
