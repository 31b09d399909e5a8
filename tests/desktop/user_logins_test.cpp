// Program users' logins through every window that shows one and writes it
// back (the user editor, the own change, the start-up user, the login and
// the re-authentication), and the focus chain of each window with password
// boxes.
#include "common/focus.h"
#include "desktop/mainwindow/form10.h"
#include "desktop/shell/form19.h"
#include "desktop/shell/form5.h"
#include "desktop/shell/form8.h"
#include "desktop/shell/form_passcheck.h"
#include "shell_fixture.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace kolvex;
using shell_fixture::quoted;

// Latin, Cyrillic, mixed, and the letters around the code where encode
// starts to wrap (€ 136 does not, ‰ 137 does; ѓ 131 does not, љ џ ѕ do).
const char *const Logins[] = {"petar", "петар", "ivan.ПЕТРОВ", "ѓорѓи-7", "љубица", "џемаил", "ѕвезда",
                              "€‰ш", "o'brien"};

class UserLogins : public shell_fixture::Shell {
protected:
    struct Row {
        bool found = false;
        QString password;
        int level = 0;
    };
    // The row stored under the scrambled form of a lower-case login.
    Row stored(const QString &login) {
        dao::Database db = calls();
        dao::Recordset rs = db.OpenRecordset("SELECT * FROM Programski_Korisnici WHERE Login = " +
                                             quoted(kvshared::encode(login)));
        Row r;
        if (!rs.Eof()) r = {true, rs.Value("Password").toString(), rs.Value("Nivo").toInt()};
        return r;
    }
    void exec(const QString &sql) {
        dao::Database db = calls();
        db.Execute(sql);
    }
    int userCount() {
        dao::Database db = calls();
        dao::Recordset rs = db.OpenRecordset("SELECT count(*) AS n FROM Programski_Korisnici");
        return rs.Value("n").toInt();
    }
    // The login window given a name and a password that it accepts: the
    // current login and the level it leaves.
    std::pair<QString, short> logIn(const QString &name, const QString &password) {
        state().reset();
        platform::ScriptedResponder ui; // a refusal's box fails the test
        Form10 f;
        f.show();
        f.Text16->setText(name);
        f.Text1->setText(password);
        f.Command1_Click();
        delete state().Splash.data();
        return {state().Tekoven_Korisnik, state().Nivo_na_Korisnik};
    }
    // The own-change window given a new password, the name left as shown:
    // the name it showed ("-" when it did not open).
    QString ownPasswordChange(const QString &password) {
        Form5 f;
        if (!f.Form_Load()) return "-";
        const QString shown = f.Text16->text();
        f.Text1->setText(password);
        f.Text2->setText(password);
        f.Command1_Click();
        EXPECT_EQ(f.result(), QDialog::Accepted);
        return shown;
    }
    // The user editor on the only user, changed by the step and saved.
    void editOnlyUser(const std::function<void(Program_User_Edit &)> &step) {
        Form19 list;
        list.Form_Load();
        ASSERT_EQ(list.DBGrid1->boundModel()->records(), 1);
        list.DBGrid1->setRow(0);
        Program_User_Edit e(&list, "Edit");
        e.Form_Load();
        e.Form_Activate();
        step(e);
        e.cmdOK_Click();
        EXPECT_EQ(e.result(), QDialog::Accepted);
    }
};

TEST_F(UserLogins, EveryWindowShowsTheLoginAsStoredAndWritesItBackUnchanged) {
    for (const char *typed : Logins) {
        const QString name = QString::fromUtf8(typed), login = name.toLower();
        SCOPED_TRACE(typed);
        exec("DELETE FROM Programski_Korisnici");
        exec("DELETE FROM Programski_Korisnici_bez_Lozinka");
        addUser(name, "Prvo-1", 2);
        platform::ScriptedResponder ui; // no box expected anywhere

        // The editor, the level only (a change types the password again).
        editOnlyUser([&](Program_User_Edit &e) {
            EXPECT_EQ(e.txtUserName->text(), login);
            e.txtPassword->setText("Prvo-1");
            e.txtPassword1->setText("Prvo-1");
            e.Combo1->setCurrentIndex(3);
        });
        EXPECT_EQ(userCount(), 1);
        EXPECT_EQ(stored(login).level, 4);
        EXPECT_EQ(logIn(name, "Prvo-1"), std::make_pair(login, short(4)));

        // The editor, the password only.
        editOnlyUser([&](Program_User_Edit &e) {
            EXPECT_EQ(e.txtUserName->text(), login);
            e.txtPassword->setText("Vtoro-2");
            e.txtPassword1->setText("Vtoro-2");
        });
        ASSERT_TRUE(stored(login).found);
        EXPECT_TRUE(platform::VerifySecret(stored(login).password, "Vtoro-2"));
        EXPECT_EQ(logIn(name.toUpper(), "Vtoro-2"), std::make_pair(login, short(4)));

        // The own change, the password only, after a re-authentication.
        state().Tekoven_Korisnik = login;
        EXPECT_TRUE(CheckCurrentUser(name, "Vtoro-2"));
        EXPECT_EQ(ownPasswordChange("Treto-3"), login);
        EXPECT_EQ(state().Tekoven_Korisnik, login);
        ASSERT_TRUE(stored(login).found);
        EXPECT_TRUE(platform::VerifySecret(stored(login).password, "Treto-3"));

        // The start-up user: the current login as stored, which the
        // re-authentication and the own change find.
        setStartupUser(name);
        state().reset();
        {
            Form10 f;
            f.Proveri_Status_na_Startup_Login();
            EXPECT_FALSE(f.Potreben_Login);
        }
        EXPECT_EQ(state().Tekoven_Korisnik, login);
        EXPECT_EQ(state().Nivo_na_Korisnik, 4);
        EXPECT_TRUE(CheckCurrentUser(name, "Treto-3"));
        EXPECT_EQ(ownPasswordChange("Cetvrto-4"), login);
        EXPECT_TRUE(platform::VerifySecret(stored(login).password, "Cetvrto-4"));
        EXPECT_TRUE(CheckCurrentUser(name, "Cetvrto-4"));
        EXPECT_EQ(userCount(), 1);
        EXPECT_TRUE(ui.prompts().isEmpty()) << ui.texts().join(" | ").toStdString();
    }
}

