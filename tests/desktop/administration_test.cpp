// The shell's administration windows: program users, own login change,
// re-authentication, options and column masks, progress, department walks,
// and which levels reach each window from its menu item.
#include "desktop/callmodel/columns.h"
#include "desktop/common/departments.h"
#include "desktop/common/form14.h"
#include "desktop/shell/form18.h"
#include "desktop/shell/form19.h"
#include "desktop/shell/form5.h"
#include "desktop/shell/form8.h"
#include "desktop/shell/form_opcii.h"
#include "desktop/shell/form_passcheck.h"
#include "platform/format.h"
#include "shared/config.h"
#include "shared/scramble.h"
#include "shell_fixture.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using namespace kolvex;

using shell_fixture::Modals;

// Shell fixture plus helpers that read and write the calls database directly, so each test checks
// what the windows stored rather than what they show.
class Administration : public shell_fixture::Shell {
protected:
    // Logins are stored encoded; each is decoded and collected in Kod order, which the tests
    // compare with list literals.
    QStringList logins() {
        QStringList out;
        dao::Database db = calls();
        dao::Recordset rs = db.OpenRecordset("SELECT * FROM Programski_Korisnici ORDER BY Kod");
        for (; !rs.Eof(); rs.MoveNext()) out << kvshared::Decode(rs.Value("Login").toString());
        return out;
    }
    // The login is encoded the same way it is stored, then quoted; no matching row gives an empty
    // string.
    QString storedPassword(const QString &login) {
        dao::Database db = calls();
        dao::Recordset rs = db.OpenRecordset("SELECT * FROM Programski_Korisnici WHERE Login = " +
                                             shell_fixture::quoted(kvshared::encode(login)));
        return rs.Eof() ? QString() : rs.Value("Password").toString();
    }
    // The options tests read this count to see whether the startup-user setting was written.
    int startupRows() {
        dao::Database db = calls();
        dao::Recordset rs = db.OpenRecordset("SELECT count(*) AS n FROM Programski_Korisnici_bez_Lozinka");
        return rs.Value("n").toInt();
    }
    void exec(const QString &sql) {
        dao::Database db = calls();
        db.Execute(sql);
    }
};

// Column models.

TEST_F(Administration, BrowseAndPrintModelsFollowTheirMasks) {
    platform::ScriptedResponder quiet;
    // shown is the expected size of Vidlivi_Koloni; list, where given, is the exact column list
    // expected.
    struct Case { const char *view; int shown; const char *list; };
    // Empty, non-numeric and negative masks fall back to all 16 columns, as do 65535 and 70000.
    // 32769 is 32768 + 1, bits 15 and 0, leaving Data and the index column. 49151 is 65535 with
    // bit 14 cleared, so 15 remain and Razgovori.Cena is the one left out.
    const Case cases[] = {
        {"", 16, nullptr}, {"0", 16, nullptr}, {"abc", 16, nullptr}, {"-5", 16, nullptr},
        {"32769", 2, "Razgovori.Data, Razgovori.Indeks"}, {"65535", 16, nullptr}, {"70000", 16, nullptr},
        {"49151", 15, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.view);
        ASSERT_TRUE(kvshared::Snimi("View", c.view, kvshared::state().Pateka_INI) || QString(c.view).isEmpty());
        const QString list = Vrati_Lista_na_Koloni(kolvex::state().Koloni, false);
        EXPECT_EQ(state().Koloni.Vidlivi_Koloni.size(), c.shown);
        if (c.list) { EXPECT_EQ(list, c.list); }
        if (QString(c.view) == "49151") {
            for (const ViewColumn &k : state().Koloni.Vidlivi_Koloni) EXPECT_NE(k.Expression, "Razgovori.Cena");
        }
    }
    // With true the full list comes back, 16 entries joined by 15 separators, whatever mask the
    // loop left in the ini.
    EXPECT_EQ(Vrati_Lista_na_Koloni(kolvex::state().Koloni, true).count(", "), 15);
    EXPECT_EQ(state().Koloni.Koloni_Pregled[15].Title, msg(84));

    // Print: 0 prints 0..14; so do the index column alone (nothing it could
    // print) and a negative mask.
    for (const char *print : {"0", "32768", "-5"}) {
        SCOPED_TRACE(print);
        kvshared::Snimi("Print", print, kvshared::state().Pateka_INI);
        Definiraj_Koloni_za_Pecatenje(kolvex::state().Koloni);
        EXPECT_EQ(state().Koloni.Vidlivi_Koloni_Pecatenje.size(), 15);
        EXPECT_EQ(state().Koloni.Vidlivi_Koloni_Pecatenje.first().Pole, "Data");
        EXPECT_EQ(state().Koloni.Vidlivi_Koloni_Pecatenje.last().Pole, "Cena");
        // Koloni_Pecatenje keeps all 16 entries for each of these masks; the 16th is marked not
        // visible, so it never reaches the print list.
        EXPECT_EQ(state().Koloni.Koloni_Pecatenje.size(), 16);
        EXPECT_EQ(state().Koloni.Koloni_Pecatenje[15].Visible, 0);
    }
    kvshared::Snimi("Print", "16417", kvshared::state().Pateka_INI); // date, dialled, price
    Definiraj_Koloni_za_Pecatenje(kolvex::state().Koloni);
    // 16417 = 16384 + 32 + 1 selects bits 14, 5 and 0, and the visible print columns come back in
    // column order.
    QStringList fields;
    for (const PrintColumn &k : state().Koloni.Vidlivi_Koloni_Pecatenje) fields << k.Pole;
    EXPECT_EQ(fields, QStringList({"Data", "Dialed", "Cena"}));
}

