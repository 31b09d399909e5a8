// Kolvex, the desktop application: the login window's load is the start-up;
// an accepted user goes on to the splash window and the main window.
#include "desktop/calls/commondialogopen.h"
#include "desktop/shell/form10.h"
#include "platform/forms.h"
#include "platform/program.h"

#include <QApplication>

int main(int argc, char **argv) {
    platform::BeginProgram(argc, argv);
    QApplication app(argc, argv);
    platform::SetAppTitle(QStringLiteral("Kolvex"));
    kolvex::InstallCallDatabaseChooser();
    auto *login = new kolvex::Form10;
    login->setAttribute(Qt::WA_DeleteOnClose);
    login->Form_Load();
    return app.exec();
}
