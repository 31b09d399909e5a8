// Kolvex, the desktop application: the login window's load is the start-up;
// an accepted user goes on to the splash window and the main window.
#include "desktop/calls/commondialogopen.h"
#include "desktop/mainwindow/form10.h"
#include "platform/forms.h"
#include "platform/program.h"

#include <QApplication>

int main(int argc, char **argv) {
    platform::BeginProgram(argc, argv);
    QApplication app(argc, argv);
    platform::SetAppTitle(QStringLiteral("Kolvex"));
    // A system shutdown (SIGTERM), Ctrl+C or a closed terminal end the
    // program as its Exit command does, also while a box is open or a list
    // loads: its databases are closed whole.
    platform::OnTerminationSignal([](int) { platform::EndProgram(platform::ExitNormal); });
    kolvex::InstallCallDatabaseChooser();
    auto *login = new kolvex::Form10;
    login->setAttribute(Qt::WA_DeleteOnClose);
    login->Form_Load();
    platform::EndProgram(app.exec());
}