// Options dialog.

TEST_F(Administration, OptionsDecodeAndEncodeMasksAndRefuseEmptyOnes) {
    platform::ScriptedResponder ui;
    const QString ini = kvshared::state().Pateka_INI;
    // 32803 = 32768 + 32 + 2 + 1 gives the index column plus bits 5, 1 and 0 displayed; Print 3 is
    // bits 1 and 0.
    kvshared::Snimi("View", "32803", ini);
    kvshared::Snimi("Print", "3", ini);
    {
        Form_Opcii f;
        f.Form_Load();
        EXPECT_EQ(Form_Opcii::Mask(f.List1), 32803);
        EXPECT_EQ(Form_Opcii::Mask(f.List2), 3);
        // The index column stays displayed; a hidden column leaves the print list.
        f.List1->item(15)->setSelected(false);
        EXPECT_TRUE(f.List1->item(15)->isSelected());
        // Hiding display column 1 also deselects it in List2, and List2 refuses items that are not
        // displayed, so the print mask stays within the view mask.
        f.List1->item(1)->setSelected(false);
        EXPECT_FALSE(f.List2->item(1)->isSelected());
        f.List2->item(7)->setSelected(true); // not displayed
        EXPECT_FALSE(f.List2->item(7)->isSelected());
        f.Command3->click(); // exactly the displayed columns
        // 32803 without bit 1 is 32801; Command3 copies it into List2, and cmdOK writes it under
        // both keys.
        EXPECT_EQ(Form_Opcii::Mask(f.List2), 32801);
        f.cmdOK_Click();
    }
    EXPECT_EQ(kvshared::Citaj_INI("View", ini), "32801");
    EXPECT_EQ(kvshared::Citaj_INI("Print", ini), "32801");
    EXPECT_TRUE(ui.texts().isEmpty());

    // Unselecting everything: 291 and 292 (title 293), the keys unchanged.
    ui.thenOk(2);
    {
        Form_Opcii f;
        f.Form_Load();
        // Command2 clears both lists, but List1 keeps bit 15, so the masks are 32768 and 0; cmdOK
        // refuses each with a box (thenOk(2) answers both) and writes nothing.
        f.Command2->click();
        EXPECT_EQ(Form_Opcii::Mask(f.List1), 32768);
        EXPECT_EQ(Form_Opcii::Mask(f.List2), 0);
        f.cmdOK_Click();
    }
    EXPECT_EQ(ui.texts(), QStringList({msg(291), msg(292)}));
    EXPECT_EQ(ui.titles(), QStringList({msg(293), msg(293)}));
    EXPECT_EQ(kvshared::Citaj_INI("View", ini), "32801");
    EXPECT_EQ(kvshared::Citaj_INI("Print", ini), "32801");

    // 32768 and less opens with every display column; >65535 greedy.
    kvshared::Snimi("View", "32768", ini);
    kvshared::Snimi("Print", "70000", ini);
    Form_Opcii f;
    f.Form_Load();
    // A stored View of 32768 holds no displayed column, so the dialog selects all 16 items; Print
    // 70000 is above 65535 and selects every print item, the index one too.
    EXPECT_EQ(Form_Opcii::Mask(f.List1), 65535);
    EXPECT_TRUE(f.List2->item(15)->isSelected());
}

