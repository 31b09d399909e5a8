// The find window over a list of every call of the generated million-call
// year, through the real windows, offscreen: the next hit when it lies among
// the list's last rows (a line, dialled number and duration only one late
// call has, searched from the first row), the first hit of a date half a
// year in (Ctrl held), and the next hit of an extension near the current
// row. Each search runs on a freshly opened list, so nothing a search keeps
// helps the next.
#include "calls_generator.h"
#include "program_folder.h"
#include "desktop/calls/form13.h"
#include "desktop/calls/form2.h"
#include "desktop/mainwindow/mdiforma.h"
#include "desktop/state.h"
#include "platform/boundgrid.h"
#include "platform/dao.h"
#include "platform/format.h"
#include "platform/forms.h"
#include "shared/catalogue.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <benchmark/benchmark.h>

namespace {

// The main window over a program folder whose KVX.INI names the generated
// file, with no search form at its first activation.
struct Program {
    bench::ProgramFolder folder{bench::GeneratedCallDatabase(), bench::GeneratedCallsPassword()};
    kolvex::MDIForma *g = (folder.LogIn(5), kolvex::state().Prvo_Aktiviranje = false, kolvex::MDIForma::ShowWindow());
    ~Program() {
        delete kolvex::Form13::Instance();
        delete g;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// One search per iteration on a new list: boxes date, extension, line,
// dialled, duration; first: with Ctrl held. Counters: the time, the call
// found and its row.
void runFind(benchmark::State &state, const QStringList &boxes, bool first) {
    Program p;
    double ms = 0;
    long row = -1, rowIndex = 0;
    platform::ScriptedResponder ui; // a search that found nothing would fail here
    for (auto _ : state) {
        state.PauseTiming();
        auto *f = new kolvex::Form2;
        f->ShowWindow(p.g);
        kolvex::Form13 *find = kolvex::Form13::ShowWindow(p.g);
        QLineEdit *b[] = {find->Text1, find->Text2, find->Text3, find->Text4, find->Text5};
        for (int i = 0; i < 5; ++i) b[i]->setText(boxes.value(i));
        find->Command1->setText(kvshared::Citaj_Poraka(first ? 159 : 157));
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        find->Command1->click();
        f->DBGrid1->viewport()->repaint();
        ms += t.nsecsElapsed() / 1e6;
        state.PauseTiming();
        row = f->DBGrid1->currentIndex().row();
        rowIndex = f->Data1->Recordset().Value(QStringLiteral("Indeks")).toLongLong();
        f->Form_Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    if (!ui.texts().isEmpty()) state.SkipWithError(ui.texts().join(" | ").toStdString().c_str());
    state.counters["ms"] = ms / double(state.iterations());
    state.counters["row"] = double(row);
    state.counters["Indeks"] = double(rowIndex);
}

// The boxes (line, dialled number, duration) that only one call of the
// year matches, the latest such call: the hit lies at the end of the list
// (its row is reported). Empty when none of the last calls is alone so.
QStringList BoxesOfALateLoneCall() {
    dao::Database db = dao::OpenDatabase(bench::GeneratedCallDatabase(), false, true, ";PWD=" + bench::GeneratedCallsPassword());
    QStringList boxes;
    dao::Recordset last = db.OpenRecordset(QStringLiteral(
        "select top 500 Destinacija, Dialed, Traenje from Razgovori where Dialed <> '' order by Indeks desc"));
    for (; boxes.isEmpty() && !last.Eof(); last.MoveNext()) {
        const QString line = last.Value(QStringLiteral("Destinacija")).toString();
        const QString dialed = last.Value(QStringLiteral("Dialed")).toString();
        const QString duration = last.Value(QStringLiteral("Traenje")).toString();
        dao::Recordset same = db.OpenRecordset("select count(*) as n from Razgovori where Destinacija like '" + line +
                                               "*' and Dialed like '" + dialed + "*' and Traenje = " + duration);
        if (same.Value(QStringLiteral("n")).toLongLong() == 1) boxes = QStringList{"", "", line, dialed, duration};
        same.Close();
    }
    last.Close();
    db.Close();
    return boxes;
}
void BM_FindNextAtTheLastRow(benchmark::State &state) {
    const QStringList boxes = BoxesOfALateLoneCall();
    if (boxes.isEmpty()) {
        state.SkipWithError("no late call alone in its line, number and duration");
        return;
    }
    runFind(state, boxes, false);
}
void BM_FindFirstOfADate(benchmark::State &state) {
    platform::RegionalSettings r;
    r.shortDate = QStringLiteral("d.M.yyyy");
    platform::SetRegional(r);
    runFind(state, {"1.7.2026"}, true);
    platform::ResetRegional();
}
void BM_FindNextExtensionAndLine(benchmark::State &state) { runFind(state, {"", "399", "739"}, false); }

BENCHMARK(BM_FindNextAtTheLastRow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FindFirstOfADate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FindNextExtensionAndLine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv) { return bench::RunWindowBenchmarks(argc, argv); }
