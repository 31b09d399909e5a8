/*
 * Lists the program's users in a grid bound to a data control and changes them: an editor dialog
 * adds or changes one user, and the list deletes one. withLocked wraps each database step and
 * offers a retry while another program holds the table. Every step opens its own database through
 * otvori, so a retry starts afresh. Logins are stored as SavedLogin gives them and read back
 * through Decode, and passwords are stored as hashes. CurrentCode gives the Kod of the grid's
 * current row, which the editor uses to load and save that user.
 */
#include "desktop/shell/form19.h"

#include "desktop/shell/lockedtable.h"
#include "desktop/shell/pictures.h"
#include "desktop/state.h"
#include "desktop/common/users.h"
#include "platform/forms.h"
#include "shared/catalogue.h"
#include "shared/credentials.h"
#include "shared/databases.h"
#include "shared/scramble.h"

namespace kolvex {

namespace {

// The login that the list refuses to delete and whose name box the editor disables.
const QString Administrator = QStringLiteral("administrator");

// Runs a step; a table locked by another program asks (OK: again), any
// other error is reported under the procedure's name. False when the step
// did not run through (Cancel, or another error).
template <class F> bool withLocked(const QString &procedure, bool *cancelled, F &&step) {
    // Each pass runs the whole step again, so after OK at the lock question everything the step
    // opened is opened anew.
    for (;;) {
        // Starts at number 0 and is filled only when the step raises.
        platform::RuntimeError greska(0, QString());
        if (platform::ReportAndReturn(step, [&](const platform::RuntimeError &e) { greska = e; })) return true;
        if (greska.Number == dao::errTableLocked) {
            // OK at the lock question loops back; any other answer sets *cancelled, when given,
            // and ends with false.
            if (AskLockedTable(greska) == platform::vbOK) continue;
            if (cancelled) *cancelled = true;
            return false;
        }
        // A row deleted by someone else meanwhile ends the step with false and no message.
        if (greska.Number == dao::errRecordDeleted) return false; // gone meanwhile: nothing to do
        platform::ReportError(procedure, greska);
        return false;
    }
}

// Raises when the database cannot be opened, so the failure reaches the handler of the step that
// called it.
dao::Database otvori() {
    dao::Database db = kvshared::OpenCallDatabaseOrRaise();
    return db;
}

} // namespace

Form19::Form19(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form19"));
    setFixedSize(platform::twips(7200), platform::twips(5400));
    Image1 = new QLabel(this);
    platform::Place(Image1, 240, 180, 480, 480);
    Image1->setPixmap(LoginPicture(Image1->width()));
    Label1 = new QLabel(this);
    platform::Place(Label1, 900, 150, 6000, 315);
    Label2 = new QLabel(this);
    platform::Place(Label2, 900, 480, 6000, 480);
    Label2->setWordWrap(true);
    Data1 = new platform::DataControl(this);
    DBGrid1 = new platform::DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    platform::Place(DBGrid1, 240, 1080, 5160, 4080);
    DBGrid1->setDataSource(Data1);
    Command1 = new QPushButton(this);
    Command3 = new QPushButton(this);
    Command2 = new QPushButton(this);
    Command5 = new QPushButton(this);
    // The three buttons stack 540 twips apart, at 1080, 1620 and 2160, level with the grid's top.
    // Command5's bottom, 4740 + 420 = 5160, meets the grid's bottom at 1080 + 4080.
    int top = 1080;
    for (QPushButton *b : {Command1, Command3, Command2}) {
        platform::Place(b, 5520, top, 1440, 420);
        b->setAutoDefault(false);
        top += 540;
    }
    platform::Place(Command5, 5520, 4740, 1440, 420);
    Command5->setAutoDefault(false);
    connect(Command1, &QPushButton::clicked, this,
            platform::EventProcedure("Form19_Command1_Click", this, &Form19::Command1_Click));
    connect(Command3, &QPushButton::clicked, this,
            platform::EventProcedure("Form19_Command3_Click", this, &Form19::Command3_Click));
    connect(Command2, &QPushButton::clicked, this,
            platform::EventProcedure("Form19_Command2_Click", this, &Form19::Command2_Click));
    connect(Command5, &QPushButton::clicked, this,
            platform::EventProcedure("Form19_Command5_Click", this, &Form19::Command5_Click));
    // Double-clicking a row does what Command3 does.
    connect(DBGrid1, &platform::DBGrid::DblClick, this,
            platform::EventProcedure("Form19_DBGrid1_DblClick", this, &Form19::Command3_Click));
}

void Form19::Form_Load() {
    using kvshared::Citaj_Poraka;
    // Errors here are passed over without a message, so a text or font that fails leaves the
    // default and the data is still shown.
    platform::ResumeNext on([](const platform::RuntimeError &) {});
    on([&] {
        setWindowTitle(Citaj_Poraka(483));
        Label1->setText(Citaj_Poraka(484));
        Label2->setText(Citaj_Poraka(485));
        Command1->setText(Citaj_Poraka(486));
        Command2->setText(Citaj_Poraka(487));
        Command3->setText(Citaj_Poraka(488));
        Command5->setText(Citaj_Poraka(489));
    });
    on([&] {
        kvshared::SetLanguageFont({Label1, Label2, Command1, Command2, Command3, Command5});
        kvshared::SetRegularWeight({Label1, Label2});
        kvshared::SetLanguageBold({Command1, Command2, Command3, Command5});
    });
    Prikazi_Podatoci();
}

void Form19::Prikazi_Podatoci() {
    bool cancelled = false;
    const QString jazik = kvshared::state().Tekoven_Jazik;
    // The query's columns are, in order: description, level name in the current language, Kod,
    // Nivo, Login and Password. The LEFT JOIN keeps a user whose level has no row.
    withLocked(QStringLiteral("Form19_Prikazi_Podatoci"), &cancelled, [&] {
        dao::Database db = otvori();
        dao::Recordset rs = db.OpenRecordset(
            "SELECT Programski_Korisnici.Opis, Nivoa_na_Pristap.[" + jazik +
                "], Programski_Korisnici.Kod, Programski_Korisnici.Nivo, Programski_Korisnici.Login, "
                "Programski_Korisnici.Password FROM Programski_Korisnici LEFT JOIN Nivoa_na_Pristap ON "
                "Programski_Korisnici.Nivo = Nivoa_na_Pristap.Nivo",
            dao::dbOpenDynaset);
        // The data control is given the database along with the recordset opened on it.
        Data1->Database = db;
        Data1->setRecordset(rs);
    });
    // Cancel at the lock question closes the list as rejected.
    if (cancelled) {
        done(Rejected);
        return;
    }
    platform::ResumeNext on([](const platform::RuntimeError &e) {
        platform::ReportError(QStringLiteral("Form19_Prikazi_Podatoci"), e);
    });
    on([&] {
        // With fewer than six columns the layout below is skipped, since it addresses columns up
        // to 5.
        if (DBGrid1->ColumnCount() < 6) return;
        DBGrid1->Columns(0).setCaption(kvshared::Citaj_Poraka(481));
        DBGrid1->Columns(1).setCaption(kvshared::Citaj_Poraka(482));
        const int widthValue = platform::toTwips(DBGrid1->viewport()->width());
        DBGrid1->Columns(1).setWidth(widthValue / 3);
        // The level column gets a third of the viewport and the description gets the rest less 500
        // twips, never below 0: a 6000-twip viewport gives 2000 and 3500.
        DBGrid1->Columns(0).setWidth(std::max(0, widthValue - DBGrid1->Columns(1).Width() - 500));
        // Kod, Nivo, Login and Password are hidden but stay in the model, where CurrentCode reads
        // Kod from column 2.
        for (int i = 2; i <= 5; ++i) DBGrid1->Columns(i).setVisible(false);
        QFont head = kvshared::LanguageFont(DBGrid1->HeadFont());
        DBGrid1->setHeadFont(head);
        DBGrid1->FitColumns(); // the headings whole
        // The first row is made current when there is one, so Edit and Delete have a row at once.
        if (DBGrid1->boundModel()->records() > 0) DBGrid1->setRow(0);
    });
}

int Form19::CurrentCode() const {
    // No valid current index, or a row past the records, gives 0, which callers take as no user
    // chosen.
    const int red = DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().row() : -1;
    if (red < 0 || red >= DBGrid1->boundModel()->records()) return 0;
    return DBGrid1->boundModel()->data(DBGrid1->boundModel()->index(red, 2)).toInt();
}

void Form19::openEditor(const QString &mode) {
    if (mode == QLatin1String("Edit") && CurrentCode() == 0) return; // no current row: nothing to change
    // The editor runs modal, with Form_Load and Form_Activate called before exec; the list's own
    // Form_Activate follows once the editor closes.
    Program_User_Edit editor(this, mode);
    editor.Form_Load();
    editor.Form_Activate();
    editor.exec();
    Form_Activate();
}

void Form19::Command2_Click() {
    const int codeText = CurrentCode();
    // With no current row the error reported is "no current record".
    if (codeText == 0) {
        platform::ReportError(QStringLiteral("Form19_Command2_Click"),
                              platform::RuntimeError(dao::errNoCurrentRecord, QStringLiteral("No current record.")));
        return;
    }
    bool cancelled = false;
    bool deleted = false;
    withLocked(QStringLiteral("Form19_Command2_Click"), &cancelled, [&] {
        dao::Database db = otvori();
        // The row is found again by Kod in a fresh dynaset, so a row deleted since the list loaded
        // is not found and nothing happens.
        dao::Recordset rs = db.OpenRecordset(QStringLiteral("SELECT * FROM Programski_Korisnici"), dao::dbOpenDynaset);
        rs.FindFirst("Kod = " + QString::number(codeText));
        if (rs.NoMatch()) return;
        // The stored login is decoded before comparing; the administrator is refused with message
        // 500 and the row stays.
        if (kvshared::Decode(rs.Value(QStringLiteral("Login")).toString()) != Administrator) {
            rs.Delete();
            deleted = true;
        } else {
            platform::MsgBox(kvshared::Citaj_Poraka(500));
        }
        rs.Close();
        db.Close();
    });
    if (cancelled) {
        done(Rejected);
        return;
    }
    // The list reloads only after a deletion.
    if (deleted) Prikazi_Podatoci();
}

// The editor.

Program_User_Edit::Program_User_Edit(Form19 *list, const QString &tag) : QDialog(list), Tag(tag), list_(list) {
    setObjectName(QStringLiteral("Program_User_Edit"));
    setFixedSize(platform::twips(6000), platform::twips(3960));
    Label1 = new QLabel(this);
    platform::Place(Label1, 240, 120, 5520, 315);
    for (int i = 0; i < 5; ++i) lblLabels[i] = new QLabel(this);
    // Rows: name, password, password again, description, level.
    const int rowCount[5] = {0, 1, 3, 4, 2};
    // lblLabels[i] sits on row rowCount[i], at y = 600 + row × 480. Label 4 goes to row 2 (y
    // 1560), beside the second password box at 1515, and labels 2 and 3 go to rows 3 and 4.
    for (int i = 0; i < 5; ++i) platform::Place(lblLabels[i], 240, 600 + rowCount[i] * 480, 2400, 315);
    // Names and passwords of at most 15 characters: nothing is cut silently.
    txtUserName = platform::LoginBox(this, platform::Echo::Plain, LoginMaxLength);
    txtPassword = platform::LoginBox(this, platform::Echo::Password, LoginMaxLength);
    txtPassword1 = platform::LoginBox(this, platform::Echo::Password, LoginMaxLength);
    Text1 = new QLineEdit(this);
    Combo1 = new QComboBox(this);
    platform::Place(txtUserName, 2700, 555, 3060, 345);
    platform::Place(txtPassword, 2700, 1035, 3060, 345);
    platform::Place(txtPassword1, 2700, 1515, 3060, 345);
    platform::Place(Text1, 2700, 1995, 3060, 345);
    platform::Place(Combo1, 2700, 2475, 3060, 345);
    // 50 characters, the same limit cmdOK_Click applies when it saves the description.
    Text1->setMaxLength(50);
    cmdOK = new QPushButton(this);
    platform::Place(cmdOK, 3120, 3240, 1260, 420);
    // Enter presses OK; Cancel does not become default when focused.
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(this);
    platform::Place(cmdCancel, 4500, 3240, 1260, 420);
    cmdCancel->setAutoDefault(false);
    // Tab follows the rows, so typing in layout order never puts the
    // password into the description.
    setTabOrder(txtUserName, txtPassword);
    setTabOrder(txtPassword, txtPassword1);
    setTabOrder(txtPassword1, Text1);
    setTabOrder(Text1, Combo1);
    setTabOrder(Combo1, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    connect(cmdOK, &QPushButton::clicked, this,
            platform::EventProcedure("Program_User_Edit_cmdOK_Click", this, &Program_User_Edit::cmdOK_Click));
    connect(cmdCancel, &QPushButton::clicked, this,
            platform::EventProcedure("Program_User_Edit_cmdCancel_Click", this, &Program_User_Edit::cmdCancel_Click));
}

void Program_User_Edit::Form_Load() {
    using kvshared::Citaj_Poraka;
    platform::ResumeNext on([](const platform::RuntimeError &e) {
        platform::ReportError(QStringLiteral("Program_User_Edit_Form_Load"), e);
    });
    on([&] {
        setWindowTitle(Citaj_Poraka(490));
        Label1->setText(Citaj_Poraka(498));
        // Message numbers go by label index, not by row, matching the placement in the
        // constructor.
        const long messageNumbers[5] = {491, 493, 492, 495, 494};
        for (int i = 0; i < 5; ++i) lblLabels[i]->setText(Citaj_Poraka(messageNumbers[i]));
        cmdOK->setText(Citaj_Poraka(496));
        cmdCancel->setText(Citaj_Poraka(497));
        QList<QWidget *> labels = {Label1};
        for (QLabel *l : lblLabels) labels.append(l);
        kvshared::SetLanguageFont(labels + QList<QWidget *>{cmdOK, cmdCancel});
        kvshared::SetRegularWeight(labels);
        kvshared::SetLanguageBold({cmdOK, cmdCancel});
    });
    on([&] {
        dao::Database db = otvori();
        dao::Recordset rs = db.OpenRecordset(QStringLiteral("SELECT * FROM Nivoa_na_Pristap"), dao::dbOpenDynaset);
        const QString jazik = kvshared::state().Tekoven_Jazik;
        // Items go in the order the table returns them. showRead selects item level - 1, and
        // cmdOK_Click finds the level again by the chosen text.
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) Combo1->addItem(rs.Value(jazik).toString());
        rs.Close();
        db.Close();
    });
}

void Program_User_Edit::Form_Activate() {
    using kvshared::Citaj_Poraka;
    // Any Tag other than "Edit" adds a new user, with title 499.
    const bool editable = Tag == QLatin1String("Edit");
    setWindowTitle(Citaj_Poraka(editable ? 490 : 499));
    if (editable) {
        // The row of the list's current code is read into read_ on baza_, and both are kept for
        // cmdOK_Click to save through. A failure is reported and the boxes stay empty.
        platform::ReportAndReturn(
            [&] {
                code_ = list_->CurrentCode();
                baza_ = otvori();
                read_ = baza_.OpenRecordset(
                    "SELECT * FROM Programski_Korisnici WHERE Kod = " + QString::number(code_), dao::dbOpenDynaset);
                read_.MoveFirst();
                showRead();
            },
            [](const platform::RuntimeError &e) {
                platform::ReportError(QStringLiteral("Program_User_Edit_Form_Activate"), e);
            });
    }
    // The administrator's name cannot be changed here, so the focus goes to the password.
    if (txtUserName->text().toLower() == Administrator) {
        txtUserName->setEnabled(false);
        txtPassword->setFocus();
    } else {
        txtUserName->setFocus();
    }
}

void Program_User_Edit::showRead() {
    txtUserName->setText(kvshared::Decode(read_.Value(QStringLiteral("Login")).toString()));
    // The stored password is a hash: never shown; both boxes start empty.
    txtPassword->clear();
    txtPassword1->clear();
    Text1->setText(read_.Value(QStringLiteral("Opis")).toString());
    // A long description is shown whole: its column and the window widen.
    platform::Widen(Text1, platform::WidthForText(Text1, Text1->text()));
    // Cancel's x less the layout's 1380-twip gap (4500 - 3120) puts OK back beside Cancel wherever
    // Cancel now is.
    cmdOK->move(cmdCancel->x() - platform::twips(4500 - 3120), cmdOK->y()); // beside Cancel
    const short level = LevelOf(read_.Value(QStringLiteral("Nivo")));
    // Levels 1 to 5 select item level - 1 when the combo has that many items: level 3 selects
    // index 2, while level 7 or 0 selects index 0.
    Combo1->setCurrentIndex(level >= 1 && level <= 5 && level <= Combo1->count() ? level - 1 : 0);
}

void Program_User_Edit::cmdOK_Click() {
    using kvshared::Citaj_Poraka;
    const bool editable = Tag == QLatin1String("Edit");
    // Lowercased and cut to LoginMaxLength; SavedLogin turns this into the form that is searched
    // and stored.
    const QString nameText = txtUserName->text().left(LoginMaxLength).toLower();
    bool closeWithResult = false;
    withLocked(QStringLiteral("Program_User_Edit_cmdOK_Click"), nullptr, [&] {
        const QString login = SavedLogin(nameText);
        dao::Database db = otvori();
        dao::Recordset rs = db.OpenRecordset(QStringLiteral("SELECT * FROM Programski_Korisnici"), dao::dbOpenDynaset);
        QString criterion = "Login = " + Quotes(login);
        // In a change the user's own row is left out, so saving without renaming is not a clash.
        if (editable) criterion += " AND Kod <> " + QString::number(code_);
        rs.FindFirst(criterion);
        if (!rs.NoMatch()) {
            // A clash keeps the editor open with the focus on the name.
            platform::MsgBox(Citaj_Poraka(501) + " <" + nameText + "> " + Citaj_Poraka(502));
            txtUserName->setFocus();
            return;
        }
        // Both boxes must agree; a change also needs a non-empty password, since the stored one is
        // never shown.
        if (txtPassword->text() != txtPassword1->text() || (editable && txtPassword->text().isEmpty())) {
            // In a change the password is typed again (it is never shown).
            platform::MsgBox(Citaj_Poraka(216), platform::vbOKOnly, Citaj_Poraka(217));
            txtPassword->clear();
            txtPassword1->clear();
            txtPassword->setFocus();
            return;
        }
        dao::Recordset levels = db.OpenRecordset(QStringLiteral("SELECT * FROM Nivoa_na_Pristap"), dao::dbOpenDynaset);
        levels.FindFirst("[" + kvshared::state().Tekoven_Jazik + "] = " + Quotes(Combo1->currentText()));
        // A level name not found in the current language's column saves level 1.
        const short level = levels.NoMatch() ? 1 : LevelOf(levels.Value(QStringLiteral("Nivo")));
        levels.Close();
        const QString hash = kvshared::PasswordHash(txtPassword->text().left(LoginMaxLength));
        if (editable) {
            // The row as it was read: gone meanwhile, nothing is saved.
            if (read_.isValid()) read_.FindFirst("Kod = " + QString::number(code_));
            if (!read_.isValid() || read_.NoMatch()) {
                closeWithResult = true;
                return;
            }
            rs.Close();
            // Writing through read_ rather than the fresh dynaset lets Update tell whether the row
            // changed since it was read.
            rs = read_;
            rs.Edit();
        } else {
            rs.AddNew();
        }
        rs.Fields(QStringLiteral("Login")) = login;
        rs.Fields(QStringLiteral("Password")) = hash;
        rs.Fields(QStringLiteral("Opis")) = Text1->text().left(50);
        rs.Fields(QStringLiteral("Nivo")) = level;
        try {
            rs.Update(); // one row written whole, or not at all
        } catch (const dao::Error &e) {
            // Another user changed the row since it was read: said, and the
            // editor shows what is stored; deleted: nothing to save.
            if (e.Number == dao::errRecordDeleted) {
                closeWithResult = true;
                return;
            }
            // Other errors are rethrown to withLocked, which asks again on a locked table and
            // reports the rest.
            if (e.Number != dao::errDataChanged) throw;
            platform::ReportError(QStringLiteral("Program_User_Edit_cmdOK_Click"), e);
            // After the report the boxes show the row as it is now stored, and the editor stays
            // open.
            showRead();
            return;
        }
        closeWithResult = true;
    });
    // The editor closes only after a save or when its row was deleted. A clash, a password
    // mismatch or Cancel at the lock question leaves it open.
    if (closeWithResult) done(Accepted);
}

} // namespace kolvex
