// The setup tool's login: the master login (a setting) or the name and
// password kept in KVX.INI of the program folder; a refusal ends the tool.
#include "common/fixture.h"
#include "common/focus.h"
#include "platform/forms.h"
#include "setup/config.h"
#include "setup/form10.h"
#include "shared/scramble.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kMasterName = "Chief";
const QString kMasterPassword = "Boss-Key";

class SetupLogin : public ::testing::Test {
protected:
    fixture::ProgramFolder pf;
    QTemporaryDir elsewhere;
    QString oldCwd;
    void SetUp() override {
        pf.writeMaster(kMasterName, kMasterPassword);
        pf.writeIni("KVX.INI", {{"pozicija1", kvshared::encode("installer")}, {"pozicija2", kvshared::encode("Setup-1")}});
        oldCwd = QDir::currentPath();
        QDir::setCurrent(elsewhere.path()); // the tool may be started from any folder
        prelin::DefinePaths();
    }
    void TearDown() override { QDir::setCurrent(oldCwd); }
};

TEST_F(SetupLogin, AcceptsTheMasterLoginAndTheStoredAccountOnly) {
    struct Case {
        QString name, password;
        bool accepted;
    } cases[] = {
        {"Chief", "Boss-Key", true},      // the master name in its capitalised form
        {"chief", "Boss-Key", false},     // lower case
        {"CHIEF", "Boss-Key", false},
        {"Chief", "boss-key", false},     // the password exactly
        {"installer", "Setup-1", true},   // the stored account, found in the program folder
        {"installer", "Boss-Key", false}, // one account's name with another's password
        {"Chief", "Setup-1", false},
        {"Installer", "Setup-1", false},
        {"", "", false},
        {"installer", "", false},
        {"x\ty", "Setup-1", false},       // a character the scrambler cannot take
    };
    for (const Case &c : cases)
        EXPECT_EQ(prelin::Form10::Accepted(c.name, c.password), c.accepted) << qPrintable(c.name + "/" + c.password);
}

TEST_F(SetupLogin, ACyrillicAccountIsComparedInScrambledForm) {
    // The file holds the scrambled bytes as they are, and they read back.
    pf.writeIni("KVX.INI", {{"pozicija1", kvshared::encode(QString::fromUtf8("Петар"))},
                            {"pozicija2", kvshared::encode(QString::fromUtf8("Лозинка-1"))}});
    EXPECT_EQ(kvshared::Decode(kvshared::encode(QString::fromUtf8("Петар"))), QString::fromUtf8("Петар"));
    EXPECT_TRUE(prelin::Form10::Accepted(QString::fromUtf8("Петар"), QString::fromUtf8("Лозинка-1")));
    EXPECT_FALSE(prelin::Form10::Accepted(QString::fromUtf8("петар"), QString::fromUtf8("Лозинка-1")));
    EXPECT_FALSE(prelin::Form10::Accepted(QString::fromUtf8("Петар"), QString::fromUtf8("лозинка-1")));
    EXPECT_FALSE(prelin::Form10::Accepted(QString::fromUtf8("Пе密ар"), QString::fromUtf8("Лозинка-1")));
}

TEST_F(SetupLogin, TabGoesFromTheNameToThePasswordToOK) {
    prelin::Form10 f;
    f.Form_Load();
    EXPECT_EQ(fixture::TabChain(&f, f.Text16), QList<QWidget *>({f.Text16, f.Text1, f.Command1}));
}

TEST_F(SetupLogin, WithoutStoredLoginOrMasterSettingOnlyWhatIsThereCounts) {
    // A KVX.INI in the current folder is not the program's.
    ASSERT_TRUE(QFile::copy(pf.file("KVX.INI"), elsewhere.filePath("KVX.INI")));
    QFile::remove(pf.file("KVX.INI"));
    EXPECT_FALSE(prelin::Form10::Accepted("installer", "Setup-1"));
    EXPECT_TRUE(prelin::Form10::Accepted(kMasterName, kMasterPassword));
    QFile::remove(pf.file("MASTER.INI"));
    EXPECT_FALSE(prelin::Form10::Accepted(kMasterName, kMasterPassword)); // no setting, no master login
}

TEST_F(SetupLogin, ARefusalEndsTheToolWithoutAMessage) {
    platform::ScriptedResponder ui;
    prelin::Form10 login;
    login.Form_Load();
    login.show();
    login.Text16->setText("installer");
    login.Text1->setText("wrong");
    EXPECT_EQ(fixture::EndCode([&] { login.Command1_Click(); }), platform::ExitFatal);
    EXPECT_TRUE(ui.prompts().isEmpty());
}

} // namespace
