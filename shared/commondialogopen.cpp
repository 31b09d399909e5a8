/*
 * A hidden window that asks for a database file and checks that it opens with the configured
 * password and has a Razgovori table. It then saves the path under the key baza and shows it in
 * the main window's title. Prikazi creates one window and runs Form_Load, then Form_Activate,
 * which schedules the window's deletion.
 */
#include "shared/commondialogopen.h"

#include "platform/dao.h"
#include "platform/errors.h"
#include "platform/forms.h"
#include "shared/catalogue.h"
#include "shared/config.h"
#include "shared/databases.h"
#include "shared/scramble.h"

namespace kvshared {

void CommonDialogOpen::CommonDialog::ShowOpen() {
    // File names are case-sensitive here: the pattern lists both spellings.
    FileName = platform::ShowOpen(DialogTitle, FileName, QStringLiteral("Databases (*.MDB *.mdb)"), platform::AppPath());
}

CommonDialogOpen::CommonDialogOpen(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("CommonDialogOpen")); }

void CommonDialogOpen::Form_Load() {
    hide();
    const bool chosen = platform::ReportAndReturn(
        [&] {
            otvori.DialogTitle = Citaj_Poraka(360);
            otvori.ShowOpen();
            const QString password = Decode(Citaj_INI(QStringLiteral("option1"), Pateka_INI, KeyForm::Scrambled));
            // The password is stored scrambled in the configuration file and is decoded before it
            // joins the connection string.
            dao::Database db = dao::OpenDatabase(otvori.FileName, false, false, ";PWD=" + password);
            dao::Recordset rs = db.OpenRecordset(QStringLiteral("Razgovori")); // only as a check
            rs.Close();
            db.Close();
            Snimi(QStringLiteral("baza"), otvori.FileName, Pateka_INI);
        },
        [](const platform::RuntimeError &e) {
            // A cancelled choice ends quietly. Any other failure shows message 180 in place of its
            // own text, with message 95 as title, and the path is not saved.
            if (e.Number == platform::errCancel) return;
            platform::ReportError(QStringLiteral("CommonDialogForm_Load"), platform::RuntimeError(e.Number, Citaj_Poraka(180)),
                                  platform::ReportForm::NewLine, platform::vbOKOnly, Citaj_Poraka(95));
        });
    if (chosen && Glavna_Forma_Vcitana && MDIForma) {
        try {
            MDIForma->setWindowTitle("Orvel Merudion - " + otvori.FileName + "       ");
        } catch (...) {
        }
    }
    setVisible(false);
}

void CommonDialogOpen::Form_Activate() { deleteLater(); }

void CommonDialogOpen::Prikazi(bool modal) {
    Q_UNUSED(modal); // the dialog inside is modal either way
    auto *form = new CommonDialogOpen;
    form->Form_Load();
    form->Form_Activate();
}

} // namespace kvshared
