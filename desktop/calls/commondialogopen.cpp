/*
 * Points the program at another call database. ShowWindow creates the form and runs Form_Load,
 * which shows an open-file dialog, checks the chosen file by opening it with the password stored
 * under option1 and opening its Razgovori table, and stores the path under baza. It then reports
 * the outcome in Choice and tells the CallDatabaseChanged hook. InstallCallDatabaseChooser makes
 * ShowWindow the shared AskForCallDatabase hook.
 */
#include "desktop/calls/commondialogopen.h"

#include "platform/dao.h"
#include "platform/errors.h"
#include "platform/forms.h"
#include "platform/paths.h"
#include "shared/catalogue.h"
#include "shared/config.h"
#include "shared/scramble.h"
#include "shared/state.h"

namespace kolvex {

void CommonDialogOpen::CommonDialog::ShowOpen() {
    // File names are case-sensitive here: the pattern lists both spellings.
    FileName = platform::ShowOpen(DialogTitle, FileName, QStringLiteral("Databases (*.MDB *.mdb)"), platform::AppPath());
}

CommonDialogOpen::CommonDialogOpen(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("CommonDialogOpen")); }

void CommonDialogOpen::Form_Load() {
    hide();
    kvshared::State &shared = kvshared::state();
    // Only a path that was stored is told on (Snimi reports its own failure).
    bool stored = false;
    bool chosen = false;
    platform::ReportAndReturn(
        [&] {
            otvori.DialogTitle = kvshared::Citaj_Poraka(360);
            otvori.ShowOpen();
            // Set once the dialog has returned, so a later failure marks the choice Refused, while
            // one in the dialog itself leaves the default Cancelled.
            chosen = true;
            const QString password =
                kvshared::Decode(kvshared::Citaj_INI(QStringLiteral("option1"), shared.Pateka_INI, kvshared::KeyForm::Scrambled));
            dao::Database db = dao::OpenDatabase(otvori.FileName, false, false, ";PWD=" + password);
            dao::Recordset rs = db.OpenRecordset(QStringLiteral("Razgovori")); // only as a check
            rs.Close();
            db.Close();
            Choice = kvshared::CallDatabaseChoice::Chosen;
            stored = kvshared::Snimi(QStringLiteral("baza"), otvori.FileName, shared.Pateka_INI);
        },
        [&](const platform::RuntimeError &e) {
            // A cancelled dialog is neither reported nor counted as a refusal.
            if (e.Number == platform::errCancel) return;
            if (chosen) Choice = kvshared::CallDatabaseChoice::Refused;
            platform::ReportError(QStringLiteral("CommonDialogForm_Load"),
                                  platform::RuntimeError(e.Number, kvshared::Citaj_Poraka(180)),
                                  platform::ReportForm::NewLine, platform::vbOKOnly, kvshared::Citaj_Poraka(95));
        });
    // Called outside the error handler, and only for a path that was stored.
    if (stored && shared.CallDatabaseChanged) shared.CallDatabaseChanged(otvori.FileName);
    setVisible(false);
}

void CommonDialogOpen::Form_Activate() { deleteLater(); }

kvshared::CallDatabaseChoice CommonDialogOpen::ShowWindow(bool modal) {
    Q_UNUSED(modal); // the dialog inside is modal either way
    // The form has no parent, and Form_Activate's deleteLater frees it.
    auto *form = new CommonDialogOpen;
    form->Form_Load();
    // Read before Form_Activate, because the deletion it schedules waits for the event loop.
    const kvshared::CallDatabaseChoice choice = form->Choice;
    form->Form_Activate();
    return choice;
}

void InstallCallDatabaseChooser() {
    kvshared::state().AskForCallDatabase = [] { return CommonDialogOpen::ShowWindow(true); };
}

} // namespace kolvex
