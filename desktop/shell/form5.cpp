/*
 * Lets the logged-in user rename its own login and set a new password in Programski_Korisnici.
 * Form_Load finds the current user's row by its scrambled login, keeps its Kod in code_ and shows
 * the decoded name. Command1_Click checks that the two password boxes match and refuses a login
 * held by another row. It then writes the new login and a password hash into the row, found again
 * by the old login. Both methods open the call database afresh and close it before returning, and
 * a locked table can be retried from the click.
 */
#include "desktop/shell/form5.h"

#include "desktop/shell/lockedtable.h"
#include "desktop/state.h"
#include "desktop/common/users.h"
#include "platform/dao.h"
#include "platform/forms.h"
#include "shared/catalogue.h"
#include "shared/credentials.h"
#include "shared/databases.h"
#include "shared/scramble.h"

namespace kolvex {

Form5::Form5(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form5"));
    setFixedSize(platform::twips(5160), platform::twips(2460));
    Label1 = new QLabel(this);
    platform::Place(Label1, 120, 195, 2400, 315);
    Label2 = new QLabel(this);
    platform::Place(Label2, 120, 675, 2400, 315);
    Label3 = new QLabel(this);
    platform::Place(Label3, 120, 1155, 2400, 315);
    // At most 15 characters: a sixteenth is not taken, a paste keeps its first 15.
    Text16 = platform::LoginBox(this, platform::Echo::Plain, LoginMaxLength);
    platform::Place(Text16, 2580, 150, 2400, 345);
    Text1 = platform::LoginBox(this, platform::Echo::Password, LoginMaxLength);
    platform::Place(Text1, 2580, 630, 2400, 345);
    Text2 = platform::LoginBox(this, platform::Echo::Password, LoginMaxLength);
    platform::Place(Text2, 2580, 1110, 2400, 345);
    Command1 = new QPushButton(this);
    platform::Place(Command1, 2340, 1800, 1260, 420);
    // Neither button is auto-default, so Enter in a text box presses nothing.
    Command1->setAutoDefault(false);
    Command2 = new QPushButton(this);
    platform::Place(Command2, 3720, 1800, 1260, 420);
    Command2->setAutoDefault(false);
    setTabOrder(Text16, Text1);
    setTabOrder(Text1, Text2);
    setTabOrder(Text2, Command1);
    setTabOrder(Command1, Command2);
    connect(Command1, &QPushButton::clicked, this,
            platform::EventProcedure("Form5_Command1_Click", this, &Form5::Command1_Click));
    connect(Command2, &QPushButton::clicked, this,
            platform::EventProcedure("Form5_Command2_Click", this, &Form5::Command2_Click));
}

bool Form5::Form_Load() {
    using kvshared::Citaj_Poraka;
    bool najden = false;
    const bool ok = platform::ReportAndReturn(
        [&] {
            dao::Database db = kvshared::OpenCallDatabaseOrRaise();
            dao::Recordset rs = db.OpenRecordset(QStringLiteral("SELECT * FROM Programski_Korisnici"), dao::dbOpenDynaset);
            // Rows hold the login in scrambled form, so the current login is encoded before the
            // search.
            rs.FindFirst("Login = " + Quotes(kvshared::encode(state().Tekoven_Korisnik)));
            if (!rs.NoMatch()) {
                najden = true;
                code_ = rs.Value(QStringLiteral("Kod")).toInt();
                Text16->setText(kvshared::Decode(rs.Value(QStringLiteral("Login")).toString()));
            }
            rs.Close();
            // The recordset and database are closed before any caption is set; with no row the
            // captions stay unset, and the false result tells the caller to drop the window.
            db.Close();
            if (!najden) return;
            setWindowTitle(Citaj_Poraka(210));
            Label1->setText(Citaj_Poraka(211));
            Label2->setText(Citaj_Poraka(212));
            Label3->setText(Citaj_Poraka(213));
            Command1->setText(Citaj_Poraka(214));
            Command2->setText(Citaj_Poraka(215));
            const QList<QWidget *> controls = findChildren<QWidget *>();
            kvshared::SetLanguageFont(controls);
            kvshared::SetRegularWeight(controls);
            kvshared::SetLanguageBold({Command1, Command2});
            Text16->setCursorPosition(int(Text16->text().size()));
            Text1->selectAll();
        },
        [](const platform::RuntimeError &e) { platform::ReportError(QStringLiteral("Form5_Load"), e); });
    // True when the row was found, and also true when an error was raised and already reported, so
    // only a clean search without a match gives false.
    return najden || !ok;
}

void Form5::Form_Activate() { Text1->setFocus(); }

void Form5::Command1_Click() {
    using kvshared::Citaj_Poraka;
    if (Text1->text() != Text2->text()) {
        platform::MsgBox(Citaj_Poraka(216), platform::vbOKOnly, Citaj_Poraka(217));
        Text1->clear();
        Text2->clear();
        Text1->setFocus();
        return;
    }
    // The name is cut to LoginMaxLength and lower-cased, so "ABC" is saved and looked up as "abc".
    const QString newName = Text16->text().left(LoginMaxLength).toLower();
    // Each pass is one whole attempt; only a locked table answered with OK in AskLockedTable
    // starts another.
    for (;;) {
        bool closeWithResult = false;
        platform::RuntimeError greska(0, QString());
        const bool ok = platform::ReportAndReturn(
            [&] {
                const QString nova = SavedLogin(newName);
                dao::Database db = kvshared::OpenCallDatabaseOrRaise();
                dao::Recordset rs =
                    db.OpenRecordset(QStringLiteral("SELECT * FROM Programski_Korisnici"), dao::dbOpenDynaset);
                // Another user's login is not taken over.
                rs.FindFirst("Login = " + Quotes(nova) + " AND Kod <> " + QString::number(code_));
                // Leaving out the user's own Kod lets it keep its current login and change only
                // the password.
                if (!rs.NoMatch()) {
                    rs.Close();
                    db.Close();
                    platform::MsgBox(Citaj_Poraka(501) + " <" + newName + "> " + Citaj_Poraka(502));
                    Text16->setFocus();
                    // Returning here leaves closeWithResult false, so the window stays open for
                    // another name.
                    return;
                }
                // The row is found by the old login, so state().Tekoven_Korisnik must still hold
                // it here; it changes only after Update succeeds.
                rs.FindFirst("Login = " + Quotes(kvshared::encode(state().Tekoven_Korisnik)));
                if (rs.NoMatch()) {
                    platform::MsgBox(QStringLiteral("Unexpected error. Contact program Administrator!"));
                } else {
                    rs.Edit();
                    rs.Fields(QStringLiteral("Login")) = nova;
                    // Only a hash of the first LoginMaxLength characters is stored, the same
                    // length the boxes accept.
                    rs.Fields(QStringLiteral("Password")) = kvshared::PasswordHash(Text1->text().left(LoginMaxLength));
                    rs.Update();
                    state().Tekoven_Korisnik = newName;
                }
                rs.Close();
                db.Close();
                // This is set even when the row was missing, so the window then closes as accepted
                // after the message.
                closeWithResult = true;
            },
            [&](const platform::RuntimeError &e) { greska = e; });
        if (ok) {
            if (closeWithResult) done(Accepted);
            return;
        }
        if (greska.Number == dao::errTableLocked) {
            if (AskLockedTable(greska) == platform::vbOK) continue;
            done(Rejected);
            return;
        }
        // Any other error is reported, and the window stays open with its entries.
        platform::ReportError(QStringLiteral("Form5_Command1_Click"), greska);
        return;
    }
}

} // namespace kolvex
