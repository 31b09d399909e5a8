// The capture service's own configuration reader, database opener,
// catalogue and font, and the debug log's gate and entry formats.
#include "capture/config.h"
#include "platform/codepage.h"
#include "capture/debuglog.h"
#include "capture/globals.h"
#include "common/fixture.h"
#include "platform/format.h"
#include "platform/forms.h"
#include "shared/scramble.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace sentrel;

namespace {

// Each test runs inside its own program folder with the debug log off (an empty Debug_Mod writes
// nothing), Broj_Popravki at zero and English as the language, so no test sees state another one
// left in these globals.
class CaptureConfig : public ::testing::Test {
protected:
    fixture::ProgramFolder pf;
    QString oldCwd;
    void SetUp() override {
        oldCwd = QDir::currentPath();
        QDir::setCurrent(pf.path());
        Debug_Mod.clear();
        Broj_Popravki = 0;
        Tekoven_Jazik = "English";
    }
    void TearDown() override { QDir::setCurrent(oldCwd); }
    // The order matters: the call database and a KVL.INI holding its encoded password must exist
    // before Definiraj_INI_Pateka fixes the file's path and Update_Lokacija_na_Razgovori reads
    // from it where the database lies. Tests that open the database or its catalogue call this
    // first.
    void ready() {
        pf.makeCallsDb();
        pf.writeIni("KVL.INI", {{"option1", kvshared::encode(fixture::CallsPassword())}});
        Definiraj_INI_Pateka();
        Update_Lokacija_na_Razgovori();
    }
    QString log() { return QString::fromUtf8(pf.readFile("LOG.TXT")); }
};

TEST_F(CaptureConfig, PathsComeFromTheProgramFolder) {
    pf.writeIni("KVL.INI", {{"PBX", "SMDR Fixed"}, {"baza", ""}});
    Definiraj_INI_Pateka();
    EXPECT_EQ(Pateka_INI, pf.file("KVL.INI"));
    EXPECT_EQ(Citaj_INI("PBX", Pateka_INI), "SMDR Fixed");
    Update_Lokacija_na_Razgovori();
    EXPECT_EQ(Pateka_Baza_na_Razgovori, pf.file("log.mdb")); // empty baza: log.mdb of the folder
    pf.writeIni("KVL.INI", {{"baza", "/somewhere/else.mdb"}});
    Update_Lokacija_na_Razgovori();
    EXPECT_EQ(Pateka_Baza_na_Razgovori, "/somewhere/else.mdb"); // not tested here
    // A folder named in Cyrillic: the file holds it in Windows-1251.
    const QString cyrillic = QStringLiteral("/податоци/разговори.mdb");
    // Written as raw bytes rather than through writeIni, so the file really holds the Windows-1251
    // form and the reader must turn it back into the same Cyrillic path.
    pf.writeFile("KVL.INI", "[Konfiguracija]\r\nbaza=" + platform::AnsiBytes(cyrillic) + "\r\n");
    Update_Lokacija_na_Razgovori();
    EXPECT_EQ(Pateka_Baza_na_Razgovori, cyrillic);
}

// Without KVL.INI, Citaj_INI shows exactly one critical prompt naming the path it expected and
// then throws ProgramEnded; thenOk answers that prompt so the test does not wait.
TEST_F(CaptureConfig, AMissingConfigurationFileEndsTheService) {
    platform::ScriptedResponder ui;
    ui.thenOk();
    Definiraj_INI_Pateka();
    EXPECT_THROW(Citaj_INI("PBX", Pateka_INI), platform::ProgramEnded);
    ASSERT_EQ(ui.prompts().size(), 1);
    EXPECT_EQ(ui.texts()[0], "Citaj_INI. INI file does not exist: " + pf.file("KVL.INI") + "\n\nPlease run prelin");
    EXPECT_EQ(ui.titles()[0], "Critical error");
}

TEST_F(CaptureConfig, CatalogueAndFontOfTheCallDatabase) {
    ready();
    platform::ScriptedResponder ui;
    EXPECT_FALSE(Citaj_Poraka(110).isEmpty());
    Tekoven_Jazik = "Makedonski";
    const QString mk = Citaj_Poraka(110);
    // mk was taken while Makedonski was set; the comma expression switches back to English before
    // the second call, so the two texts must differ.
    EXPECT_NE(mk, (Tekoven_Jazik = "English", Citaj_Poraka(110)));
    EXPECT_TRUE(ui.prompts().isEmpty());

    Debug_Mod = "1";
    // Two answers, for the two failing lookups below: an unknown message number and a language
    // with no column. With Debug_Mod at "1" each is also logged.
    ui.thenOk(2);
    EXPECT_EQ(Citaj_Poraka(99999), "");
    EXPECT_EQ(ui.texts().last(), "Porakata 99999 ne e najdena");
    EXPECT_EQ(ui.titles().last(), "Greska");
    // A language that is no column of the catalogue.
    Tekoven_Jazik = "Klingon";
    EXPECT_EQ(Citaj_Poraka(110), "");
    EXPECT_EQ(ui.texts().last(), "Citaj_Poraka. Specified message was not found in the database.");
    EXPECT_TRUE(log().contains(". Citaj_Poraka, Poraka: 110 Linija: 5.. Error number 3265, ")) << qPrintable(log());

    Tekoven_Jazik = "English";
    ui.clear();
    Definiraj_Font();
    EXPECT_TRUE(ui.prompts().isEmpty());
    EXPECT_FALSE(Font_Ime.isEmpty());
    Tekoven_Jazik = "Klingon";
    ui.thenOk();
    // An unknown language still leaves a usable font: after the prompt, size 10 and bold are set.
    Definiraj_Font();
    EXPECT_EQ(ui.texts().last(), "Fontot za Klingon ne e najden");
    EXPECT_EQ(Font_Golemina, 10);
    EXPECT_TRUE(Font_Bold);
}

TEST_F(CaptureConfig, AFailedOpeningIsLoggedAndReported) {
    ready();
    Debug_Mod = "1";
    pf.writeIni("KVL.INI", {{"option1", kvshared::encode("wrong")}});
    platform::ScriptedResponder ui;
    ui.thenOk();
    // A wrong password yields an invalid database; error 3031 is both shown once and written to
    // the log.
    EXPECT_FALSE(Otvori_Baza_na_Razgovori().isValid());
    ASSERT_EQ(ui.prompts().size(), 1);
    EXPECT_EQ(ui.texts()[0], "Otvori_Baza_na_Razgovori. Error number 3031. Not a valid password.");
    EXPECT_TRUE(log().contains(". Otvori_Baza_na_Razgovori. Error number 3031, Not a valid password.\r\n"));
}

TEST_F(CaptureConfig, DebugLogGateAndEntries) {
    // Only the exact text "1" opens the log: "0", empty, " 1" with a leading blank and "01" all
    // leave LOG.TXT unwritten, for the start entry and errors alike.
    for (const char *value : {"0", "", " 1", "01"}) {
        Debug_Mod = value;
        WriteStartEntry();
        Zapisi_Greska("Proc", 5, "x");
        EXPECT_FALSE(QFile::exists(pf.file("LOG.TXT"))) << value;
    }
    Debug_Mod = "1";
    WriteStartEntry();
    // Entries are appended, not overwritten, so two starts leave two banners.
    WriteStartEntry();
    Zapisi_Greska("Citaj_Poraka, Poraka: 7 Linija: 4.", 3265, "Item not found in this collection.");
    Zapisi_Info("Comm1_OnComm", "Change in the CD Line");
    const QString text = log();
    const QString stars(57, '*');
    const QString today = platform::FormatShortDate(QDate::currentDate());
    EXPECT_EQ(text.count("\r\n" + stars + "\r\nOrvel Sentrel was started on " + today + ", "), 2);
    // An error entry starts after a blank line, then the short date and a 12-hour time with AM or
    // PM. The caller's own closing dot is followed by one more before the number and the
    // description.
    EXPECT_TRUE(text.contains(QRegularExpression(
        "\r\n\r\n\\* ERROR \\*  " + QRegularExpression::escape(today) +
        " \\d{1,2}:\\d\\d:\\d\\d [AP]M\\. Citaj_Poraka, Poraka: 7 Linija: 4\\.\\. Error number 3265, Item not found in this "
        "collection\\.\r\n")))
        << qPrintable(text);
    // The $ anchor checks that the info entry is the last thing in the log.
    EXPECT_TRUE(text.contains(QRegularExpression("\r\n\r\n\\* INFO \\*  .+\\. Comm1_OnComm\\. Change in the CD Line\r\n$")));
}

} // namespace
