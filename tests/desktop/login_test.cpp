// The start-up of the desktop application and its login: the checks in
// their order, the one credential check, the start-up user's tag, cancel.
#include "desktop/calls/commondialogopen.h"
#include "desktop/mainwindow/form10.h"
#include "shell_fixture.h"

#include <QFile>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

using kolvex::Form10;
using shell_fixture::Shell;

namespace {

// Login adds nothing to Shell; it gives the start-up tests below their own suite name while they
// share the Shell fixture's program folder and databases.
class Login : public Shell {};

// The three blocks run in order on the fixture's folder, each starting from what the one before
// left: first the INI check fails, then the main-database check, then the choice of a call
// database.
TEST_F(Login, StartupEndsWithoutItsFilesOrACallDatabase) {
    struct Case {
        const char *what;
        std::function<void(Shell &)> prepare;
        QStringList texts;
    };
    // Each case runs in a program folder of its own.
    const QString m510 = [] {
        fixture::ProgramFolder pf;
        pf.makeMainDb();
        pf.writeIni("KVX.INI", {{"option", kvshared::encode(fixture::MainPassword())}});
        kvshared::Proveri_INI_Datoteka();
        kvshared::Proveri_Glavna_Baza();
        kvshared::state().Tekoven_Jazik = "Makedonski";
        // The throwaway folder gets a main database and an INI holding the encoded main password,
        // and the language is set to "Makedonski"; msg(510) is read while that setup is in force,
        // so the third block can compare against it.
        return msg(510);
    }();
    {
        SCOPED_TRACE("missing KVX.INI");
        // With KVX.INI gone the load must stop at its first check: one OK-only message, an
        // exception ending the program, and the form never shown.
        QFile::remove(pf.file("KVX.INI"));
        platform::ScriptedResponder ui;
        ui.thenOk();
        Form10 f;
        EXPECT_THROW(f.Form_Load(), platform::ProgramEnded);
        ASSERT_EQ(ui.prompts().size(), 1);
        EXPECT_EQ(ui.texts()[0], "Main INI file not found. Please run prelin.\n\nTerminating Orvel Kolvex.");
        EXPECT_EQ(ui.titles()[0], "Critical error");
        EXPECT_FALSE(f.isVisible());
    }
    {
        SCOPED_TRACE("missing RIRA_ZO.MDB");
        // The INI is rewritten to name the call database, so the INI check passes and the
        // main-database check is the one that fails.
        writeIni(CallDatabase::calls);
        QFile::remove(pf.file("RIRA_ZO.MDB"));
        platform::ScriptedResponder ui;
        ui.thenOk();
        Form10 f;
        EXPECT_THROW(f.Form_Load(), platform::ProgramEnded);
        ASSERT_EQ(ui.prompts().size(), 1);
        EXPECT_EQ(ui.texts()[0], "Main database not found. Terminating Orvel Kolvex.");
        EXPECT_EQ(ui.titles()[0], "Critical error");
    }
    {
        SCOPED_TRACE("no call database configured");
        // The main database is made again and the INI names no call database, so the start-up
        // reaches the question of which call database to use.
        pf.makeMainDb();
        writeIni("");
        kolvex::InstallCallDatabaseChooser();
        platform::ScriptedResponder ui;
        // The three answers are OK to msg(510), Cancel to the open-file dialog that
        // InstallCallDatabaseChooser puts in place, and OK to a last message; cancelling the
        // choice ends the program.
        ui.thenOk().thenCancel().thenOk();
        Form10 f;
        EXPECT_THROW(f.Form_Load(), platform::ProgramEnded);
        ASSERT_EQ(ui.prompts().size(), 3);
        EXPECT_EQ(ui.texts()[0], m510);
        EXPECT_EQ(ui.prompts()[1].kind, platform::Prompt::OpenFile);
        EXPECT_FALSE(f.isVisible());
        // No splash is created when the start-up ends before the login.
        EXPECT_FALSE(kolvex::state().Splash);
    }
}

// With no start-up user set, Form_Load leaves the login window showing, its captions taken from
// messages 90 to 96.
TEST_F(Login, StartupShowsTheLoginWithCaptionsAndNoUserYet) {
    Form10 f;
    f.Form_Load();
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(f.Potreben_Login);
    EXPECT_TRUE(kolvex::state().Startuvanje_Zavrseno);
    EXPECT_TRUE(kolvex::state().Prvo_Aktiviranje);
    EXPECT_FALSE(kolvex::state().Glavna_Forma_Vcitana);
    EXPECT_EQ(kvshared::state().Tekoven_Jazik, "Makedonski");
    EXPECT_EQ(f.windowTitle(), msg(96));
    EXPECT_EQ(f.Label16->text(), msg(90));
    EXPECT_EQ(f.Label1->text(), msg(91));
    EXPECT_EQ(f.Command1->text(), msg(92));
    EXPECT_EQ(f.Command2->text(), msg(93));
    // Nothing pre-filled, the password never shown.
    EXPECT_TRUE(f.Text16->text().isEmpty());
    EXPECT_TRUE(f.Text1->text().isEmpty());
    EXPECT_EQ(f.Text1->echoMode(), QLineEdit::Password);
    // What is typed shows as "*", as in every password box of the programs.
    f.Text1->setText(QStringLiteral("ab"));
    EXPECT_EQ(f.Text1->displayText(), "**");
    f.Text1->clear();
    // Command1 is the default button, so Enter submits the login; only Command2 is bold.
    EXPECT_TRUE(f.Command1->isDefault());
    EXPECT_TRUE(f.Command2->font().bold());
    EXPECT_FALSE(f.Label16->font().bold());
    // The phone-book link exists already at the login window, before anyone has logged in.
    EXPECT_TRUE(linkPresent());
    EXPECT_FALSE(kolvex::state().Splash);
}

// Every row goes through the same Command1_Click. Names match without regard to case, and the
// stored name is reported, so ADMIN becomes admin. Passwords match exactly. The master login
// reaches level 5. A refused row leaves level 1 and shows msg(94) titled msg(95).
TEST_F(Login, OneCredentialCheckForEveryLogin) {
    addUser("admin", "Secret1", 3);
    addUser("viewer", "look", 1);
    addUser("galin", "own", 2); // a program user named like the master login
    const QString m94 = msg(94), m95 = msg(95);
    struct Case {
        QString name, password;
        bool accepted;
        short level;
        QString user;
    } cases[] = {
        {"admin", "Secret1", true, 3, "admin"},
        {"ADMIN", "Secret1", true, 3, "admin"},
        {"viewer", "look", true, 1, "viewer"},
        {"admin", "secret1", false, 1, ""},     // the password is compared exactly
        {" admin", "Secret1", false, 1, ""},    // blanks are part of the name
        {"admin", "", false, 1, ""},
        {"admin", "Rosvita", false, 1, ""},     // the master password opens no other account
        {"galin", "Rosvita", true, 5, "galin"}, // the master login
        {"Galin", "Rosvita", true, 5, "galin"},
        {"galin", "own", false, 1, ""},         // a user named like the master: master password only
        {"galin", "rosvita", false, 1, ""},
        {"nobody", "Rosvita", false, 1, ""},
        {"o'brien", "x' OR '1'='1", false, 1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " / " + c.password.toStdString());
        // The reset keeps the Splash, level and user from an accepted row out of the next one.
        kolvex::state().reset();
        platform::ScriptedResponder ui;
        // Only a refused login asks anything, so an OK is queued only then; the accepted rows
        // check that no prompt came at all.
        if (!c.accepted) ui.thenOk();
        Form10 f;
        f.show();
        f.Text16->setText(c.name);
        f.Text1->setText(c.password);
        f.Command1_Click();
        EXPECT_EQ(bool(kolvex::state().Splash), c.accepted);
        EXPECT_EQ(kolvex::state().Nivo_na_Korisnik, c.level);
        EXPECT_EQ(kolvex::state().Tekoven_Korisnik, c.user);
        if (c.accepted) {
            EXPECT_TRUE(ui.prompts().isEmpty());
            EXPECT_FALSE(f.isVisible());
            EXPECT_EQ(kolvex::state().Broj_na_Pregledi, 0);
            EXPECT_TRUE(kolvex::state().Prvo_Otvoranje);
            // An accepted login creates a splash window; the test deletes it itself before the
            // next row resets the state.
            delete kolvex::state().Splash.data();
        } else {
            ASSERT_EQ(ui.prompts().size(), 1);
            EXPECT_EQ(ui.texts()[0], m94);
            EXPECT_EQ(ui.titles()[0], m95);
            EXPECT_TRUE(f.isVisible());
            // A refused login clears both boxes and keeps the window open for another try.
            EXPECT_TRUE(f.Text16->text().isEmpty());
            EXPECT_TRUE(f.Text1->text().isEmpty());
        }
    }
}

// Five refusals in a row each give one message and leave the window up; the sixth attempt, with
// the right password, is still accepted at level 4.
TEST_F(Login, RefusedAttemptsHaveNoLimit) {
    addUser("admin", "Secret1", 4);
    Form10 f;
    f.show();
    for (int i = 0; i < 5; ++i) {
        platform::ScriptedResponder ui;
        ui.thenOk();
        f.Text16->setText("admin");
        f.Text1->setText("wrong");
        f.Command1_Click();
        EXPECT_TRUE(f.isVisible());
    }
    f.Text16->setText("admin");
    f.Text1->setText("Secret1");
    f.Command1_Click();
    EXPECT_EQ(kolvex::state().Nivo_na_Korisnik, 4);
    EXPECT_TRUE(kolvex::state().Splash);
}

// Each row starts from an empty tag table, the level-3 password set back to "first", and a
// STARTUP.INI holding this installation's key; prepare then breaks one part. Only the untouched
// tag is accepted, giving user "operator" at level 3; every other row leaves Potreben_Login true,
// no user and level 0.
TEST_F(Login, StartupUserTag) {
    addUser("operator", "first", 3);
    addUser("other", "second", 2);
    struct Case {
        const char *what;
        std::function<void()> prepare;
        bool accepted;
    } cases[] = {
        {"valid", [&] { setStartupUser("operator"); }, true},
        {"stale: the password changed", [&] { setStartupUser("operator"); setPassword("operator", "third"); }, false},
        {"empty table", [] {}, false},
        {"a login that names no user", [&] { setStartupUser("operator"); {
             dao::Database db = calls();
             db.Execute("UPDATE Programski_Korisnici_bez_Lozinka SET Login = " + shell_fixture::quoted(kvshared::encode("ghost")));
         } }, false},
        {"another user's tag", [&] {
             dao::Database db = calls();
             dao::Recordset rs = db.OpenRecordset("SELECT * FROM Programski_Korisnici WHERE Nivo = 2");
             // The tag is built from the level-2 user's stored login and password, so it is well
             // formed but names another user.
             const QString tag = kvshared::UserAuthorization(rs.Value("Login").toString(), rs.Value("Password").toString());
             rs.Close();
             setStartupUser("operator", &tag);
         }, false},
        {"an empty tag", [&] { const QString none; setStartupUser("operator", &none); }, false},
        {"another installation's key", [&] {
             setStartupUser("operator");
             // Dropping the key's first character and appending "x" keeps its length but changes
             // its content.
             pf.writeFile("STARTUP.INI", "StartupKey=" + key().mid(1).toLatin1() + "x\r\n");
         }, false},
        {"no key", [&] { setStartupUser("operator"); QFile::remove(pf.file("STARTUP.INI")); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        {
            dao::Database db = calls();
            db.Execute("DELETE FROM Programski_Korisnici_bez_Lozinka");
            // The stale row changes operator's password to "third"; without this reset the later
            // rows would start from that password.
            db.Execute("UPDATE Programski_Korisnici SET [Password] = " + shell_fixture::quoted(platform::HashSecret("first", 1000)) +
                       " WHERE Nivo = 3");
        }
        // The file is written again for each row because the last two rows change it or remove it.
        pf.writeFile("STARTUP.INI", "StartupKey=" + key().toLatin1() + "\r\n");
        c.prepare();
        kolvex::state().reset();
        Form10 f;
        // Called directly rather than through Form_Load, so only the start-up user check runs.
        f.Proveri_Status_na_Startup_Login();
        EXPECT_EQ(f.Potreben_Login, !c.accepted);
        EXPECT_EQ(kolvex::state().Tekoven_Korisnik, c.accepted ? "operator" : "");
        EXPECT_EQ(kolvex::state().Nivo_na_Korisnik, c.accepted ? 3 : 0);
    }
}

// With a valid tag, Form_Load skips the login window and shows the splash at once, with the user's
// level taken from the table.
TEST_F(Login, AValidStartupUserSkipsTheLoginWindow) {
    addUser("operator", "first", 3);
    setStartupUser("operator");
    Form10 f;
    f.Form_Load();
    EXPECT_FALSE(f.Potreben_Login);
    EXPECT_FALSE(f.isVisible());
    ASSERT_TRUE(kolvex::state().Splash);
    EXPECT_TRUE(kolvex::state().Splash->isVisible());
    EXPECT_EQ(kolvex::state().Nivo_na_Korisnik, 3);
}

TEST_F(Login, ACallDatabaseWithoutUsersAsksForAnother) {
    // A call database without the user list.
    const QString bad = pf.makeCallsDb("bad.mdb");
    {
        // The copy is opened with the calls password and loses Programski_Korisnici, so the check
        // must reject it.
        dao::Database db = dao::OpenDatabase(bad, false, false, ";PWD=" + fixture::CallsPassword());
        db.Execute("DROP TABLE Programski_Korisnici");
        db.Close();
    }
    writeIni(bad);
    kolvex::InstallCallDatabaseChooser();
    addUser("operator", "first", 3);
    setStartupUser("operator");
    platform::ScriptedResponder ui;
    // OK answers the invalid-database message, and the file dialog is answered with the good call
    // database; the check then runs again on it, stores it and finds the valid start-up user.
    ui.thenOk().thenText(CallDatabase::calls);
    Form10 f;
    f.Proveri_Status_na_Startup_Login();
    ASSERT_EQ(ui.prompts().size(), 2);
    EXPECT_EQ(ui.texts()[0], "Selected Telephone Calls Database invalid (missing user list)! Please select valid database.");
    EXPECT_EQ(baza(), CallDatabase::calls);
    EXPECT_FALSE(f.Potreben_Login); // the check ran again on the chosen database
    EXPECT_TRUE(linkPresent());

    // Three invalid choices in a row end the program; the last one stays stored.
    writeIni(bad);
    platform::ScriptedResponder again;
    // Each round is one message and one choice of the same bad file; after the third round the
    // check ends the program, giving 6 prompts, and bad stays stored.
    again.thenOk().thenText(bad).thenOk().thenText(bad).thenOk().thenText(bad);
    Form10 g;
    EXPECT_THROW(g.Proveri_Status_na_Startup_Login(), platform::ProgramEnded);
    EXPECT_EQ(again.prompts().size(), 6);
    EXPECT_EQ(baza(), bad);
}

// Cancel on the login window removes the phone-book link made at load, ends the program and leaves
// no splash.
TEST_F(Login, CancelRemovesThePhoneBookLinkAndEnds) {
    Form10 f;
    f.Form_Load();
    ASSERT_TRUE(linkPresent());
    EXPECT_THROW(f.Command2_Click(), platform::ProgramEnded);
    EXPECT_FALSE(linkPresent());
    EXPECT_FALSE(kolvex::state().Splash);
}

// Another program holds the call database while the start-up makes the
// phone-book link again, until the desktop's locked-table question has come
// (OK tries again); once the lock is gone a search
// through the link finds the phone book's name of a dialled number.
TEST_F(Login, StartupAtALockAsksAndKeepsThePhoneBookLink) {
    {
        // The phone book and the call database get one matching number, so the later join through
        // the link has a name to find.
        dao::Database main = dao::OpenDatabase(kvshared::state().Pateka_Glavna_Baza, false, false,
                                               ";PWD=" + fixture::MainPassword());
        main.Execute("INSERT INTO Telefonski_imenik (Broj, Opis) VALUES ('025551234', 'Pharmacy')");
        main.Close();
        dao::Database db = calls();
        db.Execute("INSERT INTO Razgovori (Data, Vreme, Izvor, Dialed) VALUES (#3/1/2024#, #10:00:00#, '101', '025551234')");
        db.Close();
    }
    // A run before this one left the link defined in the file.
    {
        // This first load makes the link, as an earlier run would have.
        Form10 f;
        f.Form_Load();
        ASSERT_TRUE(linkPresent());
    }
    // The busy timeout is lowered from the 3000 restored afterwards, so each attempt that meets
    // the lock gives up sooner.
    dao::SetBusyTimeout(1000);
    std::atomic<bool> held{false}, asked{false};
    // The other thread opens the call database directly through sqlite and holds an exclusive
    // transaction until the locked-table question has come or 30 seconds have passed, then commits
    // and closes.
    std::thread other([&] {
        sqlite3 *lock = nullptr;
        sqlite3_open_v2(CallDatabase::calls.toUtf8().constData(), &lock, SQLITE_OPEN_READWRITE, nullptr);
        held = sqlite3_exec(lock, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
        const auto since = std::chrono::steady_clock::now();
        while (!asked && std::chrono::steady_clock::now() - since < std::chrono::seconds(30))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        sqlite3_exec(lock, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(lock);
    });
    const auto start = std::chrono::steady_clock::now();
    while (!held && std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) std::this_thread::yield();
    QStringList questions, others;
    const QString m540 = msg(540);
    const platform::Responder previous = platform::CurrentResponder();
    // Every prompt is answered OK. Prompts titled msg(540) whose low three button bits are
    // OK/Cancel count as the locked-table question and let the other thread go; any other prompt
    // is collected in others, which must stay empty.
    platform::SetResponder([&](const platform::Prompt &p) {
        if (p.title == m540 && (p.buttons & 7) == platform::vbOKCancel) {
            questions << p.text;
            asked = true;
        } else {
            others << p.text;
        }
        return platform::Answer::Button(platform::vbOK);
    });
    {
        Form10 f;
        // The load meets the lock, asks the question, gets OK and tries again; once the lock is
        // gone it ends with the login window shown.
        f.Form_Load();
        EXPECT_TRUE(f.isVisible());
    }
    // The earlier responder is put back before the join, so later prompts do not reach this
    // lambda.
    platform::SetResponder(previous);
    other.join();
    dao::SetBusyTimeout(3000);
    ASSERT_TRUE(held);
    EXPECT_GE(questions.size(), 1);
    EXPECT_EQ(others, QStringList());
    // The session's openings see the link, through the connections that
    // met the lock as well.
    for (int i = 0; i < 3; ++i) {
        // Each of three fresh openings must join the dialled number 025551234 through the link to
        // the name "Pharmacy".
        dao::Database db = kvshared::Otvori_Baza_na_Razgovori();
        ASSERT_TRUE(db.isValid());
        dao::Recordset rs = db.OpenRecordset("SELECT Razgovori.Dialed, Telefonski_imenik_linked.Opis FROM Razgovori "
                                             "LEFT JOIN Telefonski_imenik_linked ON Razgovori.Dialed = "
                                             "Telefonski_imenik_linked.Broj WHERE Razgovori.Izvor = '101'");
        ASSERT_FALSE(rs.Eof());
        EXPECT_EQ(rs.Value("Opis").toString(), "Pharmacy");
        rs.Close();
        db.Close();
    }
}

} // namespace