TEST_F(Administration, FontSizeIsClampedSteppedAndWrittenWithAPoint) {
    platform::ScriptedResponder ui;
    Form_Opcii f;
    f.Form_Load();
    // typed is set in one go and shown is what the box holds afterwards: out-of-range values clamp
    // to 4 or 12 with one decimal, a comma stays as typed, a non-number becomes 4.0, and an
    // in-range whole number is left alone.
    struct Case { const char *typed, *shown; };
    for (const Case &c : {Case{"1", "4.0"}, Case{"13", "12.0"}, Case{"7.5", "7.5"}, Case{"8,5", "8,5"},
                          Case{"x", "4.0"}, Case{"12", "12"}}) {
        f.Text4->setText(c.typed);
        EXPECT_EQ(f.Text4->text(), c.shown) << c.typed;
    }
    f.Text4->setText("11.9");
    // Steps are 0.1 and stop at the bounds: 11.9 reaches 12.0 after one click and stays there; 4.2
    // goes to 4.1, then 4.0, and stays.
    for (int i = 0; i < 5; ++i) f.UpDown1_UpClick();
    EXPECT_EQ(f.Text4->text(), "12.0");
    f.Text4->setText("4.2");
    for (int i = 0; i < 5; ++i) f.UpDown1_DownClick();
    EXPECT_EQ(f.Text4->text(), "4.0");
    f.Text4->setText("6,5");
    // The comma is read as a decimal point and the stepped value is written back with a point: 6,5
    // becomes 6.6.
    f.UpDown1_UpClick();
    EXPECT_EQ(f.Text4->text(), "6.6");
    f.cmdOK_Click();
    // After cmdOK the saved size reads back with a point.
    EXPECT_EQ(kvshared::Citaj_Poraka(533), "6.6");
}

TEST_F(Administration, StartupUserSwitchedOffAndOnThroughReauthentication) {
    addUser("ana", "Secret1", 3);
    state().Tekoven_Korisnik = "ana";
    platform::ScriptedResponder ui;
    {
        Modals m;
        // The dialog is scripted with the login capitalised, which the check accepts because login
        // matching ignores case.
        m.passCheck("Ana", "Secret1");
        Form_Opcii f;
        f.Form_Load();
        EXPECT_TRUE(f.Check1->isChecked());
        // Label1_Click flips Check1; switching the startup user off makes cmdOK ask for the
        // password first, so the password dialog is the only modal seen and one row is written.
        f.Label1_Click();
        f.cmdOK_Click();
        EXPECT_EQ(m.seen, QStringList({"Form_PassCheck"}));
    }
    EXPECT_EQ(startupRows(), 1);
    {
        Form_Opcii f;
        f.Form_Load();
        EXPECT_FALSE(f.Check1->isChecked());
        // Switching it back on needs no dialog and removes the row.
        f.Check1->setChecked(true);
        f.cmdOK_Click(); // no question
    }
    EXPECT_EQ(startupRows(), 0);
    // A failed re-authentication leaves the table empty and says 94.
    ui.thenOk();
    {
        Modals m;
        m.passCheck("ana", "wrong");
        Form_Opcii f;
        f.Form_Load();
        f.Check1->setChecked(false);
        f.cmdOK_Click();
        // A refused password puts Check1 back to checked and leaves the table as it was.
        EXPECT_TRUE(f.Check1->isChecked());
    }
    EXPECT_EQ(ui.texts(), QStringList({msg(94)}));
    EXPECT_EQ(startupRows(), 0);
}

// Re-authentication.

TEST_F(Administration, ReauthenticationAcceptsOnlyTheLoggedInUser) {
    addUser("ana", "Secret1", 3);
    addUser("boris", "Other22", 5);
    state().Tekoven_Korisnik = "ana";
    platform::ScriptedResponder quiet;
    // Logins match without case and passwords with case; another user's correct pair, an unknown
    // login and a password that is not the current user's are all refused.
    struct Case { const char *name, *password; bool ok; };
    for (const Case &c : {Case{"ana", "Secret1", true}, Case{"ANA", "Secret1", true}, Case{"ana", "secret1", false},
                          Case{"ana", "Secret1x", false}, Case{"boris", "Other22", false}, Case{"nobody", "x", false},
                          Case{"ana", "Rosvita", false}}) {
        EXPECT_EQ(CheckCurrentUser(c.name, c.password), c.ok) << c.name << ' ' << c.password;
    }
    // The dialog: cancel is False without a message; a refusal shows 94/95.
    {
        Modals m;
        m.close();
        EXPECT_FALSE(Proveri_Lozinka());
    }
    platform::ScriptedResponder ui;
    ui.thenOk();
    Modals m;
    m.passCheck("ana", "nope");
    // A wrong password gives false and exactly one box, answered by the thenOk above.
    EXPECT_FALSE(Proveri_Lozinka());
    EXPECT_EQ(ui.texts(), QStringList({msg(94)}));
    EXPECT_EQ(ui.titles(), QStringList({msg(95)}));
    m.passCheck("ana", "Secret1");
    EXPECT_TRUE(Proveri_Lozinka());
    // The master login has no row: always refused.
    state().Tekoven_Korisnik = "galin";
    EXPECT_FALSE(CheckCurrentUser("galin", "Rosvita"));
}

