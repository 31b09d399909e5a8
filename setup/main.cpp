// Prelin, the setup tool: a login, then the settings window that writes the
// configuration files of the capture service and the desktop application.
// `prelin --set-master` and `prelin --remove-master` write or remove the
// master login without a window.
#include "platform/forms.h"
#include "platform/program.h"
#include "setup/config.h"
#include "setup/form10.h"
#include "setup/master.h"

#include <QApplication>
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    if (prelin::IsMasterCommand(args)) {
        QCoreApplication app(argc, argv);
        return prelin::MasterCommand(args, prelin::ReadFromTerminal, [](const QString &line) {
            std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        });
    }
    platform::BeginProgram(argc, argv);
    QApplication app(argc, argv);
    platform::SetAppTitle(QStringLiteral("Prelin"));
    // A system shutdown (SIGTERM), Ctrl+C or a closed terminal end the tool
    // as its Exit does, also while a box is open: its databases are closed
    // whole.
    platform::OnTerminationSignal([](int) { platform::EndProgram(platform::ExitNormal); });
    prelin::DefinePaths();
    prelin::Form10 login;
    login.Form_Load();
    login.show();
    platform::EndProgram(app.exec());
}
