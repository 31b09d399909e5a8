// The workbook writer at export size: a hundred thousand and a million rows
// of sixteen text cells (a call list's columns) written and saved. The time
// covers writing and saving; memory must stay flat whatever the number of
// rows, since finished rows go to a temporary file (constant-memory mode):
// the peak resident size grows by the same few megabytes for both sizes.
#include "platform/xlsx.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <vector>

namespace {

double peakResidentMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

// Sixteen values of a call as the export writes them: texts of the kind and
// length of date, time, extension, line, numbers, name, durations, user,
// type, charge, exchange and price.
QStringList callRow(int i) {
    return {QStringLiteral("%1/%2/2026").arg(i % 12 + 1).arg(i % 28 + 1),
            QStringLiteral("%1:%2:%3").arg(i % 24, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')).arg(i * 7 % 60, 2, 10, QLatin1Char('0')),
            QString::number(100 + i % 200),
            QString::number(700 + i % 30),
            QStringLiteral("02311") + QString::number(i % 30),
            QStringLiteral("0") + QString::number(20000000 + qint64(i) * 7919 % 9000000),
            i % 3 ? QStringLiteral("Phone book entry %1").arg(i % 500) : QString(),
            QString::number(i % 900),
            QStringLiteral("0:%1'%2\"").arg(i % 15).arg(i % 60, 2, 10, QLatin1Char('0')),
            QString::number(i % 40),
            QStringLiteral("User %1").arg(i % 50),
            QStringLiteral("Outgoing"),
            QStringLiteral("True"),
            QStringLiteral("SMDR Fixed"),
            QString::number((i % 90) * 1.5),
            QString::number(i + 1)};
}

void BM_WriteAndSaveCallRows(benchmark::State &state) {
    const int rows = int(state.range(0));
    const double rssBefore = peakResidentMB();
    // The values come from a pool, so that the figures are the writer's own
    // (the export's reading and formatting of calls is measured with it).
    std::vector<QStringList> pool;
    for (int i = 0; i < 4093; ++i)
        pool.push_back(callRow(i * 241));
    double seconds = 0, saveSeconds = 0, fileMB = 0;
    for (auto _ : state) {
        QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/xlsx-bench-XXXXXX"));
        QElapsedTimer timer;
        timer.start();
        platform::Workbook book(dir.path());
        const auto bold = platform::Workbook::CellFormat().Bold().Font(QStringLiteral("Arial"), 10);
        book.Write(2, 1, QStringLiteral("Report of calls"), platform::Workbook::CellFormat().Bold().Font(QStringLiteral("Arial"), 14));
        book.SetColumnAlignment(16, platform::Workbook::Right);
        for (int c = 0; c < 16; ++c)
            book.Write(6, c + 2, QStringLiteral("Column %1").arg(c), platform::Workbook::CellFormat().Bold());
        int row = 6;
        for (int i = 0; i < rows; ++i) {
            const QStringList &values = pool[i % pool.size()];
            ++row;
            for (int c = 0; c < 16; ++c)
                book.Write(row, c + 2, values[c]);
        }
        book.Write(row + 2, 2, QStringLiteral("Total 1,234.50 MKD"), bold);
        const QString path = dir.filePath(QStringLiteral("calls.xlsx"));
        const qint64 written = timer.elapsed();
        book.SaveAs(path, false);
        seconds += timer.elapsed() / 1000.0;
        saveSeconds += (timer.elapsed() - written) / 1000.0;
        fileMB = QFileInfo(path).size() / 1048576.0;
    }
    state.counters["seconds"] = seconds / state.iterations();
    state.counters["save_seconds"] = saveSeconds / state.iterations();
    state.counters["file_MB"] = fileMB;
    state.counters["peak_growth_MB"] = peakResidentMB() - rssBefore;
    state.counters["peak_rss_MB"] = peakResidentMB();
}

BENCHMARK(BM_WriteAndSaveCallRows)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
