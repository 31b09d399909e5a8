/*
 * Asks the user for its name and password again and checks them against the logged-in user.
 * Proveri_Lozinka builds the dialog, fills its texts with Form_Load, runs it modally and reads
 * from Tag which button was pressed. Only after OK does CheckCurrentUser look the name up in
 * Programski_Korisnici. The answer is true only when the found row is the logged-in user's own and
 * the typed password verifies against its stored value.
 */
#include "desktop/shell/form_passcheck.h"

#include "desktop/state.h"
#include "desktop/common/users.h"
#include "platform/crypto.h"
#include "platform/dao.h"
#include "platform/forms.h"
#include "shared/catalogue.h"
#include "shared/databases.h"
#include "shared/scramble.h"

namespace kolvex {

Form_PassCheck::Form_PassCheck(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form_PassCheck"));
    setFixedSize(platform::twips(4500), platform::twips(1800));
    for (int i = 0; i < 2; ++i) {
        lblLabels[i] = new QLabel(this);
        platform::Place(lblLabels[i], 120, 195 + i * 480, 1680, 315);
    }
    txtUserName = platform::LoginBox(this, platform::Echo::Plain);
    platform::Place(txtUserName, 1860, 150, 2445, 345);
    txtPassword = platform::LoginBox(this, platform::Echo::Password);
    platform::Place(txtPassword, 1860, 630, 2445, 345);
    cmdOK = new QPushButton(this);
    platform::Place(cmdOK, 1680, 1200, 1260, 420);
    // Enter in either box presses OK; Cancel never becomes the default when focused.
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(this);
    platform::Place(cmdCancel, 3045, 1200, 1260, 420);
    cmdCancel->setAutoDefault(false);
    setTabOrder(txtUserName, txtPassword);
    setTabOrder(txtPassword, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    connect(cmdOK, &QPushButton::clicked, this,
            platform::EventProcedure("Form_PassCheck_cmdOK_Click", this, &Form_PassCheck::cmdOK_Click));
    connect(cmdCancel, &QPushButton::clicked, this,
            platform::EventProcedure("Form_PassCheck_cmdCancel_Click", this, &Form_PassCheck::cmdCancel_Click));
}

void Form_PassCheck::Form_Load() {
    using kvshared::Citaj_Poraka;
    setWindowTitle(Citaj_Poraka(295));
    lblLabels[0]->setText(Citaj_Poraka(296));
    lblLabels[1]->setText(Citaj_Poraka(297));
    cmdOK->setText(Citaj_Poraka(298));
    cmdCancel->setText(Citaj_Poraka(299));
    kvshared::SetLanguageFont({lblLabels[0], lblLabels[1], cmdOK, cmdCancel});
    kvshared::SetRegularWeight({lblLabels[0], lblLabels[1]});
    kvshared::SetLanguageBold({cmdOK, cmdCancel});
}

void Form_PassCheck::cmdOK_Click() {
    // Tag tells Proveri_Lozinka which button closed the dialog.
    Tag = QStringLiteral("True");
    hide();
    done(Accepted);
}

void Form_PassCheck::cmdCancel_Click() {
    Tag = QStringLiteral("False");
    hide();
    done(Rejected);
}

bool CheckCurrentUser(const QString &nameText, const QString &lozinka) {
    QString encoded;
    try {
        // The name is lower-cased before scrambling, so the case of the typed name does not
        // matter.
        encoded = kvshared::encode(nameText.toLower());
    } catch (const platform::RuntimeError &) {
        return false; // a name without a scrambled form is nobody's login
    }
    dao::Database db = kvshared::OpenCallDatabaseOrRaise();
    bool confirmed = false;
    try {
        dao::Recordset rs = db.OpenRecordset(QStringLiteral("SELECT * FROM Programski_Korisnici"), dao::dbOpenDynaset);
        rs.FindFirst("Login = " + Quotes(encoded));
        if (!rs.NoMatch()) {
            const QString login = rs.Value(QStringLiteral("Login")).toString();
            // Another user's correct name and password still give false.
            confirmed = login == kvshared::encode(state().Tekoven_Korisnik) &&
                       platform::VerifySecret(rs.Value(QStringLiteral("Password")).toString(), lozinka);
        }
        rs.Close();
    } catch (...) {
        db.Close();
        throw;
    }
    db.Close();
    return confirmed;
}

bool Proveri_Lozinka() {
    Form_PassCheck dialog;
    dialog.Form_Load();
    dialog.exec();
    // Cancel, Esc or closing the frame returns false with no message and no database access.
    if (dialog.Tag != QLatin1String("True")) return false;
    const bool confirmed = CheckCurrentUser(dialog.txtUserName->text(), dialog.txtPassword->text());
    if (!confirmed)
        platform::MsgBox(kvshared::Citaj_Poraka(94), platform::vbOKOnly, kvshared::Citaj_Poraka(95));
    return confirmed;
}

} // namespace kolvex
