// The desktop application's start: from the program's start to the login
// window on screen, and from the splash tick that shows the main window to
// its first paint with menus, status bar and tool buttons. Both run in a
// program folder made from data/, offscreen.
#include "desktop/shell/form10.h"
#include "desktop/shell/form4.h"
#include "desktop/shell/mdiforma.h"
#include "desktop/shell/state.h"
#include "platform/dao.h"
#include "platform/forms.h"
#include "shared/catalogue.h"
#include "shared/config.h"
#include "shared/scramble.h"
#include "shared/state.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QString delivered(const QString &key) {
    QFile f(QStringLiteral(DATA_DIR "/delivered.ini"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key.toLatin1() + '=')) return QString::fromLatin1(line.mid(key.size() + 1)).trimmed();
    return QString();
}

// A program folder with both databases and KVX.INI.
struct Folder {
    QTemporaryDir dir;
    Folder() {
        platform::SetAppPath(dir.path());
        dao::CreateDatabase(dir.path() + "/RIRA_ZO.MDB",
                            {QStringLiteral(DATA_DIR "/main-schema.sql"), QStringLiteral(DATA_DIR "/main-content.sql"),
                             QStringLiteral(DATA_DIR "/main-poraki.sql")},
                            delivered("MainPassword"));
        dao::CreateDatabase(dir.path() + "/log.mdb",
                            {QStringLiteral(DATA_DIR "/calls-schema.sql"), QStringLiteral(DATA_DIR "/calls-content.sql"),
                             QStringLiteral(DATA_DIR "/calls-poraki.sql")},
                            delivered("CallsPassword"));
        const QString ini = dir.path() + "/KVX.INI";
        kvshared::Snimi("option", kvshared::encode(delivered("MainPassword")), ini, kvshared::KeyForm::Scrambled);
        kvshared::Snimi("option1", kvshared::encode(delivered("CallsPassword")), ini, kvshared::KeyForm::Scrambled);
        kvshared::Snimi("baza", dir.path() + "/log.mdb", ini);
    }
};

void BM_StartToLoginWindow(benchmark::State &st) {
    Folder folder;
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

void BM_SplashTickToMainWindowPaint(benchmark::State &st) {
    Folder folder;
    for (auto _ : st) {
        st.PauseTiming();
        kolvex::state().reset();
        kvshared::state().reset();
        kvshared::Proveri_INI_Datoteka();
        kvshared::Proveri_Glavna_Baza();
        kvshared::Definiraj_Jazik();
        kolvex::state().Nivo_na_Korisnik = 5;
        kolvex::state().Startuvanje_Zavrseno = true;
        kolvex::state().Prvo_Aktiviranje = true;
        kolvex::Form4 *splash = kolvex::Form4::Prikazi();
        splash->Timer1->stop();
        splash->Timer1_Timer();
        splash->Timer1_Timer();
        st.ResumeTiming();
        splash->Timer1_Timer(); // the third tick shows the main window
        kolvex::state().Glavna->repaint();
        st.PauseTiming();
        delete kolvex::state().Glavna.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        st.ResumeTiming();
    }
}

BENCHMARK(BM_StartToLoginWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_SplashTickToMainWindowPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::SetAppTitle(QStringLiteral("Kolvex"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
