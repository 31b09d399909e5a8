// The export of a call list to a workbook over the generated year of a
// million calls, through the real window offscreen: a list of the first
// 100,000 calls and one of every call, exported with all fifteen printable
// columns and saved. Reports the time, the peak memory of the process
// (getrusage) before and after, the rows written and the file's size.
#include "calls_generator.h"
#include "program_folder.h"
#include "desktop/callmodel/columns.h"
#include "desktop/calls/export.h"
#include "desktop/calls/form2.h"
#include "desktop/mainwindow/mdiforma.h"
#include "desktop/state.h"
#include "platform/forms.h"
#include "shared/config.h"
#include "shared/state.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

double peakMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

void BM_ExportCallList(benchmark::State &state) {
    bench::ProgramFolder folder{bench::GeneratedCallDatabase(), bench::GeneratedCallsPassword()};
    folder.LogIn(5);
    kolvex::state().Prvo_Aktiviranje = false;
    kolvex::MDIForma *g = kolvex::MDIForma::ShowWindow();
    g->resize(1200, 800);
    kvshared::Snimi("Print", "0", kvshared::state().Pateka_INI);
    QTemporaryDir out;
    kolvex::state().ExportFolder = out.path();
    const long calls = long(state.range(0));
    auto *f = new kolvex::Form2;
    f->FormQuery.Koloni = kolvex::Vrati_Lista_na_Koloni(kolvex::state().Koloni, false);
    if (calls < 1000000) f->FormQuery.Condition = QStringLiteral("Razgovori.Indeks <= %1").arg(calls);
    f->ShowWindow(g);
    const double before = peakMb();
    double seconds = 0;
    qint64 size = 0;
    for (auto _ : state) {
        const QString path = out.filePath("calls.xlsx");
        platform::ScriptedResponder ui;
        ui.thenText(path);
        QElapsedTimer t;
        t.start();
        kolvex::ExportCallView(f->Source());
        seconds = t.nsecsElapsed() / 1e9;
        size = QFileInfo(path).size();
        if (ui.prompts().size() != 1 || size == 0) state.SkipWithError("the export wrote no file");
        QFile::remove(path);
    }
    state.counters["seconds"] = seconds;
    state.counters["peak_MB_before"] = before;
    state.counters["peak_MB_after"] = peakMb();
    state.counters["file_MB"] = size / 1048576.0;
    delete g;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

BENCHMARK(BM_ExportCallList)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char **argv) { return bench::RunWindowBenchmarks(argc, argv); }