// Tools > Change password with the master login: no password is asked (the
// master is no program user, the check would refuse it); a box says that
// prelin --set-master changes it, in the language of the program. A program
// user is asked as before.
TEST_F(Administration, TheMasterLoginIsToldThatPrelinChangesIt) {
    addUser("ana", "Secret1", 3);
    // The language key is written scrambled and Definiraj_Jazik is called after it, so msg() below
    // gives that language's text in each pass.
    for (const QString language : {"Makedonski", "English"}) {
        SCOPED_TRACE(language.toStdString());
        ASSERT_TRUE(kvshared::Snimi("language", kvshared::encode(language), kvshared::state().Pateka_INI,
                                    kvshared::KeyForm::Scrambled));
        kvshared::Definiraj_Jazik();
        MDIForma *g = shell_fixture::ShowMainWindow(5);
        state().Tekoven_Korisnik = "galin";
        {
            platform::ScriptedResponder ui;
            ui.thenOk();
            Modals m;
            m.close();
            // The action is triggered rather than its slot called, so the menu wiring is exercised
            // too; no dialog opens and exactly one box is shown.
            g->meniAlatiLozinka->trigger();
            EXPECT_EQ(m.seen, QStringList());
            EXPECT_EQ(ui.texts(), QStringList({msg(604)}));
            EXPECT_EQ(ui.titles(), QStringList({msg(210)}));
            EXPECT_TRUE(msg(604).contains("prelin --set-master"));
        }
        state().Tekoven_Korisnik = "ana";
        Modals m;
        m.close();
        g->meniAlatiLozinka->trigger();
        EXPECT_EQ(m.seen, QStringList({"Form_PassCheck"}));
        // Each pass builds and deletes its own main window.
        delete g;
    }
}

// Own login and password.

TEST_F(Administration, OwnRenameIsRefusedForAnotherUsersLoginAndFollowedOtherwise) {
    addUser("ana", "Secret1", 3);
    addUser("boris", "Other22", 5);
    state().Tekoven_Korisnik = "ana";
    platform::ScriptedResponder ui;
    Form5 f;
    ASSERT_TRUE(f.Form_Load());
    EXPECT_EQ(f.Text16->text(), "ana");
    // The login box holds at most 15 characters; a longer text is cut rather than refused.
    f.Text16->setText("12345678901234567890");
    EXPECT_EQ(f.Text16->text(), "123456789012345");
    // Two different passwords: 216/217, both emptied.
    ui.thenOk();
    f.Text16->setText("Boris");
    f.Text1->setText("a");
    f.Text2->setText("b");
    f.Command1_Click();
    EXPECT_TRUE(f.Text1->text().isEmpty() && f.Text2->text().isEmpty());
    // Another user's login: 501 <boris> 502, nothing written.
    ui.thenOk();
    // The passwords now match, but the login belongs to another user: the box names it in
    // lowercase, and logins() shows that nothing was written.
    f.Text1->setText("New1");
    f.Text2->setText("New1");
    f.Command1_Click();
    EXPECT_EQ(ui.texts(), QStringList({msg(216), msg(501) + " <boris> " + msg(502)}));
    EXPECT_EQ(logins(), QStringList({"ana", "boris"}));
    // A free login: written, and the current login follows it.
    f.Text16->setText("Ana2");
    // Ana2 is free, so the row is renamed and stored lowercased, and Tekoven_Korisnik follows it,
    // which lets CheckCurrentUser pass with the new login.
    f.Command1_Click();
    EXPECT_EQ(logins(), QStringList({"ana2", "boris"}));
    EXPECT_EQ(state().Tekoven_Korisnik, "ana2");
    // The stored password is a hash that VerifySecret checks, not the typed text.
    EXPECT_TRUE(platform::VerifySecret(storedPassword("ana2"), "New1"));
    EXPECT_TRUE(CheckCurrentUser("ana2", "New1"));
    // Keeping one's own login is allowed.
    Form5 again;
    // A second window loads the renamed login; saving it unchanged is not taken for a clash with
    // itself.
    ASSERT_TRUE(again.Form_Load());
    again.Text1->setText("New2");
    again.Text2->setText("New2");
    again.Command1_Click();
    EXPECT_TRUE(platform::VerifySecret(storedPassword("ana2"), "New2"));
    // No row for the current user: the window does not open.
    state().Tekoven_Korisnik = "galin";
    Form5 none;
    EXPECT_FALSE(none.Form_Load());
}

