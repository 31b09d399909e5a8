// Every window of the capture service on the screen the test runs on, in
// both languages: no text cut, no control over another, none out of reach.
// SENTREL_SHOTS, set to a folder, asks for the pictures.
#include "capture/config.h"
#include "capture/form2.h"
#include "capture/frmlogin.h"
#include "capture/frmterminal.h"
#include "capture/izlez.h"
#include "common/every_window.h"
#include "platform/tray.h"
#include "windows_fixture.h"

#include <QPointer>

namespace {

class EveryWindow : public windows_fixture::MainWindow {};

TEST_F(EveryWindow, OfTheCaptureService) {
    EVERY_WINDOW_NEEDS_SCREEN();
    every_window::Looker look("sentrel", "SENTREL_SHOTS");
    platform::TrayIcon::SetAvailable(false); // the main window shows its own menu
    for (const QString language : every_window::kLanguages) {
        sentrel::Tekoven_Jazik = language;
        sentrel::Definiraj_Font();
        look.setLanguage(language);
        // With the debug panel and without it.
        for (const char *debug : {"0", "1"}) {
            settings(debug);
            load();
            look.look(form.get(), QStringLiteral("Form1-debug%1").arg(debug));
            // The notice of every cause that holds lines back at once: the
            // full disk (data left in the serial device) and the database.
            sentrel::Notify(sentrel::NoticeDeviceKeeps);
            sentrel::Notify(sentrel::NoticeQueued);
            look.look(form.get(), QStringLiteral("Form1-debug%1-notice").arg(debug));
            sentrel::Withdraw(sentrel::NoticeDeviceKeeps);
            sentrel::Withdraw(sentrel::NoticeQueued);
            sentrel::Izlez_Dozvolen = true;
            form->Zatvori();
            form.reset();
            sentrel::Izlez_Dozvolen = false;
        }
        // The small windows as the main window's menu shows them; some
        // delete themselves when they close.
        const std::pair<QPointer<QWidget>, const char *> small[] = {{new sentrel::Form2, "Form2"},
                                                                    {new sentrel::Izlez, "Izlez"},
                                                                    {new sentrel::frmLogin, "frmLogin"},
                                                                    {new sentrel::frmTerminal, "frmTerminal"}};
        for (const auto &[w, name] : small) {
            w->show();
            look.look(w, name);
            delete w.data();
            settle();
        }
    }
    platform::TrayIcon::SetAvailable(std::nullopt);
    EXPECT_GT(look.looked, 0);
}

} // namespace
