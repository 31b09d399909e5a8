// The settings window's loading: the lists from the call database, every
// setting restored from KVL.INI and KVX.INI (and the defaults without them),
// a database that cannot be read ending the tool, the pages and the boxes.
#include "settings_fixture.h"

#include <QApplication>
#include <QTest>
#include <functional>

using settings_fixture::Keys;
using settings_fixture::SettingsWindow;

namespace {

// Collects the texts of a combo box's items in index order, so a whole list can be compared in one
// expectation; an empty box gives an empty list.
QStringList itemsOf(const QComboBox *c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
}

TEST_F(SettingsWindow, WithoutConfigurationFilesShowsTheDefaults) {
    prelin::Form1 &w = load();
    EXPECT_EQ(w.windowTitle(), "Orvel Kolvex - Prelin");
    EXPECT_EQ(itemsOf(w.Combo1), QStringList({"SMDR Fixed", "SMDR Tab"}));
    EXPECT_EQ(itemsOf(w.Combo2), QStringList({"Makedonski", "English"}));
    EXPECT_EQ(itemsOf(w.Combo3), QStringList({"Kirilica", "Latin letters"}));
    EXPECT_EQ(itemsOf(w.Combo4), QStringList({"None", "XON/XOFF", "RTS/CTS", "RTS/CTS and XON/XOFF"}));

    EXPECT_EQ(w.Text3->text(), "1");
    EXPECT_EQ(w.Text4->text(), "9600");
    EXPECT_EQ(w.Text5->text(), "N");
    EXPECT_EQ(w.Text6->text(), "8");
    EXPECT_EQ(w.Text7->text(), "1");
    EXPECT_EQ(w.Combo4->currentText(), "RTS/CTS and XON/XOFF");
    // The three selection boxes stay at index -1 rather than their first item, which is the state
    // the save refuses as an empty required box.
    EXPECT_EQ(w.Combo1->currentIndex(), -1);
    EXPECT_EQ(w.Combo2->currentIndex(), -1);
    EXPECT_EQ(w.Combo3->currentIndex(), -1);
    for (QCheckBox *c : {w.Check1, w.Check2, w.Check4, w.Check5, w.Check6}) EXPECT_FALSE(c->isChecked()) << c->text().toStdString();
    EXPECT_EQ(w.Text2->text(), "0");
    // The minimum-length box starts at 0 and disabled because its check box Check5 starts clear;
    // the two are kept in step (see TheLengthBoxFollowsItsCheckBoxAndTakesTheFocus).
    EXPECT_FALSE(w.Text2->isEnabled());
    EXPECT_EQ(w.Text10->text(), fixture::CallsPassword());
    EXPECT_EQ(w.Text11->text(), fixture::MainPassword());
    EXPECT_EQ(w.Text10->echoMode(), QLineEdit::Password);
    // With no exchange chosen the call-type list is never filled.
    EXPECT_EQ(w.TypeOfCallList->count(), 0);
    EXPECT_EQ(w.cmdOpenComm->text(), "Connect");
    EXPECT_EQ(w.txtTerminal->font().family(), "Courier New");
    EXPECT_TRUE(w.Timer1->isActive());
    EXPECT_EQ(w.Timer1->interval(), 60);
    // ui records every message box the code raises; an empty record means loading with the
    // defaults asked nothing.
    EXPECT_TRUE(ui.prompts().isEmpty());
}

// Each key of the files and the control it lands in.
struct Restored {
    const char *what;
    std::function<bool(const prelin::Form1 &)> holds;
};

TEST_F(SettingsWindow, RestoresEverySettingFromBothFiles) {
    // KVL.INI and KVX.INI both carry language, font and option1 with different values; the table
    // shows language and font come from KVL.INI while option1 comes from KVX.INI. The stored
    // handshake and font are list indexes: system5 "1" picks the second handshake entry,
    // "XON/XOFF", and font "1" picks "Latin letters".
    writeScrambled("KVL.INI", {{"system", "3"}, {"system1", "19200"}, {"system2", "e"}, {"system3", "7"},
                               {"system4", "2"}, {"system5", "1"}, {"PBX", "SMDR Tab"}, {"language", "Makedonski"},
                               {"Time", "1"}, {"Debug", "1"}, {"System10", "1"}, {"System11", "1"},
                               {"System12", "9"}, {"option1", "not read here"}, {"font", "1"}});
    // KVX.INI's language "English" and font "0" lose to KVL.INI's values, as the language and font
    // rows below check.
    writeScrambled("KVX.INI", {{"option", "Main-7"}, {"option1", "Calls-7"}, {"language", "English"}, {"font", "0"}});
    prelin::Form1 &w = load();
    const Restored table[] = {
        {"system -> port", [](auto &w) { return w.Text3->text() == "3"; }},
        {"system1 -> rate", [](auto &w) { return w.Text4->text() == "19200"; }},
        {"system2 -> parity as stored", [](auto &w) { return w.Text5->text() == "e"; }},
        {"system3 -> data bits", [](auto &w) { return w.Text6->text() == "7"; }},
        {"system4 -> stop bits", [](auto &w) { return w.Text7->text() == "2"; }},
        {"system5 1 -> XON/XOFF", [](auto &w) { return w.Combo4->currentText() == "XON/XOFF"; }},
        {"PBX", [](auto &w) { return w.Combo1->currentText() == "SMDR Tab"; }},
        {"language (from KVL.INI)", [](auto &w) { return w.Combo2->currentText() == "Makedonski"; }},
        {"font (from KVL.INI)", [](auto &w) { return w.Combo3->currentText() == "Latin letters"; }},
        {"Time", [](auto &w) { return w.Check1->isChecked(); }},
        {"Debug", [](auto &w) { return w.Check2->isChecked(); }},
        {"System10", [](auto &w) { return w.Check4->isChecked(); }},
        {"System11", [](auto &w) { return w.Check6->isChecked(); }},
        {"System12", [](auto &w) { return w.Check5->isChecked() && w.Text2->text() == "9" && w.Text2->isEnabled(); }},
        {"option -> main password", [](auto &w) { return w.Text11->text() == "Main-7"; }},
        {"option1 (from KVX.INI) -> call password", [](auto &w) { return w.Text10->text() == "Calls-7"; }},
    };
    for (const Restored &r : table) EXPECT_TRUE(r.holds(w)) << r.what;
    // The call types of the restored exchange, named in the restored language.
    EXPECT_EQ(items(), QStringList({"Излезен:1", "Дојдовен:1", "Внатрешен:0"}));
    // Restoring every setting, the call-type filling included, raises no box.
    EXPECT_TRUE(ui.prompts().isEmpty());
}

// pf.writeIni writes values exactly as given, so each one is scrambled here by hand except the one
// Time value the comment marks. A value that matches no list entry leaves its box unchosen, and an
// unknown exchange leaves the call-type list empty.
TEST_F(SettingsWindow, OddValuesLeaveTheirControlsUnchosenOrCleared) {
    pf.writeIni("KVL.INI", {{"PBX", kvshared::encode("Unknown PBX")},
                            {"language", kvshared::encode("Deutsch")},
                            {"system5", kvshared::encode("7")},
                            {"System12", kvshared::encode("0")},
                            {"font", kvshared::encode("2")},
                            {"Time", "1"}, // written by hand, not scrambled
                            {"Debug", kvshared::encode("yes")},
                            {"system", ""}}); // empty: the box keeps its text
    prelin::Form1 &w = load();
    const Restored table[] = {
        {"unknown PBX: none chosen", [](auto &w) { return w.Combo1->currentIndex() == -1; }},
        {"unknown PBX: no call types", [](auto &w) { return w.TypeOfCallList->count() == 0; }},
        {"unknown language: none chosen", [](auto &w) { return w.Combo2->currentIndex() == -1; }},
        {"system5 7: no handshake", [](auto &w) { return w.Combo4->currentIndex() == -1; }},
        {"System12 0: cleared, box 0, disabled",
         [](auto &w) { return !w.Check5->isChecked() && w.Text2->text() == "0" && !w.Text2->isEnabled(); }},
        {"font 2: none chosen", [](auto &w) { return w.Combo3->currentIndex() == -1; }},
        {"plain 1 as Time: cleared", [](auto &w) { return !w.Check1->isChecked(); }},
        {"Debug other than 1: cleared", [](auto &w) { return !w.Check2->isChecked(); }},
        {"empty system: port 1", [](auto &w) { return w.Text3->text() == "1"; }},
        {"no option/option1: delivered passwords",
         [](auto &w) { return w.Text10->text() == fixture::CallsPassword() && w.Text11->text() == fixture::MainPassword(); }},
    };
    for (const Restored &r : table) EXPECT_TRUE(r.holds(w)) << r.what;
    EXPECT_TRUE(ui.prompts().isEmpty());
}

// Each case breaks the call database another way; loading must end the tool with ExitFatal after
// exactly one box, titled with the tool's title, whose text starts with the number given in the
// case.
TEST_F(SettingsWindow, ADatabaseThatCannotBeReadEndsTheToolWithItsError) {
    const struct {
        const char *what;
        std::function<void(SettingsWindow &)> arrange;
        QString message; // the start of the report
    } cases[] = {
        {"no call database", [](SettingsWindow &t) { QFile::remove(t.pf.file("log.mdb")); }, "3024. "},
        {"wrong password", [](SettingsWindow &t) { t.writePrelin("not-the-password"); }, "3031. "},
        {"no Poraki", [](SettingsWindow &t) { t.execute("DROP TABLE Poraki"); }, "3078. "},
        // A language of Poraki that the call types do not have: the filling fails.
        {"language column missing from Tip_na_Razgovor",
         [](SettingsWindow &t) {
             t.execute("ALTER TABLE Poraki ADD COLUMN Deutsch TEXT(255)");
             // The exchange is set so that the call types are filled during the load at all; with
             // no known exchange the list is left empty, as the odd-values test shows, and the
             // missing column is never read.
             t.writeScrambled("KVL.INI", {{"PBX", "SMDR Fixed"}, {"language", "Deutsch"}});
         },
         "3265. "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case's window and the pooled connections are let go before the database
        // file is removed, so no earlier handle stays on it.
        f.reset();
        dao::ReleaseConnections();
        QFile::remove(pf.file("log.mdb")); // a fresh database for every case
        pf.makeCallsDb();
        // Each case starts without KVL.INI, so one case's exchange and language do not carry into
        // the next; writePrelin then stores the right password, which the wrong-password case
        // overwrites.
        QFile::remove(pf.file("KVL.INI"));
        writePrelin(fixture::CallsPassword());
        c.arrange(*this);
        // The record is cleared and one OK is queued for the single error box; EndCode catches the
        // tool's end and returns its exit code.
        ui.clear();
        ui.thenOk();
        EXPECT_EQ(fixture::EndCode([&] { load(); }), platform::ExitFatal);
        ASSERT_EQ(ui.prompts().size(), 1);
        EXPECT_TRUE(ui.texts()[0].startsWith(c.message)) << ui.texts()[0].toStdString();
        EXPECT_EQ(ui.titles()[0], platform::AppTitle());
    }
}

TEST_F(SettingsWindow, TabsShowTheirPageAndTheHiddenPageStaysHidden) {
    prelin::Form1 &w = load();
    // Renders pages 1 to 4 as their digit when visible and '-' when hidden. The strip has three
    // tabs, so tab index i shows page i+1: index 2 gives "--3-" and ShownPage 3, and page 4 never
    // shows.
    const auto shown = [&] {
        QString s;
        for (int i = 1; i <= 4; ++i) s += w.frmOptions[i]->isHidden() ? '-' : char('0' + i);
        return s;
    };
    EXPECT_EQ(shown(), "1---");
    w.TabStrip1->setCurrentIndex(2);
    EXPECT_EQ(shown(), "--3-");
    EXPECT_EQ(w.ShownPage, 3);
    // Calling the click handler for the tab already current keeps the same page rather than hiding
    // it.
    w.TabStrip1_Click(); // the tab already shown
    EXPECT_EQ(shown(), "--3-");
    w.TabStrip1->setCurrentIndex(1); // "Program" after "Connection"
    EXPECT_EQ(shown(), "-2--");
    EXPECT_EQ(w.TabStrip1->count(), 3);
}

TEST_F(SettingsWindow, TheLengthBoxFollowsItsCheckBoxAndTakesTheFocus) {
    prelin::Form1 &w = load();
    w.TabStrip1->setCurrentIndex(1);
    w.show();
    // The window has to be shown and active, or no widget could take the focus and hasFocus below
    // would be false even when the code sets it.
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::mouseClick(w.Check5, Qt::LeftButton);
    EXPECT_TRUE(w.Check5->isChecked());
    EXPECT_TRUE(w.Text2->isEnabled());
    EXPECT_TRUE(w.Text2->hasFocus());
    EXPECT_EQ(w.Text2->selectedText(), "0"); // the whole text, to be typed over
    QTest::mouseClick(w.Check5, Qt::LeftButton);
    EXPECT_FALSE(w.Text2->isEnabled());
}

// items() lists the call types as name:number. The list is filled at load for the stored exchange,
// emptied when a key is released in the exchange box with nothing chosen, and refilled when an
// exchange is picked.
TEST_F(SettingsWindow, TheExchangeBoxRefillsTheCallTypes) {
    writeScrambled("KVL.INI", {{"PBX", "SMDR Fixed"}});
    prelin::Form1 &w = load();
    EXPECT_EQ(items(), QStringList({"Outgoing:1", "Incoming:1", "Internal:0"}));
    // A key released with nothing chosen empties the list.
    w.Combo1->setCurrentIndex(-1);
    QTest::keyRelease(w.Combo1, Qt::Key_Shift);
    EXPECT_EQ(w.TypeOfCallList->count(), 0);
    // Choosing another exchange fills it for that one, in the language now chosen.
    choose(w.Combo2, "Makedonski");
    choose(w.Combo1, "SMDR Tab");
    // The refill runs on activated, emitted here as a user's pick would emit it; the language was
    // chosen first, so the names come out in Makedonski.
    emit w.Combo1->activated(w.Combo1->currentIndex());
    EXPECT_EQ(items(), QStringList({"Излезен:1", "Дојдовен:1", "Внатрешен:0"}));
    EXPECT_TRUE(ui.prompts().isEmpty()); // filling asks nothing
}

// End (Command3) exits normally without saving: the port edited to 4 is not written, KVL.INI stays
// byte for byte and no KVX.INI is created.
TEST_F(SettingsWindow, EndLeavesTheFilesAlone) {
    writeScrambled("KVL.INI", {{"PBX", "SMDR Fixed"}});
    const QByteArray before = pf.readFile("KVL.INI");
    prelin::Form1 &w = load();
    w.Text3->setText("4");
    EXPECT_EQ(fixture::EndCode([&] { w.Command3_Click(); }), platform::ExitNormal);
    EXPECT_EQ(pf.readFile("KVL.INI"), before);
    EXPECT_FALSE(QFile::exists(pf.file("KVX.INI")));
}

} // namespace
