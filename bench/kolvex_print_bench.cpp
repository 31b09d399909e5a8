// Printing a call list of 10,000 calls of the generated year to a PDF file
// through the real window (Form2::Pecati: the print dialog answered, the
// character layout, every call read through the printout's own recordset,
// the exact total, the PDF written), offscreen.
#include "calls_generator.h"
#include "program_folder.h"
#include "desktop/callmodel/columns.h"
#include "desktop/calls/form2.h"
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
    double worst = 0;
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
        if (!ui.prompts().isEmpty() && ui.prompts().size() != 1) state.SkipWithError("a message box came up");
    }
    state.counters["worst_ms"] = worst;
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
