// The save: the required boxes, every key written scrambled in its order and
// read back by the capture service's and the desktop application's own
// readers, the minimum length, lines kept in place, a handshake left alone,
// a file that cannot be written, and the access of new files.
#include "settings_fixture.h"

#include "capture/config.h"
#include "capture/globals.h"
#include "setup/config.h"
#include "shared/config.h"

#include <QDir>
#include <QFileInfo>
#include <filesystem>
#include <functional>

using settings_fixture::Keys;
using settings_fixture::SettingsWindow;

namespace {

// The settings window test with a save step; f is the window load() made, and a successful save
// ends the tool, so save() runs Command2 inside EndCode and expects ExitNormal.
class Save : public SettingsWindow {
protected:
    // Runs the save, which ends the tool.
    void save() { EXPECT_EQ(fixture::EndCode([&] { f->Command2_Click(); }), platform::ExitNormal); }

    // Sets every control to a value other than its default.
    void fillEverything() {
        // Values are chosen apart from the defaults (port 1, rate 9600, parity N, 8 data bits, 1
        // stop bit), so a key written from the wrong control or not at all shows up.
        f->Text3->setText("2");
        f->Text4->setText("4800");
        f->Text5->setText("e"); // as typed
        f->Text6->setText("7");
        f->Text7->setText("2");
        choose(f->Combo4, "XON/XOFF");
        choose(f->Combo1, "SMDR Tab");
        choose(f->Combo2, "Makedonski");
        choose(f->Combo3, "Latin letters");
        f->Check1->setChecked(true);
        f->Check2->setChecked(false);
        f->Check4->setChecked(true);
        f->Check6->setChecked(false);
        f->Check5->setChecked(true);
        f->Text2->setText("12");
        f->Text10->setText("Calls pw'1");
        f->Text11->setText("Main pw 2");
    }
    // The file is split on CR LF after a Latin-1 read; the last element must be empty, which
    // proves the final line ends with CR LF, and is then dropped.
    static QStringList lines(const QByteArray &bytes) {
        QStringList l = QString::fromLatin1(bytes).split("\r\n");
        EXPECT_EQ(l.takeLast(), "") << "the file ends with CR LF";
        return l;
    }
};

// The values fillEverything sets, as each file must hold them.
const Keys kKvl = {{"system", "2"}, {"system1", "4800"}, {"system2", "e"}, {"system3", "7"}, {"system4", "2"},
                   {"system5", "1"}, {"PBX", "SMDR Tab"}, {"language", "Makedonski"}, {"Time", "1"},
                   {"Debug", "0"}, {"System10", "1"}, {"System11", "0"}, {"System12", "12"},
                   {"option1", "Calls pw'1"}, {"font", "1"}};
// option1 is the only key in both files and holds the call password in each; font "1" is the index
// of "Latin letters".
const Keys kKvx = {{"option", "Main pw 2"}, {"option1", "Calls pw'1"}, {"language", "Makedonski"}, {"font", "1"}};

// For each required box emptied in turn on a freshly loaded window, the save shows one "Error" box
// and returns, and both files stay byte for byte as they were.
TEST_F(Save, AnEmptyRequiredBoxRefusesAndWritesNothing) {
    writeScrambled("KVL.INI", {{"PBX", "SMDR Fixed"}, {"language", "English"}, {"font", "0"}, {"View", "1"}});
    writeScrambled("KVX.INI", {{"option", "m"}, {"pozicija1", "x"}});
    const QByteArray kvl = pf.readFile("KVL.INI"), kvx = pf.readFile("KVX.INI");
    const struct {
        const char *box;
        std::function<void(prelin::Form1 &)> empty;
    } cases[] = {
        {"port", [](auto &w) { w.Text3->clear(); }},
        {"rate", [](auto &w) { w.Text4->clear(); }},
        {"parity", [](auto &w) { w.Text5->clear(); }},
        {"data bits", [](auto &w) { w.Text6->clear(); }},
        {"stop bits", [](auto &w) { w.Text7->clear(); }},
        {"exchange", [](auto &w) { w.Combo1->setCurrentIndex(-1); }},
        {"language", [](auto &w) { w.Combo2->setCurrentIndex(-1); }},
        {"font", [](auto &w) { w.Combo3->setCurrentIndex(-1); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.box);
        prelin::Form1 &w = load();
        c.empty(w);
        ui.clear();
        ui.thenOk();
        // A refusal returns instead of ending the tool, so the click is made directly rather than
        // through save().
        w.Command2->click(); // returns: the window stays
        EXPECT_EQ(ui.texts(), QStringList{"Please fill in all the fields!"});
        EXPECT_EQ(ui.titles(), QStringList{"Error"});
        EXPECT_EQ(pf.readFile("KVL.INI"), kvl);
        EXPECT_EQ(pf.readFile("KVX.INI"), kvx);
    }
    // Neither the handshake nor the filter boxes are required.
    prelin::Form1 &w = load();
    // Clearing the handshake and the minimum-length box still lets the save run to its normal end.
    w.Combo4->setCurrentIndex(-1);
    w.Text2->clear();
    save();
}

TEST_F(Save, EveryKeyReadsBackInTheCaptureServiceAndTheDesktop) {
    load();
    fillEverything();
    save();
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.texts().join(" | ").toStdString();

    // A new KVL.INI: the section line, then the keys in their order.
    const QStringList kvlLines = lines(pf.readFile("KVL.INI"));
    // The section line plus the fifteen keys gives sixteen lines, each value scrambled with
    // kvshared::encode.
    ASSERT_EQ(kvlLines.size(), int(kKvl.size()) + 1);
    EXPECT_EQ(kvlLines[0], "[Konfiguracija]");
    for (size_t i = 0; i < kKvl.size(); ++i)
        EXPECT_EQ(kvlLines[int(i) + 1], kKvl[i].first + "=" + kvshared::encode(kKvl[i].second));

    // The capture service's reader (a key at the start of a line).
    sentrel::Definiraj_INI_Pateka();
    for (const auto &[key, value] : kKvl)
        EXPECT_EQ(kvshared::Decode(sentrel::Citaj_INI(key, sentrel::Pateka_INI)), value) << key.toStdString();
    // The desktop application's reader.
    const QString kvx = pf.file("KVX.INI");
    for (const auto &[key, value] : kKvx)
        EXPECT_EQ(kvshared::Decode(kvshared::Citaj_INI(key, kvx, kvshared::KeyForm::Scrambled)), value) << key.toStdString();
    const QStringList kvxLines = lines(pf.readFile("KVX.INI"));
    // The section line and four keys; their names joined in file order must read option, option1,
    // language, font.
    ASSERT_EQ(kvxLines.size(), 5);
    EXPECT_EQ(kvxLines[1].section('=', 0, 0) + kvxLines[2].section('=', 0, 0) + kvxLines[3].section('=', 0, 0) +
                  kvxLines[4].section('=', 0, 0),
              "optionoption1languagefont");

    // Both new files are their owner's only.
    using std::filesystem::perms;
    // Each new file gets mode 0600: read and write for the owner and nothing for anyone else.
    for (const char *name : {"KVL.INI", "KVX.INI"})
        EXPECT_EQ(std::filesystem::status(pf.file(name).toStdString()).permissions(), perms::owner_read | perms::owner_write)
            << name;

    // And the window reads back what it wrote.
    prelin::Form1 &w = load();
    // The lower-case parity comes back as typed, and System12 comes back as the 12 written while
    // Check5 was ticked.
    EXPECT_EQ(w.Text5->text(), "e");
    EXPECT_EQ(w.Combo1->currentText(), "SMDR Tab");
    EXPECT_EQ(w.Combo4->currentText(), "XON/XOFF");
    EXPECT_EQ(w.Text2->text(), "12");
    EXPECT_EQ(w.Text10->text(), "Calls pw'1");
    EXPECT_EQ(w.Text11->text(), "Main pw 2");
}

// Without option and option1 in KVX.INI, the delivered passwords sit in the boxes and are saved.
// The untouched handshake saves as system5 "3", the index of "RTS/CTS and XON/XOFF", and Kirilica
// as font "0".
TEST_F(Save, TheDeliveredPasswordsAreWrittenThoughNoPageShowsThem) {
    load(); // without option/option1 in KVX.INI
    choose(f->Combo1, "SMDR Fixed");
    choose(f->Combo2, "English");
    choose(f->Combo3, "Kirilica");
    save();
    const QString kvx = pf.file("KVX.INI");
    EXPECT_EQ(kvshared::Decode(kvshared::Citaj_INI("option", kvx, kvshared::KeyForm::Scrambled)), fixture::MainPassword());
    EXPECT_EQ(kvshared::Decode(kvshared::Citaj_INI("option1", kvx, kvshared::KeyForm::Scrambled)), fixture::CallsPassword());
    EXPECT_EQ(kvshared::Decode(prelin::Citaj_Kluc("option1", pf.file("KVL.INI"))), fixture::CallsPassword());
    EXPECT_EQ(kvshared::Decode(prelin::Citaj_Kluc("font", pf.file("KVL.INI"))), "0");
    EXPECT_EQ(kvshared::Decode(prelin::Citaj_Kluc("system5", pf.file("KVL.INI"))), "3");
}

// The ticked box's leading number is stored: " 12 digits" gives 12, text with no number gives 0,
// and an unticked box gives 0 whatever it holds.
TEST_F(Save, TheMinimumLengthIsTheNumberWhenTickedAndZeroOtherwise) {
    const struct {
        bool ticked;
        QString box, stored;
    } cases[] = {
        {true, "7", "7"},
        {true, "abc", "0"},
        {false, "7", "0"},
        {true, " 12 digits", "12"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.box.toStdString());
        load();
        fillEverything();
        f->Check5->setChecked(c.ticked);
        f->Text2->setText(c.box);
        save();
        EXPECT_EQ(kvshared::Decode(prelin::Citaj_Kluc("System12", pf.file("KVL.INI"))), c.stored);
    }
}

// A key already in the file is rewritten on its own line, PBX here. Lines the save does not know,
// such as baza, View and the note, stay in place.
TEST_F(Save, KeysKeepTheirLinesAndOtherLinesStay) {
    const QByteArray before = "[Konfiguracija]\r\nbaza=/data/log.mdb\r\nPBX=" + kvshared::encode("SMDR Fixed").toLatin1() +
                              "\r\nView=1\r\n; a note\r\n\r\n\r\n";
    pf.writeFile("KVL.INI", before);
    load();
    fillEverything();
    save();
    const QStringList l = lines(pf.readFile("KVL.INI"));
    ASSERT_GE(l.size(), 6);
    EXPECT_EQ(l.mid(0, 5), QStringList({"[Konfiguracija]", "baza=/data/log.mdb", "PBX=" + kvshared::encode("SMDR Tab"),
                                        "View=1", "; a note"}));
    // The missing keys are appended in their order, PBX not again.
    QStringList appended;
    // The two blank lines that ended the old file are gone: after the note come only the fourteen
    // missing keys, all fifteen but PBX.
    for (const QString &line : l.mid(5)) appended << line.section('=', 0, 0);
    EXPECT_EQ(appended, QStringList({"system", "system1", "system2", "system3", "system4", "system5", "language", "Time",
                                     "Debug", "System10", "System11", "System12", "option1", "font"}));
}

// A stored handshake of 7 matches no list entry, so the box shows nothing; the save keeps
// system5's value 7 in a single line and writes the restored port 5 back.
TEST_F(Save, AHandshakeTheListCannotShowKeepsItsLine) {
    writeScrambled("KVL.INI", {{"system5", "7"}, {"system", "5"}});
    load();
    EXPECT_EQ(f->Combo4->currentIndex(), -1);
    choose(f->Combo1, "SMDR Fixed");
    choose(f->Combo2, "English");
    choose(f->Combo3, "Kirilica");
    save();
    const QString kvl = pf.file("KVL.INI");
    EXPECT_EQ(kvshared::Decode(prelin::Citaj_Kluc("system5", kvl)), "7");
    EXPECT_EQ(kvshared::Decode(prelin::Citaj_Kluc("system", kvl)), "5");
    EXPECT_EQ(kvshared::Decode(prelin::Citaj_Kluc("PBX", kvl)), "SMDR Fixed");
    EXPECT_EQ(QString::fromLatin1(pf.readFile("KVL.INI")).count("system5="), 1);
}

// With a folder named KVL.INI, every one of the fifteen keys fails with two boxes: a run-time
// error report, then a box titled "Greska" naming the file. That makes thirty boxes, so thirty OKs
// are queued. KVX.INI is still written in full.
TEST_F(Save, AKvlIniThatCannotBeWrittenIsReportedPerKeyAndKvxIniIsStillWritten) {
    load();
    fillEverything();
    // Root may write a read-only file: a folder in its place cannot be.
    ASSERT_TRUE(QDir(pf.path()).mkdir("KVL.INI"));
    ui.thenOk(30);
    save();
    const QStringList t = ui.texts();
    ASSERT_EQ(t.size(), 30) << t.join(" | ").toStdString();
    for (int i = 0; i < 30; i += 2) {
        EXPECT_TRUE(t[i].startsWith("Snimi. Run-time greska broj ")) << t[i].toStdString();
        EXPECT_EQ(t[i + 1], "Error writing the file KVL.INI");
        EXPECT_EQ(ui.titles()[i + 1], "Greska");
    }
    const QString kvx = pf.file("KVX.INI");
    for (const auto &[key, value] : kKvx)
        EXPECT_EQ(kvshared::Decode(kvshared::Citaj_INI(key, kvx, kvshared::KeyForm::Scrambled)), value) << key.toStdString();
}

// A main password outside Windows-1251 raises the character report and a write error for KVX.INI;
// the option key is left out (its read gives an empty value) while option1 is still written.
TEST_F(Save, AValueTheFileCannotHoldIsReportedAndTheRestWritten) {
    load();
    fillEverything();
    f->Text11->setText(QString::fromUtf8("密码")); // no code in Windows-1251
    ui.thenOk(2);
    save();
    ASSERT_EQ(ui.texts().size(), 2) << ui.texts().join(" | ").toStdString();
    EXPECT_EQ(ui.texts()[0], QString::fromUtf8("5. The character \"密\" (U+5BC6) has no code in the Windows Cyrillic code page (Windows-1251)."));
    EXPECT_EQ(ui.texts()[1], "Error writing the file KVX.INI");
    const QString kvx = pf.file("KVX.INI");
    EXPECT_EQ(kvshared::Citaj_INI("option", kvx), "");
    EXPECT_EQ(kvshared::Decode(kvshared::Citaj_INI("option1", kvx, kvshared::KeyForm::Scrambled)), "Calls pw'1");
}

} // namespace