// Program users.

TEST_F(Administration, UserEditorRefusesDuplicatesMismatchesAndProtectsTheAdministrator) {
    addUser("administrator", "Adm1n", 5);
    addUser("ana", "Secret1", 3);
    platform::ScriptedResponder ui;
    Form19 list;
    list.Form_Load();
    ASSERT_EQ(list.DBGrid1->boundModel()->records(), 2);

    // Add: a name that differs only in case, and one of 20 characters whose
    // first 15 are a login: the boxes take only 15 characters.
    addUser("abcdefghijklmno", "x", 1);
    // abcdefghijklmno was added after the grid loaded, so the clash is found in a row the grid
    // does not show; the 20-character name is cut to 15 and meets it, and ANA meets ana.
    for (const QString name : {"ANA", "ABCDEFGHIJKLMNOPQRST"}) {
        ui.thenOk();
        Program_User_Edit e(&list, "Add");
        e.Form_Load();
        e.Form_Activate();
        e.txtUserName->setText(name);
        EXPECT_LE(e.txtUserName->text().size(), 15);
        e.txtPassword->setText("p");
        e.txtPassword1->setText("p");
        e.cmdOK_Click();
        // The box names the login as it would be stored: its first 15 characters, in lowercase.
        EXPECT_EQ(ui.texts().last(), msg(501) + " <" + name.left(15).toLower() + "> " + msg(502));
    }
    // Mismatch: 216/217, both boxes emptied.
    ui.thenOk();
    {
        Program_User_Edit e(&list, "Add");
        e.Form_Load();
        e.Form_Activate();
        e.txtUserName->setText("Vera");
        e.txtPassword->setText("one");
        e.txtPassword1->setText("two");
        e.cmdOK_Click();
        EXPECT_EQ(ui.texts().last(), msg(216));
        EXPECT_EQ(ui.titles().last(), msg(217));
        EXPECT_TRUE(e.txtPassword->text().isEmpty() && e.txtPassword1->text().isEmpty());
        e.txtPassword->setText("Pass-Word");
        e.txtPassword1->setText("Pass-Word");
        // Matching passwords with a 60-character Text1 and Combo1 at index 3 are accepted; the new
        // login comes last in Kod order, in lowercase, with a hashed password.
        e.Text1->setText(QString(60, 'd'));
        e.Combo1->setCurrentIndex(3);
        e.cmdOK_Click();
    }
    EXPECT_EQ(logins().last(), "vera");
    EXPECT_TRUE(platform::VerifySecret(storedPassword("vera"), "Pass-Word"));
    EXPECT_TRUE(platform::IsSecretHash(storedPassword("vera")));

    // Edit the administrator: name box disabled, passwords never pre-filled;
    // OK without typing the password again is refused.
    list.Prikazi_Podatoci();
    // After the reload, row 0 is the administrator, and the editor opens on the grid's current
    // row.
    list.DBGrid1->setRow(0);
    ui.thenOk();
    {
        Program_User_Edit e(&list, "Edit");
        e.Form_Load();
        e.Form_Activate();
        EXPECT_EQ(e.txtUserName->text(), "administrator");
        EXPECT_FALSE(e.txtUserName->isEnabled());
        EXPECT_TRUE(e.txtPassword->text().isEmpty());
        e.Text1->setText("boss");
        // Empty password boxes count as a mismatch, so changing only Text1 still needs the
        // password typed twice.
        e.cmdOK_Click();
        EXPECT_EQ(ui.texts().last(), msg(216));
        e.txtPassword->setText("Adm1n");
        e.txtPassword1->setText("Adm1n");
        e.cmdOK_Click(); // keeps its own login: accepted
    }
    EXPECT_TRUE(platform::VerifySecret(storedPassword("administrator"), "Adm1n"));
    // Deleting the administrator: 500, the row stays; another user goes.
    list.Prikazi_Podatoci();
    list.DBGrid1->setRow(0);
    ui.thenOk();
    // Command2 deletes the grid's current row, except the administrator's, which gives box 500 and
    // stays.
    list.Command2_Click();
    EXPECT_EQ(ui.texts().last(), msg(500));
    EXPECT_TRUE(logins().contains("administrator"));
    list.DBGrid1->setRow(1);
    list.Command2_Click();
    EXPECT_FALSE(logins().contains("ana"));
}

// Progress window.

