// Sentrel, the capture service: reads the configuration, locates the call
// database and the language, and shows the main window, which reads the
// font, the tariff zones and the exchange profile and lives on in the
// notification area.
#include "capture/config.h"
#include "capture/debuglog.h"
#include "capture/form1.h"
#include "capture/globals.h"
#include "capture/instance.h"
#include "capture/stop.h"
#include "capture/record.h"
#include "platform/dao.h"
#include "platform/errors.h"
#include "platform/forms.h"
#include "platform/program.h"
#include "shared/scramble.h"
#include "shared/tariffs.h"

#include <QApplication>
#include <csignal>

namespace sentrel {

void Main() {
    Broj_Popravki = 0;
    Definiraj_INI_Pateka();
    Update_Lokacija_na_Razgovori();
    Tekoven_Jazik = kvshared::Decode(Citaj_INI(QStringLiteral("language"), Pateka_INI));
    // Pricing errors of the service go to its debug log.
    kvshared::ErrorLog = Zapisi_Greska;
    auto *form = new Form1;
    {
        // On a full disk the start reads the call database as it stands
        // where that holds every call (see FullDiskReading).
        dao::FullDiskReading start;
        // The language font, the tariffs, the texts and the exchange profile
        // from the call database (or, when it refuses now, on a later tick),
        // the queue, and the port.
        form->Form_Load();
    }
    form->show();
    // What the queue still holds from an earlier run is stored now.
    Obraboti_Redica();
}

} // namespace sentrel

int main(int argc, char **argv) {
    platform::BeginProgram(argc, argv);
    // A file-size limit makes a write fail (and the call wait in memory)
    // instead of ending the service.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false); // the service lives on in the notification area
    platform::SetAppTitle(QStringLiteral("Sentrel"));
    // A second service in this folder ends here, before it reads or writes
    // anything of the folder.
    sentrel::OnlyServiceInFolder();
    // The service never waits long on a lock: a record that cannot be stored
    // at once waits in the queue instead.
    dao::SetBusyTimeout(500);
    // A system shutdown (SIGTERM), Ctrl+C or a closed terminal stop the
    // service in order, as its authorised stop does.
    platform::OnTerminationSignal(sentrel::StopOnSignal);
    sentrel::Main();
    platform::EndProgram(app.exec());
}
