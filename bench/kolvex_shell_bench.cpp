// The desktop application's start: from the program's start to the login
// window on screen, and from the splash tick that shows the main window to
// its first paint with menus, status bar and tool buttons. Both run in a
// program folder made from data/, offscreen.
#include "program_folder.h"
#include "desktop/mainwindow/form10.h"
#include "desktop/mainwindow/form4.h"
#include "desktop/mainwindow/mdiforma.h"
#include "desktop/state.h"
#include "platform/dao.h"
#include "platform/forms.h"
#include "shared/catalogue.h"
#include "shared/config.h"
#include "shared/state.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

void BM_StartToLoginWindow(benchmark::State &st) {
    bench::ProgramFolder folder;
    for (auto _ : st) {
        kolvex::state().reset();
        kvshared::state().reset();
        auto *login = new kolvex::Form10;
        login->Form_Load();
        login->repaint();
        st.PauseTiming();
        delete login;
        QApplication::processEvents();
        st.ResumeTiming();
    }
}

// The main window's first activation shows the search form; it is answered
// at once, so the figure holds its load and one turn of the loop too.
void BM_SplashTickToMainWindowPaint(benchmark::State &st) {
    bench::ProgramFolder folder;
    bench::CancelSearchForms esc;
    for (auto _ : st) {
        st.PauseTiming();
        folder.LogIn(5);
        kolvex::Form4 *splash = kolvex::Form4::ShowWindow();
        splash->Timer1->stop();
        splash->Timer1_Timer();
        splash->Timer1_Timer();
        st.ResumeTiming();
        splash->Timer1_Timer(); // the third tick shows the main window
        kolvex::state().Main->repaint();
        st.PauseTiming();
        delete kolvex::state().Main.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        st.ResumeTiming();
    }
}

BENCHMARK(BM_StartToLoginWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_SplashTickToMainWindowPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

} // namespace

int main(int argc, char **argv) { return bench::RunWindowBenchmarks(argc, argv); }
