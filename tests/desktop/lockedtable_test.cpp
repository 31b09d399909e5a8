// The question about a table another program holds: the table and the user
// cut from the engine's description, and the box.
#include "common/calls_fixture.h"
#include "desktop/shell/lockedtable.h"
#include "platform/dao.h"

#include <gtest/gtest.h>

namespace {

using calls_fixture::CallDatabase;

TEST(LockedTable, CutsTableAndUserFromTheDescription) {
    struct Case { QString description, table, user; } cases[] = {
        {"Couldn't lock table 'Programski_Korisnici'; currently in use by user 'Admin' on machine 'PC1'.",
         "Programski_Korisnici'", "'Admin' on machine 'PC1'."},
        {"Table 'Razgovori' is exclusively locked by user 'Admin' on machine 'host'.", "'Razgovori", "'Admin' on machine 'host'."},
        {"locked", "", "ed"}, // no "user": the last L - 4 characters, as the rule cuts them
        {"", "", ""},
    };
    for (const Case &c : cases) {
        const kolvex::LockedTable t = kolvex::CutLockDescription(c.description);
        EXPECT_EQ(t.table, c.table) << c.description.toStdString();
        EXPECT_EQ(t.user, c.user) << c.description.toStdString();
    }
}

TEST_F(CallDatabase, LockedTableQuestionNamesTableAndUser) {
    const QString text = msg(544) + " (" + msg(541) + " 'Razgovori " + msg(542) + " 'Admin' on machine 'host'.)\n\n" + msg(543);
    const QString title = msg(540);
    platform::ScriptedResponder ui;
    ui.thenButton(platform::vbCancel);
    const int answer = kolvex::AskLockedTable(
        dao::Error(dao::errTableLocked, "Table 'Razgovori' is exclusively locked by user 'Admin' on machine 'host'."));
    EXPECT_EQ(answer, platform::vbCancel);
    ASSERT_EQ(ui.prompts().size(), 1);
    EXPECT_EQ(ui.texts()[0], text);
    EXPECT_EQ(ui.titles()[0], title);
    EXPECT_EQ(ui.prompts()[0].buttons, platform::vbOKCancel);
}

} // namespace
