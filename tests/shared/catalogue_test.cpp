/*
 * Tests the shared message catalogue against a real main database built in a temporary program
 * folder. Definiraj_Jazik reads the scrambled language and font keys of KVX.INI, Definiraj_Font
 * reads the Poraki_Font row of the current language, and Citaj_Poraka and Snimi_Poraka read and
 * write Poraki in that language; ApplyFont then sets widget fonts from the same state. Each test
 * seeds fields of kvshared::state() before calling these functions. A ScriptedResponder captures
 * the message boxes shown meanwhile, is armed with one thenOk per expected box, and is checked
 * through texts and titles. When the main database refuses, the built-in texts stand in.
 */
#include "common/fixture.h"
#include "platform/dao.h"
#include "platform/forms.h"
#include "shared/builtintexts.h"
#include "shared/catalogue.h"
#include "shared/config.h"
#include "shared/scramble.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>
#include <functional>
#include <optional>

using namespace kvshared;

namespace {

// U+2026; Citaj_Poraka spells it "..." only when it closes the text.
const QChar Ellipsis(0x2026);

// A program folder with the main database and a configuration file that
// holds its password; message 95 reads "Greska" / "Error".
class Catalogue : public ::testing::Test {
protected:
    void SetUp() override {
        // The two checks run before any exec, which opens the file named by
        // state().Pateka_Glavna_Baza with the fixture's password.
        folder_.makeMainDb();
        writeIni({});
        Proveri_INI_Datoteka();
        Proveri_Glavna_Baza();
        // Message 95 gives the titles of the "not found" boxes, so it is pinned to known texts:
        // "Greska" in Makedonski, "Error" in English.
        exec("DELETE FROM Poraki WHERE Sifra = 95");
        exec("INSERT INTO Poraki (Sifra, Makedonski, English) VALUES (95, 'Greska', 'Error')");
        kvshared::state().Tekoven_Jazik = "English";
    }
    void writeIni(std::vector<std::pair<QString, QString>> keys) {
        // The scrambled password always goes first under "option", so writeIni({}) writes a file
        // with only the password.
        keys.insert(keys.begin(), {"option", encode(fixture::MainPassword())});
        folder_.writeIni("KVX.INI", keys);
    }
    void exec(const QString &sql) {
        dao::Database db = dao::OpenDatabase(kvshared::state().Pateka_Glavna_Baza, false, false, ";PWD=" + fixture::MainPassword());
        db.Execute(sql);
        db.Close();
    }
    void addMessage(long code, const QString &mk, const QString &en) {
        // A null QString becomes SQL NULL; any other value is quoted with each ' doubled, so "Ime
        // 'x'" becomes 'Ime ''x'''.
        auto literal = [](QString s) { return s.isNull() ? QString("NULL") : "'" + s.replace("'", "''") + "'"; };
        exec(QString("INSERT INTO Poraki (Sifra, Makedonski, English) VALUES (%1, %2, %3)")
                 .arg(code).arg(literal(mk), literal(en)));
    }
    fixture::ProgramFolder folder_;
};

struct LanguageCase {
    const char *name;
    std::optional<QString> language, font; // plain values, scrambled into the file
    QString expectedLanguage;
    short expectedPismo;
};
void PrintTo(const LanguageCase &c, std::ostream *os) { *os << c.name; }

class DefineLanguage : public Catalogue, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(DefineLanguage, ReadsTheScrambledKeys) {
    const LanguageCase &c = GetParam();
    std::vector<std::pair<QString, QString>> keys;
    if (c.language) keys.push_back({"language", encode(*c.language)});
    if (c.font) keys.push_back({"font", encode(*c.font)});
    writeIni(keys);
    // Both results are cleared first (Pismo to -1), so the expected values can only come from
    // Definiraj_Jazik.
    kvshared::state().Tekoven_Jazik.clear();
    kvshared::state().Pismo = -1;
    platform::ScriptedResponder boxes;
    Definiraj_Jazik();
    EXPECT_EQ(kvshared::state().Tekoven_Jazik, c.expectedLanguage);
    EXPECT_EQ(kvshared::state().Pismo, c.expectedPismo);
}

// Traced cases: with no key, or an empty one, the language is Makedonski; font "2.5" rounds half
// to even, giving 2; "3.5x" reads its leading 3.5, giving 4; "x1" has no leading number, giving 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefineLanguage,
    ::testing::Values(LanguageCase{"NoKeys", std::nullopt, std::nullopt, "Makedonski", 0},
                      LanguageCase{"EmptyLanguage", QString(""), QString("1"), "Makedonski", 1},
                      LanguageCase{"English", QString("English"), QString("0"), "English", 0},
                      LanguageCase{"HalfRoundsToEven", QString("English"), QString("2.5"), "English", 2},
                      LanguageCase{"LeadingNumberOnly", QString("English"), QString("3.5x"), "English", 4},
                      LanguageCase{"NoNumber", QString("English"), QString("x1"), "English", 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Catalogue, FontOfTheLanguageIsRead) {
    exec("INSERT INTO Poraki_Font (Jazik, Font, Kodna_Strana, Golemina, Bold) "
         "VALUES ('Testski', 'Liberation Serif', 204, 12, False)");
    kvshared::state().Tekoven_Jazik = "Testski";
    platform::ScriptedResponder boxes;
    Definiraj_Font();
    EXPECT_TRUE(boxes.prompts().isEmpty()) << boxes.texts().join('|').toStdString();
    EXPECT_EQ(kvshared::state().Font_Ime, "Liberation Serif");
    EXPECT_EQ(kvshared::state().Font_Kodna_Strana, 204);
    EXPECT_EQ(kvshared::state().Font_Golemina, 12);
    EXPECT_FALSE(kvshared::state().Font_Bold);
}

// With no row for the language, one box titled "Greska" is shown and all four font fields take the
// defaults: empty name, code page 0, size 10, bold.
TEST_F(Catalogue, LanguageWithoutFontRowGetsTheDefaultsAfterOneBox) {
    kvshared::state().Font_Ime = "Stari";
    kvshared::state().Font_Kodna_Strana = 204;
    kvshared::state().Font_Golemina = 20;
    kvshared::state().Font_Bold = false;
    kvshared::state().Tekoven_Jazik = "Nepoznat";
    platform::ScriptedResponder boxes;
    boxes.thenOk();
    Definiraj_Font();
    EXPECT_EQ(boxes.texts(), QStringList{"Fontot za Nepoznat ne e najden"});
    EXPECT_EQ(boxes.titles(), QStringList{"Greska"});
    EXPECT_EQ(kvshared::state().Font_Ime, "");
    EXPECT_EQ(kvshared::state().Font_Kodna_Strana, 0);
    EXPECT_EQ(kvshared::state().Font_Golemina, 10);
    EXPECT_TRUE(kvshared::state().Font_Bold);
}

// A NULL name raises one box (error 94) and keeps the empty default, while the code page, size and
// bold of the same row are still read.
TEST_F(Catalogue, UnreadableFontFieldKeepsItsDefaultAndTheOthersAreRead) {
    exec("INSERT INTO Poraki_Font (Jazik, Font, Kodna_Strana, Golemina, Bold) "
         "VALUES ('Testski', NULL, 204, 14, False)");
    kvshared::state().Tekoven_Jazik = "Testski";
    platform::ScriptedResponder boxes;
    boxes.thenOk();
    Definiraj_Font();
    EXPECT_EQ(boxes.texts(),
              QStringList{"Definiraj_Font. Error reading specified string. Error number 94\nInvalid use of Null"});
    EXPECT_EQ(kvshared::state().Font_Ime, "");
    EXPECT_EQ(kvshared::state().Font_Kodna_Strana, 204);
    EXPECT_EQ(kvshared::state().Font_Golemina, 14);
    EXPECT_FALSE(kvshared::state().Font_Bold);
}

TEST_F(Catalogue, MissingFontFieldIsReportedAsARecordNotFound) {
    exec("INSERT INTO Poraki_Font (Jazik, Font, Kodna_Strana, Golemina, Bold) "
         "VALUES ('Testski', 'Liberation Serif', 204, 14, False)");
    // With Golemina dropped, the box reports a record not found. The name before that field and
    // the bold after it are still read, and the size keeps 10.
    exec("ALTER TABLE Poraki_Font DROP COLUMN Golemina");
    kvshared::state().Tekoven_Jazik = "Testski";
    platform::ScriptedResponder boxes;
    boxes.thenOk();
    Definiraj_Font();
    EXPECT_EQ(boxes.texts(), QStringList{"Definiraj_Font. Specified record was not found in the database."});
    EXPECT_EQ(kvshared::state().Font_Ime, "Liberation Serif");
    EXPECT_EQ(kvshared::state().Font_Golemina, 10);
    EXPECT_FALSE(kvshared::state().Font_Bold);
}

struct TextCase {
    const char *name;
    QString language;
    long code;
    QString expected;
};
void PrintTo(const TextCase &c, std::ostream *os) { *os << c.name; }

class ReadMessageText : public Catalogue, public ::testing::WithParamInterface<TextCase> {};

TEST_P(ReadMessageText, ReturnsTheColumnOfTheLanguageWithAClosingEllipsisSpelledOut) {
    addMessage(90001, "Otvori" + QString(Ellipsis), "Open" + QString(Ellipsis));
    addMessage(90002, "Kraj...", "End...");
    addMessage(90003, "A" + QString(Ellipsis) + "B", "C" + QString(Ellipsis) + "D");
    addMessage(90004, "Ime 'x'", "Name 'x'");
    kvshared::state().Tekoven_Jazik = GetParam().language;
    platform::ScriptedResponder boxes;
    EXPECT_EQ(Citaj_Poraka(GetParam().code), GetParam().expected);
    EXPECT_TRUE(boxes.prompts().isEmpty()) << boxes.texts().join('|').toStdString();
}

// Traced cases: a closing ellipsis becomes "...", an inner one stays, and three stops already
// typed are left alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadMessageText,
    ::testing::Values(TextCase{"ClosingEllipsisEn", "English", 90001, "Open..."},
                      TextCase{"ClosingEllipsisMk", "Makedonski", 90001, "Otvori..."},
                      TextCase{"ThreeStopsUnchanged", "English", 90002, "End..."},
                      TextCase{"InnerEllipsisKept", "Makedonski", 90003, "A" + QString(Ellipsis) + "B"},
                      TextCase{"Quotes", "English", 90004, "Name 'x'"},
                      TextCase{"Title", "Makedonski", 95, "Greska"}),
    [](const auto &info) { return std::string(info.param.name); });

// A message whose English is NULL reads as " " and one with no row reads as "". Each shows its own
// box titled with message 95's English text, while the Makedonski column of 90005 reads without a
// box.
TEST_F(Catalogue, MissingOrUndefinedMessagesAreReportedUnderMessage95) {
    addMessage(90005, "Samo makedonski", QString());
    platform::ScriptedResponder boxes;
    boxes.thenOk(2);
    EXPECT_EQ(Citaj_Poraka(90005), " ");
    EXPECT_EQ(Citaj_Poraka(90099), "");
    EXPECT_EQ(boxes.texts(), (QStringList{"Porakata 90005 ne e definirana za ovoj jazik",
                                          "Porakata 90099 ne e najdena"}));
    EXPECT_EQ(boxes.titles(), (QStringList{"Error", "Error"}));
    boxes.clear();
    kvshared::state().Tekoven_Jazik = "Makedonski";
    EXPECT_EQ(Citaj_Poraka(90005), "Samo makedonski");
    EXPECT_TRUE(boxes.prompts().isEmpty());
}

struct TitleCase {
    const char *name;
    QString change95;
    QString first;
    QString title;
};
void PrintTo(const TitleCase &c, std::ostream *os) { *os << c.name; }

class MissingTitle : public Catalogue, public ::testing::WithParamInterface<TitleCase> {};

// When message 95 itself fails, its box carries the program title. The next box's title is what
// that failed read returned: "" for a missing row, " " for a NULL text.
TEST_P(MissingTitle, BoxAbout95HasTheProgramTitleAndTheNextItsFailedText) {
    exec(GetParam().change95);
    platform::ScriptedResponder boxes;
    boxes.thenOk(2);
    EXPECT_EQ(Citaj_Poraka(90099), "");
    EXPECT_EQ(boxes.texts(), (QStringList{GetParam().first, "Porakata 90099 ne e najdena"}));
    EXPECT_EQ(boxes.titles(), (QStringList{platform::AppTitle(), GetParam().title}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MissingTitle,
    ::testing::Values(TitleCase{"Missing", "DELETE FROM Poraki WHERE Sifra = 95", "Porakata 95 ne e najdena", ""},
                      TitleCase{"Null", "UPDATE Poraki SET English = NULL WHERE Sifra = 95",
                                "Porakata 95 ne e definirana za ovoj jazik", " "}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Catalogue, LanguageThatIsNoTextColumnIsAMissingItem) {
    addMessage(90001, "Da", "Yes");
    // Any language that is not an exact text column, including "Sifra", an SQL fragment and a
    // lowercase "english", gives error 3265 with the program title. Snimi_Poraka throws
    // errItemNotFound in these cases and writes nothing.
    for (const QString &language : {QString("Nepoznat"), QString("Sifra"), QString("English FROM Poraki --"),
                                    QString("english")}) {
        kvshared::state().Tekoven_Jazik = language;
        platform::ScriptedResponder boxes;
        boxes.thenOk();
        EXPECT_EQ(Citaj_Poraka(90001), "") << language.toStdString();
        EXPECT_EQ(boxes.texts(), QStringList{"Citaj_Poraka. Error number 3265. Item not found in this collection."});
        EXPECT_EQ(boxes.titles(), QStringList{platform::AppTitle()});
        try {
            Snimi_Poraka(90001, "Ne");
            ADD_FAILURE() << "stored under " << language.toStdString();
        } catch (const dao::Error &e) {
            EXPECT_EQ(e.Number, dao::errItemNotFound);
        }
    }
    kvshared::state().Tekoven_Jazik = "English";
    EXPECT_EQ(Citaj_Poraka(90001), "Yes");
}

// The built-in texts are the delivered catalogue: every message of a main
// database made from data/ reads the same from them, in both languages.
TEST_F(Catalogue, TheBuiltInTextsAreTheDeliveredCatalogue) {
    // A second database is built from data/, so every delivered row can be compared with
    // BuiltInText in both languages.
    const QString delivered = folder_.makeMainDb("DELIVERED.MDB");
    dao::Database db = dao::OpenDatabase(delivered, false, true, ";PWD=" + fixture::MainPassword());
    dao::Recordset rs = db.OpenRecordset("SELECT Sifra, Makedonski, English FROM Poraki", dao::dbOpenSnapshot);
    int messages = 0;
    for (; !rs.Eof(); rs.MoveNext(), ++messages) {
        const long sifra = rs.Fields(0).Value().toLongLong();
        for (const char *language : {"Makedonski", "English"})
            EXPECT_EQ(BuiltInText(sifra, language), rs.Fields(language).Value().toString()) << sifra << " " << language;
    }
    // More than 300 rows guards against an empty table passing the loop; an unknown code or
    // language gives "".
    EXPECT_GT(messages, 300);
    EXPECT_EQ(BuiltInText(90099, "English"), "");
    EXPECT_EQ(BuiltInText(122, "Nepoznat"), "");
}

// A main database that refuses (another password, the file gone, a file
// that is no database) is told once, by the first reading, in its form: the
// catalogue's or the font's. Every text read meanwhile is the built-in one,
// in the current language (an ellipsis as "..."), and the font keeps its
// defaults. Once the file reads again, its own texts come back; a new
// refusal is told again.
TEST_F(Catalogue, ARefusedMainDatabaseIsToldOnceAndTheBuiltInTextsStandIn) {
    const QString file = kvshared::state().Pateka_Glavna_Baza;
    const QString kept = folder_.file("KEPT.MDB");
    // Message 122 gets texts of its own, which must come back once the file reads again after each
    // mending.
    exec("UPDATE Poraki SET English = 'Outgoing calls', Makedonski = 'Odlezni' WHERE Sifra = 122");
    // Connections are released before KEPT.MDB is copied; restore copies it back over the file
    // after each cause.
    dao::ReleaseConnections();
    ASSERT_TRUE(QFile::copy(file, kept));
    struct Cause {
        const char *name;
        std::function<void()> refuse, mend;
        QString error; // how the box begins after the procedure's name
    };
    const auto restore = [&] {
        dao::ReleaseConnections();
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(kept, file));
    };
    const Cause causes[] = {
        {"another password", [&] { folder_.writeIni("KVX.INI", {{"option", encode("pogresna")}}); }, [&] { writeIni({}); },
         "Error number 3031"},
        {"gone", [&] { dao::ReleaseConnections(); ASSERT_TRUE(QFile::remove(file)); }, restore, "Error number 3024"},
        {"no database", [&] { restore(); folder_.writeFile("RIRA_ZO.MDB", "[Kolvex]\r\nnot a database\r\n"); }, restore,
         "Error number 3343"},
    };
    // Three causes by two languages by two reading orders give twelve rounds, each one refusing
    // and then mending.
    for (const Cause &c : causes) {
        for (const char *language : {"English", "Makedonski"}) {
            for (const bool fontFirst : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + ", " + language + (fontFirst ? ", the font first" : ""));
                kvshared::state().Tekoven_Jazik = language;
                // Read as it stands, then refused: one box.
                EXPECT_EQ(Citaj_Poraka(122), QLatin1String(language) == QLatin1String("English") ? "Outgoing calls" : "Odlezni");
                c.refuse();
                {
                    platform::ScriptedResponder boxes;
                    boxes.thenOk();
                    if (fontFirst) Definiraj_Font();
                    EXPECT_EQ(Citaj_Poraka(122), BuiltInText(122, language));
                    EXPECT_EQ(Citaj_Poraka(11), BuiltInText(11, language).replace(Ellipsis, "..."));
                    EXPECT_TRUE(Citaj_Poraka(11).endsWith("..."));
                    Definiraj_Font();
                    // Reading codes 1 to 599 must add no further box: the refusal is told once.
                    for (long code = 1; code < 600; ++code) Citaj_Poraka(code);
                    ASSERT_EQ(boxes.texts().size(), 1);
                    // The box takes the form of whichever function met the refusal first:
                    // Definiraj_Font's string error with the number on its first line, or
                    // Citaj_Poraka's number and text.
                    EXPECT_TRUE(boxes.texts()[0].startsWith(fontFirst ? "Definiraj_Font. Error reading specified string. " + c.error + "\n"
                                                                      : "Citaj_Poraka. " + c.error + ". "))
                        << boxes.texts()[0].toStdString();
                    EXPECT_EQ(boxes.titles(), QStringList{platform::AppTitle()});
                    EXPECT_EQ(kvshared::state().Font_Ime, "");
                    EXPECT_EQ(kvshared::state().Font_Golemina, 10);
                }
                // Mended: the file's own texts, no box.
                c.mend();
                {
                    // The responder is armed with no answers; the mended file must read without
                    // any box.
                    platform::ScriptedResponder none;
                    EXPECT_EQ(Citaj_Poraka(122), QLatin1String(language) == QLatin1String("English") ? "Outgoing calls" : "Odlezni");
                }
            }
        }
    }
}

TEST_F(Catalogue, SaveMessageStoresThe255FirstCharactersInTheCurrentLanguage) {
    addMessage(90010, "Zaglavie", "Header");
    QString text;
    // 300 letters cycling a to z; only the first 255 are stored.
    for (int i = 0; i < 300; ++i) text += QChar(u'a' + i % 26);
    platform::ScriptedResponder boxes;
    boxes.thenOk();
    Snimi_Poraka(90010, text);
    EXPECT_EQ(Citaj_Poraka(90010), text.left(255));
    // Saving under a code with no row shows "not found" and creates no row, so 90011 is still
    // missing in Makedonski, and the Makedonski text of 90010 is untouched.
    Snimi_Poraka(90011, "nov");
    EXPECT_EQ(boxes.texts(), QStringList{"Porakata 90011 ne e najdena"});
    EXPECT_EQ(boxes.titles(), QStringList{"Error"});
    boxes.clear();
    boxes.thenOk();
    kvshared::state().Tekoven_Jazik = "Makedonski";
    EXPECT_EQ(Citaj_Poraka(90010), "Zaglavie");
    EXPECT_EQ(Citaj_Poraka(90011), "");
    EXPECT_EQ(boxes.texts(), QStringList{"Porakata 90011 ne e najdena"});
}

TEST(ApplyFontCases, EveryWidgetInsideGetsTheLanguageFont) {
    kvshared::state().Font_Ime = "Liberation Serif";
    kvshared::state().Font_Golemina = 14;
    kvshared::state().Font_Bold = true;
    QWidget window;
    auto *label = new QLabel("x", &window);
    auto *inner = new QWidget(&window);
    auto *edit = new QLineEdit(inner);
    edit->setFont(QFont("DejaVu Sans", 8)); // a font of its own is replaced too
    // The font reaches the window and every widget inside it, replacing the edit's own font.
    ApplyFont(&window);
    for (QWidget *w : {&window, static_cast<QWidget *>(label), inner, static_cast<QWidget *>(edit)}) {
        EXPECT_EQ(w->font().family(), "Liberation Serif");
        EXPECT_EQ(w->font().pointSize(), 14);
        EXPECT_TRUE(w->font().bold());
    }
    kvshared::state().Font_Ime.clear();
    kvshared::state().Font_Bold = false;
    ApplyFont(&window);
    // An empty name leaves the family as it was, while bold is still applied.
    EXPECT_EQ(edit->font().family(), "Liberation Serif"); // no name keeps the family
    EXPECT_FALSE(edit->font().bold());
    // This test has no fixture, so size and bold are set back to 10 and bold, the defaults
    // Definiraj_Font gives.
    kvshared::state().Font_Golemina = 10;
    kvshared::state().Font_Bold = true;
}

} // namespace
