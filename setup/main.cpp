// Prelin, the setup tool: a login, then the settings window that writes the
// configuration files of the capture service and the desktop application.
#include "platform/forms.h"
#include "platform/program.h"
#include "setup/config.h"
#include "setup/form10.h"

#include <QApplication>

int main(int argc, char **argv) {
    platform::BeginProgram(argc, argv);
    QApplication app(argc, argv);
    platform::SetAppTitle(QStringLiteral("Prelin"));
    prelin::Definiraj_Pateki();
    prelin::Form10 login;
    login.Form_Load();
    login.show();
    return app.exec();
}
