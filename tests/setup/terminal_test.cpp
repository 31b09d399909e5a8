// The serial test terminal: the display rules of ShowData, the port opened
// with the typed parameters on a pseudo-terminal, received characters shown
// by the timer, closing, a port that cannot be opened, and the port released
// when the tool ends.
#include "settings_fixture.h"

#include <QFile>
#include <QTest>

using settings_fixture::SettingsWindow;

namespace {

QString esc(QString s) { return s.replace("\r", "<CR>").replace("\n", "<LF>").replace(QChar(8), "<BS>"); }

TEST(SetupShowData, TurnsControlCharactersIntoEdits) {
    const QChar bs(8);
    const struct {
        QString box, data, result;
    } cases[] = {
        {"", QString("AB") + bs + "C", "AC"},
        {"12", bs + QString("X"), "1X"},
        {"12", QString(2, bs) + "X", "1X"},           // one character of the box at most
        {"", bs + QString("X"), "X"},                 // an empty box: the backspace is dropped
        {"ab", QString("A") + bs + bs + "B", "aB"},   // erased its own character, then the box's
        {"", "A\nB", "AB"},                           // one line
        {"", "A\r\nB", "A\r\nB"},                     // two lines
        {"", "A\r\rB", "A\r\n\r\nB"},                 // a blank line between
        {"a\r\n", QString(bs), "a\r"},                // the box's last character is its LF
        {"x", QString("\r") + bs + "y", "xy"},        // a CR erased before its LF is put
    };
    for (const auto &c : cases) {
        QString box = c.box;
        prelin::ShowData(box, c.data);
        EXPECT_EQ(esc(box), esc(c.result)) << esc(c.box).toStdString() << " + " << esc(c.data).toStdString();
    }
}

TEST(SetupShowData, ALongTextLosesItsFirst4096CharactersBeforeEachInsertion) {
    const struct {
        qsizetype length;
        qsizetype after; // the length after adding "X"
    } cases[] = {{16000, 16001}, {16001, 16001 - 4096 + 1}, {20000, 20000 - 4096 + 1}};
    for (const auto &c : cases) {
        QString box = QString(4096, 'a') + QString(c.length - 4096, 'b');
        prelin::ShowData(box, "X");
        EXPECT_EQ(box.size(), c.after) << c.length;
        EXPECT_TRUE(box.endsWith("bX"));
        EXPECT_EQ(box.startsWith('a'), c.length <= 16000) << c.length;
    }
    // A backspace after a cut replaces the last character of what remains.
    QString box(20000, 'z');
    prelin::ShowData(box, QString(QChar(8)) + "!");
    EXPECT_EQ(box.size(), 20000 - 4096);
    EXPECT_TRUE(box.endsWith("z!"));
}

class Terminal : public SettingsWindow {
protected:
    fixture::Pty pty;
    void SetUp() override {
        SettingsWindow::SetUp();
        ASSERT_FALSE(pty.slavePath.isEmpty()) << "no pseudo-terminal";
        ASSERT_TRUE(QFile::link(pty.slavePath, pf.file("COM1")));
        load();
        f->TabStrip1->setCurrentIndex(2);
        f->show();
    }
    bool shows(const QString &text) {
        return QTest::qWaitFor([&] { return f->TerminalText().contains(text); }, 10000);
    }
};

TEST_F(Terminal, ConnectOpensWithTheTypedParametersAndShowsWhatArrives) {
    f->Text3->setText("1");
    f->Text4->setText("9600");
    f->Text5->setText("n");
    f->Text6->setText("8");
    f->Text7->setText("1");
    choose(f->Combo4, "RTS/CTS");
    QTest::mouseClick(f->cmdOpenComm, Qt::LeftButton);
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.texts().join(" | ").toStdString();
    EXPECT_EQ(f->cmdOpenComm->text(), "Disconnect");
    ASSERT_TRUE(f->Comm1->PortOpen());
    EXPECT_EQ(f->Comm1->CommPort(), 1);
    EXPECT_EQ(f->Comm1->Settings(), "9600,N,8,1");
    EXPECT_EQ(f->Comm1->Handshaking(), 2);
    EXPECT_EQ(f->Comm1->InputLen(), 1);

    ASSERT_TRUE(pty.write("SMDR ON\r\n12/03/26 09:15:42  201\r\n"));
    ASSERT_TRUE(shows("201"));
    EXPECT_EQ(esc(f->TerminalText()), esc("SMDR ON\r\n12/03/26 09:15:42  201\r\n"));
    EXPECT_EQ(f->txtTerminal->toPlainText(), "SMDR ON\n12/03/26 09:15:42  201\n");
    ASSERT_TRUE(pty.write(QByteArray("ab\bc")));
    ASSERT_TRUE(shows("ac"));
    EXPECT_TRUE(f->txtTerminal->toPlainText().endsWith("\nac"));
    EXPECT_TRUE(pty.read().isEmpty()); // the terminal sends nothing

    QTest::mouseClick(f->cmdOpenComm, Qt::LeftButton);
    EXPECT_EQ(f->cmdOpenComm->text(), "Connect");
    EXPECT_FALSE(f->Comm1->PortOpen());
    // What arrives while the port is closed is not shown; the timer runs on.
    pty.write("late\r\n");
    QTest::qWait(300);
    EXPECT_FALSE(f->TerminalText().contains("late"));
    EXPECT_TRUE(f->ApplyCharacters.isEmpty());
    EXPECT_TRUE(f->Timer1->isActive());
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.texts().join(" | ").toStdString();
}

TEST_F(Terminal, APortThatCannotBeOpenedIsReportedAndTheButtonTogglesAnyway) {
    QFile::remove(pf.file("COM1"));
    ASSERT_TRUE(QFile::link(pf.file("no-such-device"), pf.file("COM1")));
    ui.thenOk(2);
    f->cmdOpenComm_Click();
    ASSERT_EQ(ui.prompts().size(), 1);
    EXPECT_TRUE(ui.texts()[0].startsWith("Aktiviraj_COMM. Error number 8002. ")) << ui.texts()[0].toStdString();
    EXPECT_EQ(f->cmdOpenComm->text(), "Disconnect");
    f->cmdOpenComm_Click();
    EXPECT_EQ(f->cmdOpenComm->text(), "Connect");
    ASSERT_EQ(ui.prompts().size(), 2);
    EXPECT_TRUE(ui.texts()[1].startsWith("Deaktiviraj_COMM. Error number 8012. ")) << ui.texts()[1].toStdString();

    // A bad parameter is reported and the steps after it still run.
    QFile::remove(pf.file("COM1"));
    ASSERT_TRUE(QFile::link(pty.slavePath, pf.file("COM1")));
    f->Text4->setText("fast");
    ui.clear();
    ui.thenOk();
    f->cmdOpenComm_Click();
    ASSERT_EQ(ui.prompts().size(), 1);
    EXPECT_TRUE(ui.texts()[0].startsWith("Aktiviraj_COMM. Error number 380. ")) << ui.texts()[0].toStdString();
    EXPECT_TRUE(f->Comm1->PortOpen());
}

TEST_F(Terminal, EndingTheToolReleasesThePort) {
    f->cmdOpenComm_Click();
    ASSERT_TRUE(f->Comm1->PortOpen());
    EXPECT_EQ(fixture::EndCode([&] { f->Command3_Click(); }), platform::ExitNormal);
    EXPECT_FALSE(f->Comm1->PortOpen());

    // And a window that goes away takes its open port with it.
    f->cmdOpenComm->setText("Connect");
    f->cmdOpenComm_Click();
    ASSERT_TRUE(f->Comm1->PortOpen());
    f.reset();
    platform::Comm other;
    other.setPortOpen(true);
    EXPECT_TRUE(other.PortOpen());
}

} // namespace
