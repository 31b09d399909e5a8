// The desktop application's start: from the program's start to the login
// window on screen, from Enter in the login window to the splash window (the
// master login checked at the delivered hash count: one slow derivation),
// and from the splash tick that shows the main window to its first paint
// with menus, status bar and tool buttons. Each runs in a program folder
// made from data/, offscreen. (Between the splash and the main window lie
// the splash's own two ticks of 500 ms.)
#include "program_folder.h"
#include "desktop/mainwindow/form10.h"
#include "desktop/mainwindow/form4.h"
#include "desktop/mainwindow/mdiforma.h"
#include "desktop/state.h"
#include "platform/crypto.h"
#include "platform/dao.h"
#include "platform/forms.h"
#include "shared/catalogue.h"
#include "shared/config.h"
#include "shared/credentials.h"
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

// Enter with the master login: the check, the login window closed and the
// splash window shown.
void BM_EnterToSplash(benchmark::State &st) {
    bench::ProgramFolder folder;
    kvshared::WriteMaster(QStringLiteral("galin"), QStringLiteral("Lozinka-2026"));
    for (auto _ : st) {
        st.PauseTiming();
        kolvex::state().reset();
        kvshared::state().reset();
        auto *login = new kolvex::Form10;
        login->Form_Load();
        login->show();
        login->Text16->setText(QStringLiteral("Galin"));
        login->Text1->setText(QStringLiteral("Lozinka-2026"));
        st.ResumeTiming();
        login->Command1_Click();
        st.PauseTiming();
        if (platform::PasswordHashIterations() != platform::DefaultHashIterations || kolvex::state().Nivo_na_Korisnik != 5)
            st.SkipWithError("the master login was not accepted at the delivered hash count");
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<kolvex::Form4 *>(w)) static_cast<kolvex::Form4 *>(w)->Form_Unload();
        delete login;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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
BENCHMARK(BM_EnterToSplash)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_SplashTickToMainWindowPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

} // namespace

int main(int argc, char **argv) { return bench::RunWindowBenchmarks(argc, argv); }
