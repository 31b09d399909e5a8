// Printing a call list of 10,000 calls of the generated year to a PDF file
// through the real window (Form2::Pecati: the print dialog answered, the
// character layout, every call read through the printout's own recordset,
// the exact total, the PDF written), offscreen; and the pass that measures
// the printed columns over the calls before drawing, alone.
#include "calls_generator.h"
#include "program_folder.h"
#include "desktop/callmodel/columns.h"
#include "desktop/calls/form2.h"
#include "desktop/calls/printcalls.h"
#include "desktop/callmodel/querybuilder.h"
#include "platform/dao.h"
#include "desktop/mainwindow/mdiforma.h"
#include "desktop/state.h"
#include "platform/forms.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void BM_PrintTenThousandCallsToPdf(benchmark::State &state) {
    bench::ProgramFolder folder{bench::GeneratedCallDatabase(), bench::GeneratedCallsPassword()};
    folder.LogIn(5);
    kolvex::state().Prvo_Aktiviranje = false;
    kolvex::MDIForma *g = kolvex::MDIForma::ShowWindow();
    g->resize(1200, 800);
    auto *f = new kolvex::Form2;
    f->FormQuery.Koloni = kolvex::Vrati_Lista_na_Koloni(kolvex::state().Koloni, false);
    f->FormQuery.Condition = QStringLiteral("Razgovori.Indeks <= 10000");
    f->FormQuery.Order = QStringLiteral("Razgovori.Data, Razgovori.Vreme");
    f->ShowWindow(g);

    QTemporaryDir dir;
    const QString pdf = dir.filePath("calls.pdf");
    double worst = 0, total = 0;
    for (auto _ : state) {
        platform::ScriptedResponder ui;
        platform::Answer dialog;
        dialog.printer = pdf;
        dialog.text = pdf; // the dialog agreed to replace the last run's file
        dialog.orientation = 2;
        ui.then(dialog);
        QElapsedTimer t;
        t.start();
        f->Pecati();
        worst = std::max(worst, t.nsecsElapsed() / 1e6);
        total += t.nsecsElapsed() / 1e6;
        if (!ui.prompts().isEmpty() && ui.prompts().size() != 1) state.SkipWithError("a message box came up");
    }
    state.counters["worst_ms"] = worst;
    // The pass that measures the printed columns over the calls, alone, and
    // its share of the whole printout.
    {
        kolvex::CallsPrintout p;
        p.Database = [] {
            return dao::OpenDatabase(bench::GeneratedCallDatabase(), false, false, ";PWD=" + bench::GeneratedCallsPassword());
        };
        p.Query = f->FormQuery.Text(kolvex::Vrati_Lista_na_Koloni(kolvex::state().Koloni, true) +
                                         QStringLiteral(", Razgovori.Izvor"),
                                     kolvex::kCallViewJoin);
        QVector<kolvex::PrintColumn> columns = kolvex::state().Koloni.Vidlivi_Koloni_Pecatenje;
        QElapsedTimer t;
        t.start();
        kolvex::MeasurePrintedRows(p, columns);
        const double ms = t.nsecsElapsed() / 1e6;
        state.counters["measuring_ms"] = ms;
        state.counters["measuring_share"] = ms / (total / double(state.iterations()) - ms);
    }
    state.counters["calls"] = f->Label9->text().toDouble();
    state.counters["bytes"] = double(QFileInfo(pdf).size());
    QProcess info;
    info.start("pdfinfo", {pdf});
    info.waitForFinished(-1);
    const QString pages = QString::fromUtf8(info.readAllStandardOutput()).section("Pages:", 1).section('\n', 0, 0).trimmed();
    state.counters["pages"] = pages.toDouble();
    delete g;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_PrintTenThousandCallsToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv) { return bench::RunWindowBenchmarks(argc, argv); }
