/*
 * Builds the login window and decides whether a typed name and password may open the settings.
 * Command1_Click is reached from the OK button and from Enter in either box, and it runs Accepted.
 * A refusal ends the tool through EndProgram. An acceptance hides this window and opens a Form1
 * that deletes itself when closed. Accepted takes the master login only for a capitalised name, or
 * a pair whose scrambled forms equal pozicija1 and pozicija2 of KVX.INI.
 */
#include "setup/form10.h"

#include "platform/errors.h"
#include "platform/forms.h"
#include "platform/keys.h"
#include "setup/config.h"
#include "setup/form1.h"
#include "shared/credentials.h"
#include "shared/scramble.h"


namespace prelin {

namespace {

// The form in which this tool takes the master name: capitalised.
bool capitalised(const QString &name) {
    // For example "Admin" passes, while "admin" and "ADMIN" both become "Admin" and fail; an empty
    // name fails.
    return !name.isEmpty() && name == name.left(1).toUpper() + name.mid(1).toLower();
}

// encode of a typed text; a character it cannot take matches nothing.
QString scrambled(const QString &text) {
    try {
        return kvshared::encode(text);
    } catch (const platform::RuntimeError &) {
        // Accepted's isEmpty checks refuse this empty result, so it cannot match a stored value.
        return QString();
    }
}

} // namespace

Form10::Form10(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form10"));
    setWindowTitle(QStringLiteral("Login"));
    setFixedSize(platform::twips(4200), platform::twips(1900));
    Label1 = new QLabel(QStringLiteral("Username:"), this);
    platform::Place(Label1, 240, 240, 1200, 285);
    // Enter in the name box clicks the default button; in the password box
    // it runs the check as well (once: the window is gone after it).
    Text16 = platform::LoginBox(this, platform::Echo::Password, 0,
                                platform::EventProcedure("Form10_Text16_KeyPress", this, &Form10::Command1_Click));
    platform::Place(Text16, 1500, 240, 2400, 315);
    Label2 = new QLabel(QStringLiteral("Password:"), this);
    platform::Place(Label2, 240, 720, 1200, 285);
    Text1 = platform::LoginBox(
        this, platform::Echo::Password, 0,
        platform::EventProcedure("Form10_Text1_KeyUp", [this] { Text1_KeyUp(platform::vbKeyReturn); }));
    platform::Place(Text1, 1500, 720, 2400, 315);
    Command1 = new QPushButton(QStringLiteral("&OK"), this);
    platform::Place(Command1, 1500, 1260, 1200, 375);
    Command1->setDefault(true);
    setTabOrder(Text16, Text1);
    setTabOrder(Text1, Command1);
    connect(Command1, &QPushButton::clicked, this,
            platform::EventProcedure("Form10_Command1_Click", this, &Form10::Command1_Click));
}

void Form10::Form_Load() {
    platform::CentreOnScreen(this);
}

bool Form10::Accepted(const QString &nameText, const QString &lozinka) {
    // The capitals are checked before MasterLogin is called, so a master name typed in another
    // case is refused.
    const bool master = capitalised(nameText) && kvshared::MasterLogin(nameText, lozinka);
    const QString pozicija1 = citaj_ini(QStringLiteral("pozicija1"), QStringLiteral("KVX.INI"));
    const QString pozicija2 = citaj_ini(QStringLiteral("pozicija2"), QStringLiteral("KVX.INI"));
    const QString nameString = scrambled(nameText), lozinka_s = scrambled(lozinka);
    const bool stored = !nameString.isEmpty() && nameString == pozicija1 && !lozinka_s.isEmpty() && lozinka_s == pozicija2;
    return master || stored;
}

void Form10::Command1_Click() {
    // After an accepted check the window is hidden, so a second call from the same Enter press
    // stops here; a refused check ends the tool.
    if (!isVisible() && checked_) return; // one check per press
    checked_ = true;
    if (!Accepted(Text16->text(), Text1->text())) platform::EndProgram(platform::ExitFatal);
    hide();
    // Form1 has no parent; WA_DeleteOnClose frees it when it closes, and Form_Load fills its
    // controls before show.
    auto *settings = new Form1;
    settings->setAttribute(Qt::WA_DeleteOnClose);
    settings->Form_Load();
    settings->show();
}

void Form10::Text1_KeyUp(int keyCode) {
    if (keyCode == platform::vbKeyReturn) Command1_Click();
}

} // namespace prelin
