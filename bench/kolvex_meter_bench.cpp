// The meter-pulse window over a list of every call of the generated year
// (a million calls, 40 lines), through the real window offscreen: the count
// per line as the window opens. The generated calls all have a stored
// price, so this is the SQL sum per line and the walk for the lines' order;
// the pricing of calls without a price is measured on a copy of the file
// where one call in ten has none (100,000 calls priced).
#include "calls_generator.h"
#include "program_folder.h"
#include "desktop/callmodel/meter.h"
#include "desktop/calls/form11.h"
#include "desktop/calls/form2.h"
#include "desktop/mainwindow/mdiforma.h"
#include "desktop/state.h"
#include "platform/dao.h"
#include "shared/tariffs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void BM_MeterPulsesOfEveryCall(benchmark::State &state) {
    bench::ProgramFolder folder{bench::GeneratedCallDatabase(), bench::GeneratedCallsPassword()};
    folder.LogIn(5);
    kolvex::state().Prvo_Aktiviranje = false;
    kolvex::MDIForma *g = kolvex::MDIForma::ShowWindow();
    auto *list = new kolvex::Form2;
    list->ShowWindow(g);
    size_t lines = 0;
    for (auto _ : state) {
        kolvex::Form11 f(g);
        f.Form_Load();
        lines = f.Linii().size();
    }
    state.counters["lines"] = double(lines);
    delete g;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_MeterPulsesOfEveryCall)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MeterPulsesWithCallsToPrice(benchmark::State &state) {
    QTemporaryDir dir;
    const QString copy = dir.filePath("calls.mdb");
    QFile::copy(bench::GeneratedCallDatabase(), copy);
    dao::Database db = dao::OpenDatabase(copy, false, false, ";PWD=" + bench::GeneratedCallsPassword());
    db.Execute("UPDATE Razgovori SET Cena = Null WHERE Indeks % 10 = 0");
    kvshared::Napolni_Tarifi(db);
    const double price = kvshared::PricePerPulse();
    kolvex::CallQuery query;
    query.Koloni = "Razgovori.Indeks";
    query.Order = "Razgovori.Data, Razgovori.Vreme";
    long priced = 0;
    size_t lines = 0;
    for (auto _ : state) {
        const kolvex::PulsesResult r = kolvex::PulsesPerLine(db, query, price, [&](long done, long) {
            priced = done;
            return true;
        });
        lines = r.linii.size();
    }
    state.counters["priced"] = double(priced);
    state.counters["lines"] = double(lines);
    db.Close();
    dao::ReleaseConnections();
}
BENCHMARK(BM_MeterPulsesWithCallsToPrice)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv) { return bench::RunWindowBenchmarks(argc, argv); }
