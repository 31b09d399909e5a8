// The extensions window over 2,000 extensions in 300 departments (thirty at
// the top, each with nine below it, six or seven extensions in each): its
// opening until it is painted (row set, grid and the whole tree, which
// yields to the message loop at every node; counter: the slowest opening),
// and a drop of a department holding 50 extensions under another
// department (checked and written in one transaction, its branch read
// again).
#include "program_folder.h"
#include "desktop/directories/lokali.h"
#include "desktop/state.h"
#include "platform/dao.h"
#include "platform/forms.h"
#include "shared/databases.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {

void fill() {
    dao::Database db = kvshared::OpenCallDatabaseOrRaise();
    db.Execute(QStringLiteral("DELETE FROM Lokali"));
    db.Execute(QStringLiteral("DELETE FROM Sektori"));
    db.BeginTrans();
    for (int s = 1; s <= 300; ++s) {
        const int parentWidget = s <= 30 ? 0 : (s - 1) % 30 + 1;
        db.Execute(QStringLiteral("INSERT INTO Sektori (Sifra, Opis, Sopstvenik) VALUES (%1, 'Department %1', %2)").arg(s).arg(parentWidget));
    }
    int extensionNumber = 1000;
    for (int i = 0; i < 2000; ++i, ++extensionNumber)
        db.Execute(QStringLiteral("INSERT INTO Lokali (Lokal, Kod, Opis, Sektor) VALUES ('%1', 'K%1', 'Extension %1', %2)")
                       .arg(extensionNumber)
                       .arg(i % 300 + 1));
    // Department 301, top level, with 50 extensions, is the one dragged.
    db.Execute(QStringLiteral("INSERT INTO Sektori (Sifra, Opis, Sopstvenik) VALUES (301, 'Moved', 0)"));
    for (int i = 0; i < 50; ++i, ++extensionNumber)
        db.Execute(QStringLiteral("INSERT INTO Lokali (Lokal, Kod, Sektor) VALUES ('%1', 'K%1', 301)").arg(extensionNumber));
    db.CommitTrans();
    db.Close();
}

void BM_OpenExtensionsWindow(benchmark::State &st) {
    bench::ProgramFolder folder;
    folder.LogIn(5);
    fill();
    double slowest = 0;
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        auto *f = new kolvex::Lokali;
        f->Lokali_Load();
        f->show();
        f->repaint();
        slowest = std::max(slowest, t.nsecsElapsed() / 1e6);
        st.PauseTiming();
        delete f;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        st.ResumeTiming();
    }
    st.counters["slowest_ms"] = slowest;
}

void BM_DropDepartmentWith50Extensions(benchmark::State &st) {
    bench::ProgramFolder folder;
    folder.LogIn(5);
    fill();
    kolvex::Lokali f;
    f.Lokali_Load();
    f.resize(900, 4000);
    f.show();
    int whole = 1;
    for (auto _ : st) {
        st.PauseTiming();
        f.Vlecen_Jazol = QStringLiteral("Sektori_301");
        whole = whole % 10 + 1;
        QTreeWidgetItem *d = f.Nodes_().Item("Sektori_" + QString::number(whole));
        f.Drvo1->scrollToItem(d);
        const QPoint p = f.Drvo1->visualItemRect(d).center();
        f.Drvo1_DragOver(platform::toTwips(p.x()), platform::toTwips(p.y()));
        st.ResumeTiming();
        f.Drvo1_DragDrop();
    }
}

BENCHMARK(BM_OpenExtensionsWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_DropDepartmentWith50Extensions)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

} // namespace

int main(int argc, char **argv) { return bench::RunWindowBenchmarks(argc, argv); }
