// The window that points the desktop application at another call database:
// it runs an open-file dialog while it loads, checks the chosen file and
// stores its path under `baza`, tells the shared library's hook
// CallDatabaseChanged, and closes itself when activated.
#pragma once

#include "shared/state.h"

#include <QString>
#include <QWidget>

namespace kolvex {

class CommonDialogOpen : public QWidget {
    Q_OBJECT
public:
    // The common dialog control, used as an open-file dialog.
    struct CommonDialog {
        QString DialogTitle;
        QString FileName = QStringLiteral("*.MDB");
        bool CancelError = true;
        void ShowOpen();
    };
    CommonDialog otvori;
    // What the choice came to, once the window has loaded.
    kvshared::CallDatabaseChoice Choice = kvshared::CallDatabaseChoice::Cancelled;

    explicit CommonDialogOpen(QWidget *parent = nullptr);
    void Form_Load();
    void Form_Activate();

    // Shows the window, modal or not: the whole choice happens while it
    // loads, and it unloads on its first activation. Returns what the
    // choice came to.
    static kvshared::CallDatabaseChoice ShowWindow(bool modal);
};

// Installs the chooser as the shared library's AskForCallDatabase hook (the
// call database opener shows it, modal, when the configured file is missing,
// and again after a file it refused).
void InstallCallDatabaseChooser();

} // namespace kolvex