TEST_F(Administration, ProgressWindowCancelAndOverflow) {
    platform::ScriptedResponder quiet;
    auto *p = new Form14;
    p->Form_Load();
    // With maximum 4, step 2 shows 50; step 9 is held at the maximum, so the bar shows 100 and the
    // label 4.
    p->SetMaximum(4);
    p->SetStep(0);
    p->show();
    p->SetStep(2);
    EXPECT_EQ(p->ProgressBar->value(), 50);
    p->SetStep(9);
    EXPECT_EQ(p->ProgressBar->value(), 100);
    EXPECT_EQ(p->lblCur->text(), "4");
    // A job that reads the mark stops after the press.
    int done = 0;
    // The queued click runs only when DoEvents processes events inside the loop; the loop then
    // sees Cancelled and stops, and done % 4 keeps each step within the maximum.
    QTimer::singleShot(0, p->Command, &QPushButton::click);
    for (int i = 0; i < 1000 && !p->Cancelled(); ++i) {
        p->SetStep(++done % 4);
        platform::DoEvents();
    }
    EXPECT_TRUE(p->Cancelled());
    EXPECT_LT(done, 1000);
    p->Zatvori();
}

// Delete confirmation.

TEST_F(Administration, DeleteConfirmationAnswersAndACallerThatGoesCountsAsNo) {
    platform::ScriptedResponder quiet;
    QWidget caller;
    // ConfirmDeletion waits modally, so the click is queued to run during that wait; it answers
    // yes, and the label shows the text passed in.
    QTimer::singleShot(0, [] { Form18::Instance()->OKButton->click(); });
    EXPECT_TRUE(ConfirmDeletion(&caller, "1.1.2026 10:00:00 101 070123456"));
    EXPECT_EQ(Form18::Instance()->Label3->text(), "1.1.2026 10:00:00 101 070123456");
    QTimer::singleShot(0, [] { Form18::Instance()->reject(); }); // Esc
    EXPECT_FALSE(ConfirmDeletion(&caller));
    EXPECT_EQ(Form18::Instance()->Tag, "0");
    // The caller is closed while the question waits: no, and the window goes.
    auto *gone = new QWidget;
    // Deleting the caller during the wait ends it: the answer is no, and Form18 is hidden.
    QTimer::singleShot(0, [gone] { delete gone; });
    EXPECT_FALSE(ConfirmDeletion(gone));
    EXPECT_FALSE(Form18::Instance()->isVisible());
    delete Form18::Instance();
}

// Department walks.

TEST_F(Administration, DepartmentWalksSurviveACycleAndTakeThousandsOfExtensions) {
    platform::ScriptedResponder quiet;
    // Sector 1 owns 2, which owns 3; sector 3 has an empty description.
    exec("INSERT INTO Sektori (Sifra, Opis, Sopstvenik) VALUES (1, 'A', 0), (2, 'B', 1), (3, '', 2)");
    // O'1 has its quote doubled in the SQL literal; 900 has no sector and 901 has sector 0.
    exec("INSERT INTO Lokali (Lokal, Kod, Sektor) VALUES ('101', 'k101', 1), ('102', 'k102', 1), ('201', 'k201', 2), "
         "('O''1', 'k301', 3), ('900', 'k900', NULL), ('901', 'k901', 0)");
    // The walk from 1 takes its own extensions, then 2's, then 3's, and doubles the quote again so
    // the condition is valid SQL.
    EXPECT_EQ(Vrati_Lokali_od_Sektor("Razgovori.Izvor", 1), "Razgovori.Izvor IN ('101', '102', '201', 'O''1')");
    EXPECT_EQ(Vrati_Kodovi_od_Sektor(1), "k101, k102, k201, k301");
    // Sector 0 matches only 901; the NULL sector of 900 does not count as 0.
    EXPECT_EQ(Vrati_Lokali_od_Sektor("Razgovori.Izvor", 0), "Razgovori.Izvor IN ('901')");
    // An unknown sector gives an empty string rather than an empty IN list.
    EXPECT_EQ(Vrati_Lokali_od_Sektor("x", 99), "");
    // A cycle: 1 under 3, which is under 1.
    exec("UPDATE Sektori SET Sopstvenik = 3 WHERE Sifra = 1");
    // With 1 under 3, the walk from 2 goes 2, 3, 1 and ends without repeating a code.
    EXPECT_EQ(Vrati_Kodovi_od_Sektor(2), "k201, k301, k101, k102");
    QTreeWidget tree;
    Nodes nodes(&tree);
    nodes.Add("", "r", "root", 1);
    // The tree builder meets the same cycle and must still end, having reached sector 1 and its
    // extensions.
    Dodadi_Sektor_na_Drvo(nodes, "r", 2);
    EXPECT_TRUE(nodes.Item("Sektori_1"));
    EXPECT_TRUE(nodes.Item("Lokali_101"));

    // 2,000 extensions in one department: the condition runs in SQLite.
    exec("UPDATE Sektori SET Sopstvenik = 0 WHERE Sifra = 1");
    {
        dao::Database db = calls();
        db.BeginTrans();
        // The 2,000 inserts run in one transaction; "5" followed by i gives extensions 50 to
        // 51999, all in sector 3.
        for (int i = 0; i < 2000; ++i)
            db.Execute("INSERT INTO Lokali (Lokal, Kod, Sektor) VALUES ('5" + QString::number(i) + "', 'c', 3)");
        db.CommitTrans();
        // A call from 51999, the last extension inserted, must match the condition when SQLite
        // runs it.
        db.Execute("INSERT INTO Razgovori (Data, Vreme, Izvor, Charge) VALUES ('2026-01-01', '10:00:00', '51999', 1)");
    }
    const QString cond = Vrati_Lokali_od_Sektor("Razgovori.Izvor", 1);
    // The count is the 2,000 new entries plus the 4 from before; O'1 holds no ", ", so separators
    // plus one counts the entries.
    EXPECT_EQ(cond.count(", ") + 1, 2004);
    dao::Database db = calls();
    dao::Recordset rs = db.OpenRecordset("SELECT * FROM Razgovori WHERE " + cond);
    EXPECT_FALSE(rs.Eof());

    // The whole tree: roots, keys, texts and images.
    QTreeWidget full;
    Nodes all(&full);
    Napolni_Drvo_so_Lokali(all, "");
    ASSERT_TRUE(all.Item("Lokali"));
    EXPECT_EQ(all.Item("Lokali")->data(0, Nodes::ImageRole).toInt(), 1);
    // 900 has no sector and hangs under the Lokali_0 node.
    EXPECT_EQ(all.Item("Lokali_900")->parent(), all.Item("Lokali_0"));
    // A sector with an empty description shows msg(459) as its text.
    EXPECT_EQ(all.Item("Sektori_3")->text(0), msg(459));
    EXPECT_EQ(all.Item("Sektori_3")->data(0, Nodes::SelectedImageRole).toInt(), 3);
    EXPECT_TRUE(all.Item("Lokali_51999"));
}

