// The extensions window over 2,000 extensions in 200 departments (ten at the
// top, each with nineteen below it, ten extensions in each): its opening
// (row set, grid and the whole tree), and a drop of a department holding
// 50 extensions under another department (the row written and its branch
// read again).
#include "program_folder.h"
#include "desktop/directories/lokali.h"
#include "desktop/state.h"
#include "platform/dao.h"
#include "platform/forms.h"
#include "shared/databases.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

void fill() {
    dao::Database db = kvshared::OpenCallDatabaseOrRaise();
    db.Execute(QStringLiteral("DELETE FROM Lokali"));
    db.Execute(QStringLiteral("DELETE FROM Sektori"));
    int lokal = 1000;
    for (int s = 1; s <= 200; ++s) {
        const int roditel = s <= 10 ? 0 : (s - 1) % 10 + 1;
        db.Execute(QStringLiteral("INSERT INTO Sektori (Sifra, Opis, Sopstvenik) VALUES (%1, 'Department %1', %2)").arg(s).arg(roditel));
        for (int i = 0; i < 10; ++i, ++lokal)
            db.Execute(QStringLiteral("INSERT INTO Lokali (Lokal, Kod, Opis, Sektor) VALUES ('%1', 'K%1', 'Extension %1', %2)")
                           .arg(lokal)
                           .arg(s));
    }
    // Department 201, top level, with 50 extensions, is the one dragged.
    db.Execute(QStringLiteral("INSERT INTO Sektori (Sifra, Opis, Sopstvenik) VALUES (201, 'Moved', 0)"));
    for (int i = 0; i < 50; ++i, ++lokal)
        db.Execute(QStringLiteral("INSERT INTO Lokali (Lokal, Kod, Sektor) VALUES ('%1', 'K%1', 201)").arg(lokal));
    db.Close();
}

void BM_OpenExtensionsWindow(benchmark::State &st) {
    bench::ProgramFolder folder;
    folder.LogIn(5);
    fill();
    for (auto _ : st) {
        auto *f = new kolvex::Lokali;
        f->Lokali_Load();
        f->show();
        f->repaint();
        st.PauseTiming();
        delete f;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        st.ResumeTiming();
    }
}

void BM_DropDepartmentWith50Extensions(benchmark::State &st) {
    bench::ProgramFolder folder;
    folder.LogIn(5);
    fill();
    kolvex::Lokali f;
    f.Lokali_Load();
    f.resize(900, 4000);
    f.show();
    int cel = 1;
    for (auto _ : st) {
        st.PauseTiming();
        f.Vlecen_Jazol = QStringLiteral("Sektori_201");
        cel = cel % 10 + 1;
        QTreeWidgetItem *d = f.Jazli_().Item("Sektori_" + QString::number(cel));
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
