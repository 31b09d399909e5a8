/*
 * Builds the login dialog and runs the program's start-up from its load. The constructor places
 * the controls in twips and wires both buttons through named event procedures. Form_Load runs each
 * start-up step separately; the start-up user check may then clear Potreben_Login. In that case
 * the dialog closes at once and Prikazi_Pocetni_Formi opens the splash. Otherwise the dialog is
 * shown: Command1 checks the typed login, while Command2, Esc and the close box end the program.
 * done_ is set before any accepted close, so closeEvent lets the close through instead of
 * cancelling.
 */
#include "desktop/mainwindow/form10.h"

#include "desktop/mainwindow/form4.h"
#include "desktop/shell/lockedtable.h"
#include "desktop/shell/pictures.h"
#include "desktop/state.h"
#include "desktop/common/users.h"
#include "platform/dao.h"
#include "platform/errors.h"
#include "platform/forms.h"
#include "shared/catalogue.h"
#include "shared/config.h"
#include "shared/credentials.h"
#include "shared/databases.h"
#include "shared/scramble.h"
#include "shared/startupuser.h"

#include <QCloseEvent>

namespace kolvex {

namespace {

// Choices of another call database after finding no user list, per start.
constexpr int InvalidDatabaseChoices = 3;

// The phone-book link made again while another program holds the call
// database: OK tries again, Cancel closes the login window, which ends the
// program as no other window is open.
bool AskAtStartup(const platform::RuntimeError &e) {
    // OK returns true so the caller tries the link again; any other answer ends the program.
    if (AskLockedTable(e) == platform::vbOK) return true;
    platform::EndProgram();
}

} // namespace

Form10::Form10(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form10"));
    setFixedSize(platform::twips(5100), platform::twips(2220));
    Image1 = new QLabel(this);
    platform::Place(Image1, 240, 300, 900, 900);
    Image1->setPixmap(LoginPicture(Image1->width()));
    Label16 = new QLabel(this);
    platform::Place(Label16, 1380, 300, 1500, 315);
    Text16 = platform::LoginBox(this, platform::Echo::Plain);
    platform::Place(Text16, 2940, 270, 1920, 345);
    Label1 = new QLabel(this);
    platform::Place(Label1, 1380, 780, 1500, 315);
    Text1 = platform::LoginBox(this, platform::Echo::Password);
    platform::Place(Text1, 2940, 750, 1920, 345);
    Command1 = new QPushButton(this);
    platform::Place(Command1, 2220, 1440, 1260, 420);
    // Being the default button, Command1 gets Enter.
    Command1->setDefault(true);
    // With autoDefault off on both buttons, Command1 stays the Enter button even while Command2
    // has focus.
    Command1->setAutoDefault(false);
    Command2 = new QPushButton(this);
    platform::Place(Command2, 3600, 1440, 1260, 420);
    Command2->setAutoDefault(false);
    setTabOrder(Text16, Text1);
    setTabOrder(Text1, Command1);
    setTabOrder(Command1, Command2);
    connect(Command1, &QPushButton::clicked, this,
            platform::EventProcedure("Form10_Command1_Click", this, &Form10::Command1_Click));
    connect(Command2, &QPushButton::clicked, this,
            platform::EventProcedure("Form10_Command2_Click", this, &Form10::Command2_Click));
}

void Form10::Form_Load() {
    // A step wrapped in on() that raises a RuntimeError is reported under Form10_Load, and the
    // steps after it still run.
    platform::ResumeNext on([](const platform::RuntimeError &e) {
        platform::ReportError(QStringLiteral("Form10_Load"), e, platform::ReportForm::NewLine);
    });
    State &s = state();
    // Stays false until the main window's load sets it.
    s.Glavna_Forma_Vcitana = false;
    on([] { kvshared::Proveri_INI_Datoteka(); });
    on([] { kvshared::Proveri_Glavna_Baza(); });
    on([] { kvshared::Definiraj_Jazik(); });
    // Set before the link and the login check; the splash timer waits on it before it shows the
    // main window.
    s.Startuvanje_Zavrseno = true;
    // Lets the main window's first activation run its one-time work.
    s.Prvo_Aktiviranje = true;
    on([] { kvshared::Definiraj_Linkovi_kon_Tabeli(AskAtStartup); });
    // Reset before the check, which alone may clear it.
    Potreben_Login = true;
    on([&] { Proveri_Status_na_Startup_Login(); });
    on([&] {
        Label16->setText(kvshared::Citaj_Poraka(90));
        Label1->setText(kvshared::Citaj_Poraka(91));
        Command1->setText(kvshared::Citaj_Poraka(92));
        Command2->setText(kvshared::Citaj_Poraka(93));
        setWindowTitle(kvshared::Citaj_Poraka(96));
    });
    on([&] {
        kvshared::SetLanguageFont({Label16, Label1, Text16, Text1, Command1, Command2});
        kvshared::SetLanguageBold({Command1, Command2});
        kvshared::SetRegularWeight({Label16, Label1, Text16, Text1});
    });
    if (Potreben_Login) {
        platform::CentreOnScreen(this);
        Text16->setCursorPosition(0);
        show();
        Form_Activate();
    } else {
        // done_ is set before close() so closeEvent accepts the close instead of treating it as a
        // cancel that ends the program.
        done_ = true;
        close();
        Prikazi_Pocetni_Formi();
    }
}

void Form10::Form_Activate() {
    activateWindow();
    Text16->setFocus();
}

void Form10::Proveri_Status_na_Startup_Login() {
    // Counts the databases found without a user list during this start.
    int invalid = 0;
    // Repeats only after a new database has been chosen for a missing user list; every other path
    // returns.
    for (;;) {
        try {
            dao::Database db = kvshared::Otvori_Baza_na_Razgovori();
            if (!db.isValid()) return; // the opener has told why
            dao::Recordset users = db.OpenRecordset(QStringLiteral("SELECT * FROM Programski_Korisnici"), dao::dbOpenDynaset);
            dao::Recordset startup =
                db.OpenRecordset(QStringLiteral("SELECT * FROM Programski_Korisnici_bez_Lozinka"), dao::dbOpenDynaset);
            users.MoveFirst();
            // If the table of users without a password is empty, MoveFirst raises
            // errNoCurrentRecord; the handler below returns and the login stays required.
            startup.MoveFirst();
            // The first start-up row's Login is looked up among all users; if it is not found, the
            // login stays required.
            users.FindFirst("Login = " + Quotes(startup.Value(QStringLiteral("Login")).toString()));
            if (users.NoMatch()) return;
            const QString login = users.Value(QStringLiteral("Login")).toString();
            QString tag;
            try {
                tag = kvshared::UserAuthorization(login, users.Value(QStringLiteral("Password")).toString());
            } catch (const platform::RuntimeError &) {
                return; // no key, or no password hash: no start-up user
            }
            // The start-up user is accepted only when a non-empty authorization tag equals the
            // stored Avtorizacija.
            if (!tag.isEmpty() && tag == startup.Value(QStringLiteral("Avtorizacija")).toString()) {
                Potreben_Login = false;
                // The stored login is decoded before it becomes the current user.
                state().Tekoven_Korisnik = kvshared::Decode(login);
                state().Nivo_na_Korisnik = LevelOf(users.Value(QStringLiteral("Nivo")));
            }
            return;
        } catch (const platform::RuntimeError &e) {
            if (e.Number == dao::errNoCurrentRecord) return;
            // Only a missing table whose message names Programski_Korisnici leads to a new choice
            // of database.
            if (e.Number == dao::errNoSuchTable && e.Description.contains(QLatin1String("Programski_Korisnici"))) {
                platform::MsgBox(QStringLiteral(
                    "Selected Telephone Calls Database invalid (missing user list)! Please select valid database."));
                kvshared::Prasaj_za_Nova_Baza();
                // For example, on the third missing list invalid reaches 3, and the program ends
                // after that choice.
                if (++invalid >= InvalidDatabaseChoices) platform::EndProgram();
                // The links are made again against the newly chosen database before the loop
                // retries.
                kvshared::Definiraj_Linkovi_kon_Tabeli(AskAtStartup);
                continue;
            }
            // The login window is shown.
            platform::ReportError(QStringLiteral("Proveri_Status_na_Startup_Login"), e, platform::ReportForm::NewLine);
            return;
        }
    }
}

void Form10::Command1_Click() {
    // Ignores a click that arrives after the login was accepted.
    if (done_) return;
    // The name is compared in lower case; the password is taken as typed.
    const QString name = Text16->text().toLower();
    const QString password = Text1->text();
    // The level is reset to 1 and is replaced only when the login is accepted.
    state().Nivo_na_Korisnik = 1;
    kvshared::LoginName loginName;
    for (;;) {
        bool locked = false;
        // Keeps the lock error so the question can be asked after the database is closed.
        platform::RuntimeError lock(0, QString());
        dao::Database db;
        // A failure to open is reported here; db then stays invalid, and CheckLogin still runs.
        platform::ReportAndReturn([&] { db = kvshared::Otvori_Baza_na_Razgovori(); },
                                  [](const platform::RuntimeError &e) {
                                      platform::ReportError(QStringLiteral("Form10_Command1_Click"), e,
                                                            platform::ReportForm::NewLine);
                                  });
        // One check for every login: the master login only with the master
        // password, a program user only with that user's own password.
        loginName = kvshared::CheckLogin(db, name, password, [&](const platform::RuntimeError &e) {
            if (e.Number == dao::errTableLocked) {
                locked = true;
                lock = e;
            } else if (db.isValid()) {
                platform::ReportError(QStringLiteral("Form10_Command1_Click"), e, platform::ReportForm::NewLine);
            }
        });
        // Closed before the lock question, so a retry opens the database afresh.
        if (db.isValid()) db.Close();
        if (!locked) break;
        // OK repeats both the opening and the check; any other answer ends the program.
        if (AskLockedTable(lock) != platform::vbOK) platform::EndProgram();
    }
    if (loginName.Accepted) {
        state().Tekoven_Korisnik = loginName.Login;
        // The master login gets level 5; a program user gets the level stored for it.
        state().Nivo_na_Korisnik = loginName.Master ? 5 : loginName.Nivo;
        done_ = true;
        close();
        Prikazi_Pocetni_Formi();
    } else {
        // Refused: message 94 is shown under title 95, both fields are cleared, and focus returns
        // to the name.
        platform::MsgBox(kvshared::Citaj_Poraka(94), platform::vbOKOnly, kvshared::Citaj_Poraka(95));
        Text16->clear();
        Text1->clear();
        Text16->setFocus();
    }
}

void Form10::Command2_Click() {
    // The phone-book link is removed before the program ends.
    kvshared::RemovePhoneBookLink(QStringLiteral("Form10_Command2_Click"));
    platform::EndProgram();
}

bool Form10::event(QEvent *e) {
    // Each activation while the login is pending puts focus back on the name field.
    if (e->type() == QEvent::WindowActivate && !done_) Text16->setFocus();
    return QDialog::event(e);
}

void Form10::closeEvent(QCloseEvent *e) {
    if (done_) {
        e->accept();
        return;
    }
    // Closing the login is cancelling it.
    e->ignore();
    // Command2_Click ends the program, so closing the window cancels the login.
    platform::RunEventProcedure(QStringLiteral("Form10_Form_Unload"), [this] { Command2_Click(); });
}

void Prikazi_Pocetni_Formi() {
    // Resets the view count and marks the first opening before the splash appears.
    state().Broj_na_Pregledi = 0;
    state().Prvo_Otvoranje = true;
    Form4::ShowWindow();
}

} // namespace kolvex
