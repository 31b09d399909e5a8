// The first start of the desktop application, before a call database is
// configured: the chooser comes first, and a file that is not a call
// database gets its message and the chooser again.
#include "desktop/calls/commondialogopen.h"
#include "desktop/mainwindow/form10.h"
#include "shell_fixture.h"

#include <gtest/gtest.h>

using kolvex::Form10;
using shell_fixture::Shell;

namespace {

class FirstStart : public Shell {
protected:
    QString m510, m180, m181, m95;
    void SetUp() override {
        Shell::SetUp();
        writeIni("");
        kolvex::InstallCallDatabaseChooser();
        // The start-up's language: KVX.INI names none.
        kvshared::state().Tekoven_Jazik = "Makedonski";
        m510 = msg(510), m180 = msg(180), m181 = msg(181), m95 = msg(95);
    }
    // The chooser's message for the main database: its password is not
    // the call database's.
    QString refusedMainDatabase() const {
        return "CommonDialogForm_Load. Error number " + QString::number(dao::errNotValidPassword) + "\n" + m180;
    }
};

TEST_F(FirstStart, TheMainDatabaseIsRefusedAndTheCallDatabaseChosenNextStartsTheProgram) {
    platform::ScriptedResponder ui;
    ui.thenOk().thenText(pf.file("RIRA_ZO.MDB")).thenOk().thenText(CallDatabase::calls);
    Form10 f;
    EXPECT_EQ(fixture::EndCode([&] { f.Form_Load(); }), -1);
    ASSERT_EQ(ui.prompts().size(), 4) << ui.texts().join(" | ").toStdString();
    EXPECT_EQ(ui.texts()[0], m510);
    EXPECT_EQ(ui.prompts()[1].kind, platform::Prompt::OpenFile);
    EXPECT_EQ(ui.texts()[2], refusedMainDatabase());
    EXPECT_EQ(ui.titles()[2], m95);
    EXPECT_EQ(ui.prompts()[3].kind, platform::Prompt::OpenFile);
    EXPECT_EQ(baza(), CallDatabase::calls);
    // The start goes on with the chosen database: its link, the login
    // window, and after the master login the splash.
    EXPECT_TRUE(linkPresent());
    ASSERT_TRUE(f.isVisible());
    f.Text16->setText("galin");
    f.Text1->setText("Rosvita");
    f.Command1_Click();
    ASSERT_TRUE(kolvex::state().Splash);
    EXPECT_TRUE(kolvex::state().Splash->isVisible());
}

TEST_F(FirstStart, CancelAfterARefusedFileEndsTheProgram) {
    platform::ScriptedResponder ui;
    ui.thenOk().thenText(pf.file("RIRA_ZO.MDB")).thenOk().thenCancel().thenOk();
    Form10 f;
    EXPECT_EQ(fixture::EndCode([&] { f.Form_Load(); }), platform::ExitFatal);
    ASSERT_EQ(ui.prompts().size(), 5) << ui.texts().join(" | ").toStdString();
    EXPECT_EQ(ui.texts()[2], refusedMainDatabase());
    EXPECT_EQ(ui.prompts()[3].kind, platform::Prompt::OpenFile);
    EXPECT_EQ(ui.texts()[4], m180 + "\r" + m181);
    EXPECT_EQ(ui.titles()[4], m95);
    EXPECT_EQ(baza(), "");
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(kolvex::state().Splash);
}

} // namespace