TEST_F(UserLogins, TheEditorKeepsTheAdministratorAndTellsCyrillicDuplicatesApart) {
    addUser("administrator", "Adm1n", 5);
    addUser(QString::fromUtf8("петар"), "x", 1);
    platform::ScriptedResponder ui;
    Form19 list;
    list.Form_Load();
    // The administrator's name box stays protected.
    list.DBGrid1->setRow(0);
    {
        Program_User_Edit e(&list, "Edit");
        e.Form_Load();
        e.Form_Activate();
        EXPECT_EQ(e.txtUserName->text(), "administrator");
        EXPECT_FALSE(e.txtUserName->isEnabled());
    }
    // "Петар" is the same login as "петар"; "петра" is another.
    ui.thenOk();
    for (const char *name : {"Петар", "петра"}) {
        Program_User_Edit e(&list, "Add");
        e.Form_Load();
        e.Form_Activate();
        e.txtUserName->setText(QString::fromUtf8(name));
        e.txtPassword->setText("p");
        e.txtPassword1->setText("p");
        e.cmdOK_Click();
    }
    EXPECT_EQ(ui.texts(), QStringList({msg(501) + QString::fromUtf8(" <петар> ") + msg(502)}));
    EXPECT_TRUE(stored(QString::fromUtf8("петра")).found);
    EXPECT_EQ(userCount(), 3);
}

// Tab order.

TEST_F(UserLogins, TabFollowsTheLayoutInEveryWindowWithPasswordBoxes) {
    using Chain = QList<QWidget *>;
    {
        Form10 f;
        EXPECT_EQ(fixture::TabChain(&f, f.Text16), Chain({f.Text16, f.Text1, f.Command1, f.Command2}));
    }
    {
        Form8 f;
        EXPECT_EQ(fixture::TabChain(&f, f.Text16), Chain({f.Text16, f.Text1, f.Command1, f.Command2}));
    }
    {
        Form_PassCheck f;
        EXPECT_EQ(fixture::TabChain(&f, f.txtUserName),
                  Chain({f.txtUserName, f.txtPassword, f.cmdOK, f.cmdCancel}));
    }
    {
        Form5 f;
        EXPECT_EQ(fixture::TabChain(&f, f.Text16), Chain({f.Text16, f.Text1, f.Text2, f.Command1, f.Command2}));
    }
    Form19 list;
    list.Form_Load();
    Program_User_Edit e(&list, "Add");
    e.Form_Load();
    EXPECT_EQ(fixture::TabChain(&e, e.txtUserName), Chain({e.txtUserName, e.txtPassword, e.txtPassword1, e.Text1,
                                                           e.Combo1, e.cmdOK, e.cmdCancel}));
    // Boxes above one another: each one's row lies below the previous one's.
    for (auto [upper, lower] : {std::pair{e.txtUserName, e.txtPassword}, {e.txtPassword, e.txtPassword1},
                                {e.txtPassword1, e.Text1}})
        EXPECT_LT(upper->y(), lower->y());
}

TEST_F(UserLogins, TypingInLayoutOrderFillsEachBoxOfTheNewUser) {
    platform::ScriptedResponder ui;
    Form19 list;
    list.Form_Load();
    Program_User_Edit e(&list, "Add");
    e.Form_Load();
    e.Form_Activate();
    fixture::TabChain(&e, e.txtUserName); // shown and active, the focus back in the name
    ASSERT_EQ(QApplication::focusWidget(), e.txtUserName);
    for (const char *text : {"vera", "Tajna-1", "Tajna-1", "smetkovodstvo"}) {
        QTest::keyClicks(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(e.txtUserName->text(), "vera");
    EXPECT_EQ(e.txtPassword->text(), "Tajna-1");
    EXPECT_EQ(e.txtPassword1->text(), "Tajna-1");
    EXPECT_EQ(e.Text1->text(), "smetkovodstvo");
    e.cmdOK_Click();
    EXPECT_TRUE(ui.prompts().isEmpty());
    EXPECT_TRUE(platform::VerifySecret(stored("vera").password, "Tajna-1"));
    dao::Database db = calls();
    dao::Recordset rs = db.OpenRecordset("SELECT Opis FROM Programski_Korisnici");
    EXPECT_EQ(rs.Value("Opis").toString(), "smetkovodstvo");
}

} // namespace
