// The call-type logging switch: the list of the chosen exchange, a confirmed
// change stored in Log, a refused or failed change undone in the list, names
// with apostrophes, and a call type switched off here being dropped by the
// capture service.
#include "settings_fixture.h"

#include "capture/config.h"
#include "capture/globals.h"
#include "capture/profile.h"
#include "capture/queue.h"
#include "capture/record.h"

#include <QDir>
#include <functional>

using settings_fixture::SettingsWindow;

namespace {

class CallTypes : public SettingsWindow {
protected:
    void SetUp() override {
        SettingsWindow::SetUp();
        writeScrambled("KVL.INI", {{"PBX", "SMDR Fixed"}, {"option1", fixture::CallsPassword()}});
    }
    // The user changes the tick of the item named name.
    void toggle(const QString &name) {
        const auto found = f->TypeOfCallList->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        QListWidgetItem *it = found[0];
        f->TypeOfCallList->setCurrentItem(it);
        it->setCheckState(it->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
};

TEST_F(CallTypes, AConfirmedChangeIsStoredAndShownByTheNextFilling) {
    load();
    EXPECT_EQ(items(), QStringList({"Outgoing:1", "Incoming:1", "Internal:0"}));
    ui.thenButton(platform::vbOK).thenButton(platform::vbOK);
    toggle("Outgoing");
    toggle("Internal");
    ASSERT_EQ(ui.prompts().size(), 2);
    EXPECT_EQ(ui.texts()[0], "Do you want to change the logging status of <Outgoing>?");
    EXPECT_EQ(ui.titles()[0], "Warning");
    EXPECT_EQ(ui.prompts()[0].buttons, platform::vbOKCancel);
    EXPECT_FALSE(logOf(1, "Outgoing"));
    EXPECT_TRUE(logOf(1, "Internal"));
    EXPECT_TRUE(logOf(2, "Outgoing")); // the other exchange's row of that name
    f->Combo1_Click();
    EXPECT_EQ(items(), QStringList({"Outgoing:0", "Incoming:1", "Internal:1"}));
    EXPECT_EQ(ui.prompts().size(), 2);
}

TEST_F(CallTypes, CancelRestoresTheTickWithoutAskingAgain) {
    load();
    ui.thenButton(platform::vbCancel);
    toggle("Incoming");
    EXPECT_EQ(ui.prompts().size(), 1);
    EXPECT_EQ(items(), QStringList({"Outgoing:1", "Incoming:1", "Internal:0"}));
    EXPECT_TRUE(logOf(1, "Incoming"));
}

TEST_F(CallTypes, AChangeThatFindsNoRowSaysErrorAndGetsItsTickBack) {
    const struct {
        const char *what;
        std::function<void(CallTypes &)> arrange;
        QString report;
    } cases[] = {
        // Names filled in English, looked up in another language's column.
        {"no row of that name", [](CallTypes &t) { t.choose(t.f->Combo2, "Makedonski"); }, "Error"},
        // A language of Poraki that Tip_na_Razgovor has no column for.
        {"no such column", [](CallTypes &t) { t.choose(t.f->Combo2, "Deutsch"); }, "Error"},
        {"no such exchange", [](CallTypes &t) { t.execute("UPDATE Telefonski_centrali SET Tip = 'Other' WHERE Sifra = 1"); },
         "Error"},
        // A database error: reported, and the tool goes on.
        {"database cannot be opened", [](CallTypes &t) { t.writePrelin("wrong"); }, "3031. "},
    };
    execute("ALTER TABLE Poraki ADD COLUMN Deutsch TEXT(255)");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        load();
        c.arrange(*this);
        ui.clear();
        ui.thenButton(platform::vbOK).thenOk();
        toggle("Outgoing");
        ASSERT_EQ(ui.prompts().size(), 2) << ui.texts().join(" | ").toStdString();
        EXPECT_TRUE(ui.texts()[1].startsWith(c.report)) << ui.texts()[1].toStdString();
        EXPECT_EQ(ui.titles()[1], platform::AppTitle());
        EXPECT_EQ(f->TypeOfCallList->item(0)->checkState(), Qt::Checked);
        writePrelin(fixture::CallsPassword());
        EXPECT_TRUE(logOf(1, "Outgoing"));
        execute("UPDATE Telefonski_centrali SET Tip = 'SMDR Fixed' WHERE Sifra = 1");
    }
}

TEST_F(CallTypes, TheLanguageChosenBeforeFillingNamesAndFindsTheRows) {
    writeScrambled("KVL.INI", {{"PBX", "SMDR Fixed"}, {"language", "Makedonski"}});
    load();
    EXPECT_EQ(items(), QStringList({"Излезен:1", "Дојдовен:1", "Внатрешен:0"}));
    ui.thenButton(platform::vbOK);
    toggle("Дојдовен");
    EXPECT_EQ(ui.prompts().size(), 1);
    EXPECT_FALSE(logOf(1, "Incoming"));
}

TEST_F(CallTypes, NamesWithApostrophesAreFoundLikeAnyOther) {
    execute("UPDATE Telefonski_centrali SET Tip = 'O''Brien PBX' WHERE Sifra = 1");
    execute("UPDATE Tip_na_Razgovor SET English = 'Int''l' WHERE Centrala = 1 AND Kod = 'N'");
    writeScrambled("KVL.INI", {{"PBX", "O'Brien PBX"}});
    load();
    EXPECT_EQ(items(), QStringList({"Outgoing:1", "Incoming:1", "Int'l:0"}));
    ui.thenButton(platform::vbOK);
    toggle("Int'l");
    EXPECT_EQ(ui.prompts().size(), 1) << ui.texts().join(" | ").toStdString();
    EXPECT_TRUE(logOf(1, "Int'l"));
}

TEST_F(CallTypes, ANullNameEndsTheToolWhileFilling) {
    execute("UPDATE Tip_na_Razgovor SET English = NULL WHERE Centrala = 1 AND Kod = 'N'");
    ui.thenOk();
    EXPECT_EQ(fixture::EndCode([&] { load(); }), platform::ExitFatal);
    ASSERT_EQ(ui.prompts().size(), 1);
    EXPECT_EQ(ui.texts()[0], "94. Invalid use of Null");
    EXPECT_FALSE(f->FillingList);
}

TEST_F(CallTypes, ACallTypeSwitchedOffHereIsDroppedByTheCaptureService) {
    load();
    ui.thenButton(platform::vbOK);
    toggle("Outgoing");
    f.reset();

    // The capture service starts on the same folder.
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(pf.path()); // its debug log goes there
    sentrel::state().reset();
    sentrel::Definiraj_INI_Pateka();
    sentrel::Update_Lokacija_na_Razgovori();
    sentrel::Tekoven_Jazik = "English";
    sentrel::Tip_Centrala = "SMDR Fixed";
    sentrel::Centrala("SMDR Fixed");
    ASSERT_FALSE(sentrel::Centrala_ne_Postoi);
    // The sample lines of the delivered profile: an outgoing and an incoming call.
    sentrel::Vnesi_nov_Zapis("12/03/26 09:15:42  201 03 071234567            00:03:27 O 0'05 4711      \r\n");
    sentrel::Vnesi_nov_Zapis("12/03/26 09:21:05  205 01 023117788            00:00:48 I 0'14           \r\n");
    QDir::setCurrent(oldCwd);

    dao::Database db = calls();
    dao::Recordset rs = db.OpenRecordset("SELECT Tip, Izvor FROM Razgovori", dao::dbOpenSnapshot);
    QStringList stored;
    for (; !rs.Eof(); rs.MoveNext()) stored << rs.Value("Tip").toString() + " " + rs.Value("Izvor").toString();
    db.Close();
    EXPECT_EQ(stored, QStringList{"Incoming 205"});
}

} // namespace
