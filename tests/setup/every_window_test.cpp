// Every window of the setup tool on the screen the test runs on, with the
// call types in both languages: no text cut, no control over another, none
// out of reach. SUITE_SHOTS, set to a folder, asks for the pictures.
#include "common/every_window.h"
#include "settings_fixture.h"
#include "setup/form10.h"

namespace {

class EveryWindow : public settings_fixture::SettingsWindow {};

TEST_F(EveryWindow, OfTheSetupTool) {
    EVERY_WINDOW_NEEDS_SCREEN();
    every_window::Looker look("prelin", "SUITE_SHOTS");
    for (const QString language : every_window::kLanguages) {
        writeScrambled("KVL.INI", {{"option1", fixture::CallsPassword()}, {"language", language}});
        writeScrambled("KVX.INI", {{"language", language}});
        look.setLanguage(language);
        prelin::Form10 login;
        login.Form_Load();
        login.show();
        look.look(&login, "Form10");
        prelin::Form1 &w = load();
        w.show();
        look.look(&w, "Form1");
    }
    EXPECT_GT(look.looked, 0);
}

} // namespace
