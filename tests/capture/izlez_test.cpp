// The stop authorisation: its window, who may stop the service, what a
// refusal shows, the debug-log block and the end of the program.
#include "capture/form1.h"
#include "capture/izlez.h"
#include "windows_fixture.h"

#include <QFile>
#include <QPointer>
#include <QTest>

using namespace sentrel;
using windows_fixture::kMasterName;
using windows_fixture::kMasterPassword;

namespace {

class Stop : public windows_fixture::CaptureWindows {
protected:
    QPointer<Izlez> w;
    void SetUp() override {
        CaptureWindows::SetUp();
        platform::ScriptedResponder quiet;
        w = new Izlez;
        w->show();
    }
    void TearDown() override {
        delete w.data();
        CaptureWindows::TearDown();
    }
    // Types a name and a password and presses OK; true when the program ended.
    bool attempt(const QString &name, const QString &password) {
        w->Text16->setText(name);
        w->Text1->setText(password);
        try {
            w->OKButton_Click();
        } catch (const platform::ProgramEnded &) {
            return true;
        }
        return false;
    }
};

// The captions come from catalogue messages 80 to 86 and are read when the window is built, like
// the font globals set further down; the timer is already running straight after construction, at
// 30000 ms.
TEST_F(Stop, LoadsCaptionsFontAndItsThirtySecondTimer) {
    EXPECT_EQ(w->windowTitle(), msg(80));
    EXPECT_EQ(w->Label1->text(), msg(81));
    EXPECT_EQ(w->Label2->text(), msg(82));
    EXPECT_EQ(w->OKButton->text(), msg(83));
    EXPECT_EQ(w->CancelButton->text(), msg(84));
    EXPECT_EQ(w->Label10->text(), msg(85));
    EXPECT_EQ(w->Label11->text(), msg(86));
    EXPECT_EQ(w->Text1->echoMode(), QLineEdit::Password);
    // None of the three title-bar button hints may be set: a single set bit makes the masked value
    // non-zero and fails the check.
    EXPECT_FALSE(w->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_EQ(w->Timer1->interval(), 30000);

    // The language font: name and size everywhere, bold on labels and buttons.
    Font_Ime = "DejaVu Serif";
    Font_Golemina = 14;
    Font_Bold = true;
    platform::ScriptedResponder quiet;
    Izlez other;
    // All eight controls must carry the family and size; boldness is checked separately below.
    for (QWidget *c : std::initializer_list<QWidget *>{other.Label1, other.Label2, other.Label10, other.Label11, other.Text16,
                                                        other.Text1, other.OKButton, other.CancelButton}) {
        EXPECT_EQ(c->font().family(), "DejaVu Serif");
        EXPECT_EQ(c->font().pointSize(), 14);
    }
    EXPECT_TRUE(other.Label1->font().bold() && other.OKButton->font().bold());
    // Bold applies to labels and buttons only; the two edit boxes keep a normal weight.
    EXPECT_FALSE(other.Text16->font().bold() || other.Text1->font().bold());
}

// Every refusal shows exactly one box, with title message 88, empties both boxes, stops the
// thirty-second timer and leaves the window open; no log is written because Debug_Mod is not set
// here.
TEST_F(Stop, RefusalsShowTheirMessageAndKeepTheWindowWithoutTimeLimit) {
    const struct {
        const char *what;
        QString name, password;
        long message;
    } cases[] = {
        {"password in wrong case", "admin", "secret5", 87},
        {"unknown user", "nobody", "Secret5", 87},
        {"level-4 user", "Clerk", "Secret4", 89},
        {"master name, wrong password", kMasterName, "boss-key", 87},
    };
    // The password comparison is case-sensitive ("secret5" is refused), a level-4 user gets
    // message 89 instead of 87, and the master name with a wrong password is refused like an
    // unknown user.
    for (const auto &c : cases) {
        // A responder scoped to each case keeps texts and titles to this attempt only; thenOk
        // answers the one expected message box.
        platform::ScriptedResponder ui;
        ui.thenOk();
        EXPECT_FALSE(attempt(c.name, c.password)) << c.what;
        EXPECT_EQ(ui.texts(), QStringList{msg(c.message)}) << c.what;
        EXPECT_EQ(ui.titles(), QStringList{msg(88)}) << c.what;
        EXPECT_TRUE(w->Text16->text().isEmpty() && w->Text1->text().isEmpty()) << c.what;
        EXPECT_TRUE(w->isVisible()) << c.what;
        EXPECT_FALSE(w->Timer1->isActive()) << c.what;
        EXPECT_FALSE(Izlez_Dozvolen) << c.what;
    }
    EXPECT_FALSE(QFile::exists(pf.file("LOG.TXT")));
}

// The name is compared without regard to case ("ADMIN" and the upper-cased master name both pass),
// while the logged name is the stored lower-case one or the words "master login".
TEST_F(Stop, LevelFiveOrTheMasterLoginEndsTheProgram) {
    const struct {
        QString name, password, logged;
    } cases[] = {{"ADMIN", "Secret5", "admin"}, {kMasterName.toUpper(), kMasterPassword, "master login"}};
    for (const auto &c : cases) {
        // The flag is reset before each case because a success sets it and would hide a failed
        // second case.
        Izlez_Dozvolen = false;
        platform::ScriptedResponder ui;
        EXPECT_TRUE(attempt(c.name, c.password)) << c.logged.toStdString();
        EXPECT_TRUE(Izlez_Dozvolen) << c.logged.toStdString();
        EXPECT_TRUE(ui.prompts().isEmpty()) << c.logged.toStdString();
    }
    // Normal mode writes no log.
    EXPECT_FALSE(QFile::exists(pf.file("LOG.TXT")));

    // Debug mode: the five-line closing block, naming the user.
    Debug_Mod = "1";
    for (const auto &c : cases) {
        // The log is removed before each attempt so that its content is only this attempt's block.
        QFile::remove(pf.file("LOG.TXT"));
        ASSERT_TRUE(attempt(c.name, c.password));
        // Five lines, each ended by CR LF, split into six parts: stars, the end line, the user
        // line, stars, the blank line, and the empty part after the last CR LF.
        const QStringList lines = log().split("\r\n");
        ASSERT_EQ(lines.size(), 6) << log().toStdString(); // five lines, each ended by CR LF
        EXPECT_EQ(lines[0], QString(57, '*'));
        EXPECT_TRUE(lines[1].startsWith("Orvel Sentrel was terminated on ")) << lines[1].toStdString();
        EXPECT_EQ(lines[2], "Authorization by user <" + c.logged + ">");
        EXPECT_EQ(lines[3], QString(57, '*'));
        EXPECT_EQ(lines[4], "");
        EXPECT_EQ(lines[5], "");
    }
}

// Form1 registers itself in the global form1 when it is built; its icon is added before the stop,
// and Added() must be false once the program has ended, with no prompt shown.
TEST_F(Stop, TheMainWindowClosesItselfBeforeTheEnd) {
    Form1 main;
    ASSERT_EQ(form1, &main);
    main.Ikona_Podatoci->Add(QIcon(), "tip");
    platform::ScriptedResponder ui;
    EXPECT_TRUE(attempt("admin", "Secret5"));
    EXPECT_FALSE(main.Ikona_Podatoci->Added());
    EXPECT_TRUE(ui.prompts().isEmpty());
}

// Without Programski_Korisnici, the user lookup first shows error 3078 under the program title,
// then the ordinary refusal 87; thenOk(2) answers both boxes, and the master login still succeeds.
TEST_F(Stop, UnreadableUsersLeaveOnlyTheMasterLogin) {
    {
        // The database is opened in an inner block so that it is closed before the window reads
        // it.
        auto db = Otvori_Baza_na_Razgovori();
        db.Execute("DROP TABLE Programski_Korisnici");
        db.Close();
    }
    platform::ScriptedResponder ui;
    ui.thenOk(2);
    EXPECT_FALSE(attempt("admin", "Secret5"));
    ASSERT_EQ(ui.texts().size(), 2);
    EXPECT_TRUE(ui.texts()[0].startsWith("Izlez_Command1_Click. Error number 3078\n")) << ui.texts()[0].toStdString();
    EXPECT_EQ(ui.titles()[0], platform::AppTitle());
    EXPECT_EQ(ui.texts()[1], msg(87));
    ui.thenOk(); // the table is still missing: told again, and the master login goes on
    EXPECT_TRUE(attempt(kMasterName, kMasterPassword));
}

// Enter in either box, from the main keys or the keypad, is OK (the
// default button): a refused attempt tells why, empties the boxes and
// leaves the window open for the next one.
TEST_F(Stop, EnterInTheBoxesIsOk) {
    // Enter reaches OK only because OK is the default button; each case types a wrong password for
    // a real user, so the expected refusal message is 87.
    EXPECT_TRUE(w->OKButton->isDefault());
    const struct {
        const char *what;
        QLineEdit *Izlez::*box;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {{"Enter in the password", &Izlez::Text1, Qt::Key_Return, Qt::NoModifier},
                 {"Enter in the user name", &Izlez::Text16, Qt::Key_Return, Qt::NoModifier},
                 {"the keypad's Enter", &Izlez::Text1, Qt::Key_Enter, Qt::KeypadModifier}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        platform::ScriptedResponder ui;
        ui.thenOk();
        w->Text16->setText("admin");
        w->Text1->setText("wrong");
        // The pointer to member picks which of the two boxes receives the key in each case.
        QTest::keyClick(w->*c.box, c.key, c.modifiers);
        settle();
        // If the window had destroyed itself, w would be null, and this assertion stops the case
        // before the checks below dereference it.
        ASSERT_TRUE(w);
        EXPECT_EQ(ui.texts(), QStringList{msg(87)});
        EXPECT_EQ(ui.titles(), QStringList{msg(88)});
        EXPECT_TRUE(w->Text16->text().isEmpty());
        EXPECT_TRUE(w->Text1->text().isEmpty());
        EXPECT_FALSE(Izlez_Dozvolen);
    }
}

TEST_F(Stop, CancelTimerAndKeysOnlyCloseTheWindow) {
    // Esc presses nothing (the window has no cancel button); Enter on a
    // focused button presses that button.
    platform::ScriptedResponder ui;
    w->Text16->setText("admin");
    w->Text1->setText("Secret5");
    // Escape is typed into the password box while a valid level-5 login is filled in; no prompt
    // and a false flag show that no attempt was made.
    QTest::keyClick(w->Text1, Qt::Key_Escape);
    settle();
    ASSERT_TRUE(w);
    EXPECT_TRUE(ui.prompts().isEmpty());
    EXPECT_FALSE(Izlez_Dozvolen);
    // Return on the focused Cancel button presses Cancel, which destroys the window and nulls the
    // QPointer.
    QTest::keyClick(w->CancelButton, Qt::Key_Return);
    settle();
    EXPECT_FALSE(w);

    // CancelButton_Click and Timer1_Timer are each run directly on a new window; the timer handler
    // is called without waiting thirty seconds.
    for (auto close : {&Izlez::CancelButton_Click, &Izlez::Timer1_Timer}) {
        w = new Izlez;
        w->show();
        (w->*close)();
        settle();
        EXPECT_FALSE(w);
    }
    EXPECT_TRUE(ui.prompts().isEmpty());
    EXPECT_FALSE(Izlez_Dozvolen);
}

} // namespace
