// Printing 10,000 lines of 120 characters of Courier New 8.5 pt, landscape,
// into a PDF file: the printer object's part of printing 10,000 calls.
#include "platform/print.h"
#include "platform/program.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// One PDF path is rewritten by every iteration. "pages" is taken before EndDoc, and "bytes" after
// the loop, so the byte count is that of the last iteration's file.
void BM_PrintLinesToPdf(benchmark::State &state) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath("calls.pdf");
    platform::PrinterObject &p = platform::Printer();
    QStringList lines;
    // Per line: %1–%3 are the date, the time and a number from 100 to 999 (i % 900 + 100). %4 is i
    // zero-padded to six digits (i = 42 gives 000042). %5 is the description, left-justified to 93
    // characters by the negative width. The whole line is then cut to 120 characters.
    for (int i = 0; i < 10000; ++i)
        lines << QStringLiteral(" %1 %2 %3 0038970%4 %5")
                     .arg(QStringLiteral("01/02/2001"), QStringLiteral("12:01:01"), QString::number(100 + i % 900))
                     .arg(i, 6, 10, QChar('0'))
                     .arg(QStringLiteral("description of the called number"), -93)
                     .left(120);
    for (auto _ : state) {
        // The device, orientation and font are set before the first Print of every iteration, not
        // once outside the loop.
        p.SetDevice(pdf);
        p.setOrientation(platform::vbPRORLandscape);
        p.setFontName("Courier New");
        p.setFontSize(8.5);
        for (const QString &line : lines) p.Print(line);
        state.counters["pages"] = p.Page();
        p.EndDoc();
    }
    state.counters["bytes"] = double(QFileInfo(pdf).size());
}
BENCHMARK(BM_PrintLinesToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv) {
    platform::MapWindowFonts();
    // A platform chosen by the caller is kept, and offscreen is used only when none is set. It
    // must be in the environment before QApplication is constructed.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
