// The terminal: its authorisation window, the display rules of ShowData, the
// 16000-character bound, the timer that takes the received text, and typed
// characters going to the exchange.
#include "capture/form1.h"
#include "capture/frmlogin.h"
#include "capture/frmterminal.h"
#include "common/windowkeys.h"
#include "windows_fixture.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTest>

using namespace sentrel;
using windows_fixture::kMasterName;
using windows_fixture::kMasterPassword;

namespace {

// Control characters are written as visible tags so that a failed comparison shows them; the
// string is taken by value, so the caller's copy is left as it was.
QString esc(QString s) {
    return s.replace("\r", "<CR>").replace("\n", "<LF>").replace(QChar(8), "<BS>");
}

// Each case starts from a box's text, adds one chunk with ShowData and compares. A chunk's
// backspaces erase at most one character that was already in the box: "ab" + "A<BS><BS>B" loses A
// to the first backspace and b to the second, giving "aB", while "xyz" + "<BS><BS>Q" loses only z.
TEST(ShowData, TurnsControlCharactersIntoEdits) {
    const QChar bs(8);
    const struct {
        QString box, data, shown;
    } cases[] = {
        {"", "12345\r\n", "12345\r\n"},             // a record: one line break
        {"", QString("AB") + bs + "C", "AC"},
        {"xyz", bs + QString("Q"), "xyQ"},          // erases the last character shown
        {"xyz", QString(2, bs) + "Q", "xyQ"},       // ... one at most
        {"", bs + QString("Q"), "Q"},               // an empty box: only removed
        {"ab", QString("A") + bs + bs + "B", "aB"}, // a backspace after its own text erased
        {"a\r\n", QString(bs), "a\r"},              // the line feed of a line break
        {"", "a\nb\rc", "ab\r\nc"},                 // LFs dropped, one put after every CR
        {"x", "\r\r", "x\r\n\r\n"},
        {"x", "\r\n\r\n", "x\r\n\r\n"},
        {"x", QString("\r") + bs + "y", "xy"},      // a CR erased before its LF is put
    };
    // ShowData changes the box in place, so each case works on its own copy; a failure names the
    // starting box and the chunk.
    for (const auto &c : cases) {
        QString box = c.box;
        ShowData(box, c.data);
        EXPECT_EQ(esc(box), esc(c.shown)) << esc(c.box).toStdString() << " + " << esc(c.data).toStdString();
    }
}

// The cut comes before a chunk is added, and only when the box is already over the bound. 16000 a
// plus "b" is 16001 and is not cut. Adding "c" cuts that to its last 16000 (15999 a and b), then
// adds c: 16001 again.
TEST(ShowData, KeepsTheNewestSixteenThousandCharacters) {
    ASSERT_EQ(TerminalBoundary, 16000);
    QString box(16000, 'a');
    ShowData(box, "b"); // exactly 16000: not cut
    EXPECT_EQ(box.size(), 16001);
    ShowData(box, "c"); // more: cut to its last 16000, then the chunk added
    EXPECT_EQ(box.size(), 16001);
    EXPECT_EQ(box.right(3), "abc");
    EXPECT_EQ(box.count('a'), 15999);

    // A chunk longer than the bound keeps only its last 16000: of 10000 x and 10000 y, that is
    // 6000 x and all the y.
    QString fresh;
    ShowData(fresh, QString(10000, 'x') + QString(10000, 'y')); // a long chunk: its last 16000
    EXPECT_EQ(fresh, QString(6000, 'x') + QString(10000, 'y'));
}

// The window is held through a QPointer, so if it deletes itself t turns null and TearDown's
// delete does nothing.
class Terminal : public windows_fixture::CaptureWindows {
protected:
    QPointer<frmTerminal> t;
    void SetUp() override {
        CaptureWindows::SetUp();
        t = new frmTerminal;
        t->show();
    }
    void TearDown() override {
        delete t.data();
        CaptureWindows::TearDown();
    }
    // The widget's own text, which has a bare LF wherever Text() keeps CR LF.
    QString shown() const { return t->txtTerminal->toPlainText(); }
};

TEST_F(Terminal, LoadsCaptionsChecksAndPortValues) {
    EXPECT_EQ(t->windowTitle(), "Orvel Kolvex Sentrel Terminal");
    EXPECT_EQ(t->lblReceive->text(), msg(121));
    EXPECT_EQ(t->lblSend->text(), msg(120));
    EXPECT_EQ(t->Label33->text(), msg(60));
    EXPECT_EQ(t->Label23->text(), msg(62));
    EXPECT_EQ(t->Label25->text(), msg(63));
    EXPECT_EQ(t->Label30->text(), msg(64));
    EXPECT_EQ(t->Label27->text(), msg(65));
    EXPECT_EQ(t->Label29->text(), msg(66));
    EXPECT_TRUE(t->chkReceive->isChecked());
    EXPECT_FALSE(t->chkSend->isChecked());
    EXPECT_EQ(t->Timer1->interval(), 150);
    EXPECT_TRUE(t->Timer1->isActive());
    // The port value labels start at "0" in this fixture's window.
    for (QLabel *l : {t->Label22, t->Label24, t->Label26, t->Label28}) EXPECT_EQ(l->text(), "0");

    // The main window's port labels as they stand; the language font without
    // bold, its size on all but the heading.
    Form1 main;
    main.Label22->setText("3");
    main.Label24->setText("19200");
    main.Label26->setText("e");
    main.Label28->setText("2");
    Font_Ime = "DejaVu Serif";
    Font_Golemina = 15;
    Font_Bold = true;
    frmTerminal other;
    EXPECT_EQ(QStringList({other.Label22->text(), other.Label24->text(), other.Label26->text(), other.Label28->text()}),
              QStringList({"3", "19200", "e", "2"}));
    for (QLabel *l : {other.Label23, other.Label25, other.Label30, other.Label27, other.Label29, other.lblSend, other.lblReceive}) {
        EXPECT_EQ(l->font().family(), "DejaVu Serif");
        EXPECT_EQ(l->font().pointSize(), 15);
        EXPECT_FALSE(l->font().bold());
    }
    EXPECT_EQ(other.Label33->font().family(), "DejaVu Serif");
    EXPECT_NE(other.Label33->font().pointSize(), 15);
}

// A tick takes the pending text, shows it and empties it. While receive is off the text is still
// emptied, so it is lost. After receive is back on, a tick with nothing pending adds nothing, and
// "AB" is then appended to what was shown before.
TEST_F(Terminal, TimerShowsWhatArrivedOrDropsItWhileReceiveIsOff) {
    Tekst_za_Terminal = "12345\r\n";
    t->Timer1_Timer();
    EXPECT_EQ(t->Text(), "12345\r\n");
    EXPECT_TRUE(Tekst_za_Terminal.isEmpty());

    QTest::mouseClick(t->lblReceive, Qt::LeftButton); // the label toggles its box
    EXPECT_FALSE(t->chkReceive->isChecked());
    Tekst_za_Terminal = "lost";
    t->Timer1_Timer();
    EXPECT_TRUE(Tekst_za_Terminal.isEmpty());
    QTest::mouseClick(t->lblReceive, Qt::LeftButton);
    EXPECT_TRUE(t->chkReceive->isChecked());
    t->Timer1_Timer();
    Tekst_za_Terminal = "AB";
    t->Timer1_Timer();
    EXPECT_EQ(t->Text(), "12345\r\nAB");
    EXPECT_EQ(shown(), "12345\nAB");

    QTest::mouseClick(t->lblSend, Qt::LeftButton);
    EXPECT_TRUE(t->chkSend->isChecked());
}

// The free ShowData is the model: after every chunk, Text() must match it and the widget must
// match it with its CRs removed.
TEST_F(Terminal, TheBoxShowsItsTextThroughCutsAndErasures) {
    // Chunks that grow the box past its bound, erase across line breaks and
    // cut a CR LF in two: what the box shows must stay its text without CRs.
    const QChar bs(8);
    QString expected;
    const QString chunks[] = {
        "first line\r\n", QString(bs) + "X", QString(bs) + bs, "\r\n" + QString(9000, 'a') + "\r\n",
        QString(7000, 'b') + "\r\n", "tail" + QString(bs), QString(17000, 'c') + "\r\nend",
        QString(bs), "\r\n\r\n" + QString(15998, 'd'), "ef",
    };
    for (const QString &chunk : chunks) {
        t->ShowData(chunk);
        ShowData(expected, chunk);
        ASSERT_EQ(t->Text(), expected);
        ASSERT_EQ(shown(), QString(expected).remove('\r'));
    }
}

// The box follows the window in twips, 100 narrower and 1570 shorter; a 5 by 5 window leaves it at
// its previous size.
TEST_F(Terminal, ResizeFollowsTheWindowUnlessTooSmall) {
    t->resize(800, 600);
    EXPECT_EQ(t->txtTerminal->width(), platform::twips(platform::toTwips(800) - 100));
    EXPECT_EQ(t->txtTerminal->height(), platform::twips(platform::toTwips(600) - 1570));
    const QSize before = t->txtTerminal->size();
    t->resize(5, 5);
    EXPECT_EQ(t->txtTerminal->size(), before);
}

TEST_F(Terminal, TypedCharactersGoToTheExchange) {
    // Without a main window (or with its port closed) a key is reported,
    // and neither sent nor shown.
    {
        platform::ScriptedResponder ui;
        ui.thenOk();
        t->chkSend->setChecked(true);
        windowkeys::Type(t->txtTerminal, "a");
        EXPECT_EQ(ui.texts(), QStringList{"frmTerminal.Form_KeyPress. Error number 8018. Operation valid only when the port is open"});
        EXPECT_TRUE(t->Text().isEmpty());
    }

    // The pty's slave is linked as COM1 in the program folder, and the main window opens port 1,
    // so keys sent reach the pty.
    fixture::Pty pty;
    ASSERT_FALSE(pty.slavePath.isEmpty());
    ASSERT_TRUE(QFile::link(pty.slavePath, pf.file("COM1")));
    Form1 main;
    main.Comm1->setCommPort(1);
    main.Comm1->setPortOpen(true);
    ASSERT_TRUE(main.Comm1->PortOpen());

    platform::ScriptedResponder ui;
    // With send unchecked a key still goes out but is not echoed into the box; the check box
    // controls only the echo.
    t->chkSend->setChecked(false);
    windowkeys::Type(t->txtTerminal, "x");
    EXPECT_EQ(pty.read(500), "x");
    EXPECT_TRUE(t->Text().isEmpty()); // sent, not shown

    t->chkSend->setChecked(true);
    // Space typed on the check box is sent to the exchange and does not toggle it. Return goes out
    // as CR LF, and the box shows that as a bare LF.
    windowkeys::Click(t->chkReceive, Qt::Key_Space); // the window takes it before the check box
    EXPECT_EQ(pty.read(500), " ");
    EXPECT_TRUE(t->chkReceive->isChecked());
    windowkeys::Click(t->txtTerminal, Qt::Key_Return);
    EXPECT_EQ(pty.read(500), "\r\n");
    windowkeys::Type(t->txtTerminal, "B");
    EXPECT_EQ(pty.read(500), "B");
    EXPECT_EQ(t->Text(), " \r\nB");
    EXPECT_EQ(shown(), " \nB");
    EXPECT_TRUE(ui.prompts().isEmpty());
    main.Comm1->setPortOpen(false);
}

// TearDown also deletes any terminal that an accepted login left open.
class TerminalLogin : public windows_fixture::CaptureWindows {
protected:
    QPointer<frmLogin> w;
    void SetUp() override {
        CaptureWindows::SetUp();
        w = new frmLogin;
        w->show();
    }
    void TearDown() override {
        delete w.data();
        for (QWidget *top : QApplication::topLevelWidgets())
            if (qobject_cast<frmTerminal *>(top)) delete top;
        CaptureWindows::TearDown();
    }
    // Finds the first top-level terminal window, or null when none is open.
    static frmTerminal *terminal() {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *t = qobject_cast<frmTerminal *>(top)) return t;
        return nullptr;
    }
};