// The administration gate.

TEST_F(Administration, GateTakesTheMasterNameCapitalisedAndTheIniKeys) {
    platform::ScriptedResponder quiet;
    // Only the built-in name and password, in their exact case, pass.
    EXPECT_TRUE(Form8::Skip("Galin", "Rosvita"));
    EXPECT_FALSE(Form8::Skip("galin", "Rosvita"));
    EXPECT_FALSE(Form8::Skip("Galin", "rosvita"));
    EXPECT_FALSE(Form8::Skip("", ""));
    // The scrambled keys pozicija3 and pozicija4 add a second name and a second password; either
    // pairs with the built-in counterpart, still matched with case.
    kvshared::Snimi("pozicija3", kvshared::encode("Keeper"), kvshared::state().Pateka_INI, kvshared::KeyForm::Scrambled);
    kvshared::Snimi("pozicija4", kvshared::encode("Key4"), kvshared::state().Pateka_INI, kvshared::KeyForm::Scrambled);
    EXPECT_TRUE(Form8::Skip("Keeper", "Rosvita"));
    EXPECT_TRUE(Form8::Skip("Galin", "Key4"));
    EXPECT_FALSE(Form8::Skip("keeper", "Key4"));
}

// Menu items open their windows at the levels that may use them.

TEST_F(Administration, EachCommandOpensItsWindowOnlyWhereTheRightsAllow) {
    addUser("ana", "Secret1", 3);
    exec("INSERT INTO Periodi_na_snimanje (Data_start, Vreme_start, Data_end, Vreme_end) VALUES "
         "('2026-01-01', '08:00:00', '2026-01-01', '17:00:00')");
    // levels holds one character per level, 1 to 5, and an x at position level-1 means the window
    // opens. The slot is called directly, so the rights check inside it is what decides.
    struct Cmd { const char *item; void (MDIForma::*click)(); const char *window; const char *levels; };
    const Cmd cmds[] = {
        {"meniAlatiOpcii", &MDIForma::meniAlatiOpcii_Click, "Form_Opcii", "..xxx"},
        {"meniAlatiProgramskiKorisnici", &MDIForma::meniAlatiProgramskiKorisnici_Click, "Form19", "....x"},
        {"meniAlatiBrisenje", &MDIForma::meniAlatiBrisenje_Click, "Form8", "....."},
        {"meniAlatiLozinka", &MDIForma::meniAlatiLozinka_Click, "Form_PassCheck", "..xxx"},
    };
    for (short level = 1; level <= 5; ++level) {
        MDIForma *g = shell_fixture::ShowMainWindow(level);
        for (const Cmd &c : cmds) {
            SCOPED_TRACE(std::string(c.item) + " level " + std::to_string(level));
            Modals m;
            m.close();
            (g->*c.click)();
            const bool opens = c.levels[level - 1] == 'x';
            EXPECT_EQ(m.seen, opens ? QStringList({c.window}) : QStringList());
        }
        // The periods: a child window at levels 3 to 5.
        g->meniPregledPeriodi_Click();
        // Periods opens as an MDI child from level 3 up, and a second click reuses that window.
        EXPECT_EQ(g->MdiArea->subWindowList().size(), level >= 3 ? 1 : 0);
        g->meniPregledPeriodi_Click(); // the same window again
        EXPECT_EQ(g->MdiArea->subWindowList().size(), level >= 3 ? 1 : 0);
        g->MdiArea->closeAllSubWindows();
        delete g;
    }
}

} // namespace