TEST_F(TerminalLogin, LoadsItsCaptionsAndTimer) {
    EXPECT_EQ(w->windowTitle(), msg(130));
    EXPECT_EQ(w->Label10->text(), msg(85));
    EXPECT_EQ(w->Label11->text(), msg(86));
    EXPECT_EQ(w->OKButton->text(), msg(83));
    EXPECT_EQ(w->CancelButton->text(), msg(84));
    EXPECT_EQ(w->Text1->echoMode(), QLineEdit::Password);
    // The 30-second timer closes the window on its tick; after settle, the QPointer is null.
    EXPECT_EQ(w->Timer1->interval(), 30000);
    EXPECT_TRUE(w->Timer1->isActive());
    w->Timer1_Timer();
    settle();
    EXPECT_FALSE(w);
}

// The user name is matched without regard to case ("Admin" and "admin" both pass with Secret5),
// while the password is case-sensitive ("SECRET5" fails). The master password passes only with the
// master name.
TEST_F(TerminalLogin, EveryAttemptClosesTheWindowAndOnlyLevelFiveOpensTheTerminal) {
    const struct {
        QString name, password;
        long message; // 0: accepted
    } cases[] = {
        {"clerk", "Secret4", 131},
        {"admin", "SECRET5", 87},
        {"nobody", kMasterPassword, 87},
        {"Admin", "Secret5", 0},
        {kMasterName, kMasterPassword, 0},
    };
    for (const auto &c : cases) {
        // Every attempt closes the login window, so each case after the first opens a new one.
        if (!w) {
            w = new frmLogin;
            w->show();
        }
        platform::ScriptedResponder ui;
        // A rejected attempt shows one box to answer; an accepted one shows none.
        if (c.message) ui.thenOk();
        w->Text16->setText(c.name);
        w->Text1->setText(c.password);
        QTest::keyClick(w->Text1, Qt::Key_Return); // Enter is OK
        settle();
        EXPECT_FALSE(w) << c.name.toStdString();
        if (c.message) {
            EXPECT_EQ(ui.texts(), QStringList{msg(c.message)});
            EXPECT_EQ(ui.titles(), QStringList{msg(88)});
            EXPECT_EQ(terminal(), nullptr);
        } else {
            EXPECT_TRUE(ui.prompts().isEmpty());
            ASSERT_NE(terminal(), nullptr);
            EXPECT_TRUE(terminal()->isVisible());
            delete terminal();
        }
    }
}

TEST_F(TerminalLogin, DebugModeLogsTheOpeningAndEscCancels) {
    Debug_Mod = "1";
    w->Text16->setText("admin");
    w->Text1->setText("Secret5");
    w->OKButton_Click();
    // The debug log ends with a blank line and a trailing CR LF, so a split gives six pieces: a
    // rule, the time shown, the user, a rule and an empty line. The sixth piece is not checked.
    const QStringList lines = log().split("\r\n");
    ASSERT_EQ(lines.size(), 6) << log().toStdString();
    EXPECT_EQ(lines[0], QString(57, '-'));
    EXPECT_TRUE(lines[1].startsWith("Terminal was shown on ")) << lines[1].toStdString();
    EXPECT_EQ(lines[2], "Authorization by user <admin>");
    EXPECT_EQ(lines[3], QString(57, '-'));
    EXPECT_EQ(lines[4], "");

    settle();
    w = new frmLogin;
    w->show();
    platform::ScriptedResponder ui;
    w->Text16->setText("admin");
    // Esc closes the window like Cancel and asks nothing.
    QTest::keyClick(w->Text16, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(w);
    EXPECT_TRUE(ui.prompts().isEmpty());
}

} // namespace