namespace {

// Numbers nothing can hold: beyond a Double, beyond 32 bits in hexadecimal
// and octal, and 400 digits.
const QStringList TooLarge = {"1e999", "&H1FFFFFFFFF", "&o77777777777", "-1e999", QString(400, QChar('9'))};

} // namespace

TEST_F(Administration, OverflowingMasksInTheIniShowEveryColumnAndBlockNothing) {
    const QString ini = kvshared::state().Pateka_INI;
    // Every overflowing value reads as all columns: the view list equals the full list, 15 columns
    // print, and both dialog masks are 65535. The responder has no answers, so any box fails the
    // test.
    for (const QString &number : TooLarge) {
        SCOPED_TRACE(number.left(20).toStdString());
        ASSERT_TRUE(kvshared::Snimi("View", number, ini));
        ASSERT_TRUE(kvshared::Snimi("Print", number, ini));
        platform::ScriptedResponder ui; // no message at all
        EXPECT_EQ(Vrati_Lista_na_Koloni(kolvex::state().Koloni, false), Vrati_Lista_na_Koloni(kolvex::state().Koloni, true));
        Definiraj_Koloni_za_Pecatenje(kolvex::state().Koloni);
        EXPECT_EQ(state().Koloni.Vidlivi_Koloni_Pecatenje.size(), 15);
        Form_Opcii f;
        f.Form_Load();
        EXPECT_EQ(Form_Opcii::Mask(f.List1), 65535);
        EXPECT_EQ(Form_Opcii::Mask(f.List2), 65535);
    }
}

TEST_F(Administration, AnOverflowingFontSizeIsReportedAndTheOptionsGoOn) {
    for (const QString &number : TooLarge) {
        SCOPED_TRACE(number.left(20).toStdString());
        Form_Opcii f;
        {
            platform::ScriptedResponder ui;
            f.Form_Load();
        }
        // Typed: the clamp keeps every prefix of it between 4 and 12.
        {
            platform::ScriptedResponder ui;
            // keyClicks types one character at a time, so the clamp runs on each prefix; "1" alone
            // already becomes 4.0 before the next key arrives.
            f.Text4->selectAll();
            QTest::keyClicks(f.Text4, number);
            // Val takes only a point as the decimal sign, so any comma the box shows is replaced
            // before the range check.
            const double v = platform::Val(f.Text4->text().replace(',', '.'));
            EXPECT_TRUE(v >= 4 && v <= 12) << f.Text4->text().toStdString();
        }
        // Pasted (or set): the clamp cannot read it and says so; so do the
        // arrows and the saving, which stores the other settings and closes.
        platform::ScriptedResponder ui;
        ui.thenOk(3);
        // setText hands over the whole number at once; Text4_Change, the up arrow and the save
        // then each report error 6, in that order, answered by thenOk(3).
        f.Text4->setText(number);
        f.UpDown1Up->click();
        f.Check2->setChecked(false);
        f.cmdOK->click();
        const QString overflow = ". Error number 6. Overflow";
        EXPECT_EQ(ui.texts(), QStringList({"Form_Opcii_Text4_Change" + overflow, "Form_Opcii_UpDown1_UpClick" + overflow,
                                           "Form_Opcii_Snimi_Vrednosti" + overflow}));
        // Snimi_Vrednosti still writes the other settings, so unchecking Check2 stores 0; setting
        // the key back to 1 makes the next pass's 0 come from that pass.
        EXPECT_EQ(kvshared::Citaj_INI("PrintCallsList", kvshared::state().Pateka_INI), "0");
        kvshared::Snimi("PrintCallsList", "1", kvshared::state().Pateka_INI);
    }
}
