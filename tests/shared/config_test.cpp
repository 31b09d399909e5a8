/*
 * Checks the INI helpers against a scratch program folder: Citaj_INI returns what follows the
 * first line that starts with the exact key and '=', Snimi rewrites the whole file with that key's
 * line replaced or appended, and the two startup checks look for their files only in the program
 * folder. Each test builds a fixture::ProgramFolder and a platform::ScriptedResponder, so message
 * boxes are recorded rather than shown, and answers such as thenOk must be queued before the call
 * that raises the box. Plain values pass through Windows-1251, while KeyForm::Scrambled values are
 * written and read as raw bytes, one character per byte.
 */
#include "common/fixture.h"
#include "platform/codepage.h"
#include "platform/forms.h"
#include "shared/config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

using namespace kvshared;

namespace {

// One read scenario: the raw file bytes, the key looked up, the exact string Citaj_INI must
// return, and whether the value is decoded as text or kept as bytes; name labels the generated
// test.
struct ReadCase {
    const char *name;
    QByteArray file;
    QString key;
    QString expected;
    KeyForm form = KeyForm::Plain;
};
// gtest uses this overload to print a failing parameter, so a failure shows the case name instead
// of a byte dump.
void PrintTo(const ReadCase &c, std::ostream *os) { *os << c.name; }

class ReadIni : public ::testing::TestWithParam<ReadCase> {};

// A successful read must not raise any box, so no answers are queued and the prompt list must stay
// empty.
TEST_P(ReadIni, FindsTheValueOfTheFirstExactKeyAtALineStart) {
    fixture::ProgramFolder folder;
    platform::ScriptedResponder boxes;
    const QString path = folder.writeFile("KVX.INI", GetParam().file);
    EXPECT_EQ(Citaj_INI(GetParam().key, path, GetParam().form), GetParam().expected);
    EXPECT_TRUE(boxes.prompts().isEmpty());
}

// With option1=abc, key option misses because the character after the key must be '=', while
// option1 gives abc. A value ends only at a CR or the end of the file, so in LfLinesRunToNextCr
// View gives 1\nPrint=2. An LF alone still starts a line for the key, as KeyAfterLfOnlyLine shows.
// A key that does not begin its line, as in xView=1 or Print=View=2, gives an empty result.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadIni,
    ::testing::Values(
        ReadCase{"KeyFollowedByEqualsOnly", "option1=abc", "option", ""},
        ReadCase{"LongerKeyOnFirstLine", "option1=abc", "option1", "abc"},
        ReadCase{"CaseOfKeyMatters", "[Konfiguracija]\r\nOption=x\r\n", "option", ""},
        ReadCase{"SpacesKept", "[Konfiguracija]\r\nView=5  \r\nPrint=3\r\n", "View", "5  "},
        ReadCase{"LfLinesRunToNextCr", "[Konfiguracija]\nView=1\nPrint=2\r\nbaza=x\r\n", "View",
                 "1\nPrint=2"},
        ReadCase{"KeyAfterLfOnlyLine", "[Konfiguracija]\nView=1\r\n", "View", "1"},
        ReadCase{"FirstOccurrenceWins", "[Konfiguracija]\r\nView=1\r\nView=2\r\n", "View", "1"},
        ReadCase{"ValueToEndOfFile", "[Konfiguracija]\r\nbaza=/data/log.mdb", "baza", "/data/log.mdb"},
        ReadCase{"KeyInsideALineIgnored", "[Konfiguracija]\r\nxView=1\r\nPrint=View=2\r\n", "View", ""},
        ReadCase{"EmptyValue", "[Konfiguracija]\r\nbaza=\r\nView=4\r\n", "baza", ""},
        ReadCase{"EmptyFile", "", "View", ""},
        // Plain text is Windows-1251; a scrambled value is the bytes as they are.
        ReadCase{"PlainBytesAreWindows1251", "[Konfiguracija]\r\nbaza=\xe9\x80\xff\x98\r\n", "baza",
                 QString::fromUtf8("йЂя\uFFFD")},
        ReadCase{"ScrambledBytesStayBytes", "[Konfiguracija]\r\noption=\xe9\x80\xff\x98\r\n", "option",
                 QString(QChar(0xe9)) + QChar(0x80) + QChar(0xff) + QChar(0x98), KeyForm::Scrambled}),
    [](const auto &info) { return std::string(info.param.name); });

// A missing file and a missing folder each end the program after exactly one box. A fresh
// responder is made for each path, so each path's box is counted on its own, and the text is a
// fixed prefix followed by the path as passed.
TEST(ReadIniFailures, MissingFileOrFolderEndsTheProgramAfterItsMessage) {
    fixture::ProgramFolder folder;
    for (const QString &path : {folder.file("KVX.INI"), folder.file("nema/KVX.INI")}) {
        platform::ScriptedResponder boxes;
        boxes.thenOk();
        EXPECT_EQ(fixture::EndCode([&] { Citaj_INI("View", path); }), platform::ExitFatal) << path.toStdString();
        ASSERT_EQ(boxes.prompts().size(), 1);
        EXPECT_EQ(boxes.texts()[0], "Citaj_INI. INI datotekata ne postoi: " + path);
        EXPECT_EQ(boxes.titles()[0], platform::AppTitle());
    }
}

// A folder named KVX.INI cannot be read as a file: one box reports run-time error 75, and the read
// returns an empty string without ending the program.
TEST(ReadIniFailures, UnreadableFileIsReportedAndReadsAsEmpty) {
    fixture::ProgramFolder folder;
    QDir(folder.path()).mkdir("KVX.INI");
    platform::ScriptedResponder boxes;
    boxes.thenOk();
    EXPECT_EQ(Citaj_INI("View", folder.file("KVX.INI")), "");
    ASSERT_EQ(boxes.prompts().size(), 1);
    EXPECT_TRUE(boxes.texts()[0].startsWith("Citaj_INI. Run-time greska broj 75: ")) << boxes.texts()[0].toStdString();
}

// 4000 key lines put the file above 40000 bytes with baza last, so both the read and the rewrite
// only pass if the whole file is handled; the expected bytes differ from the original in one value
// only.
TEST(ReadIniFailures, LongFileIsReadWhole) {
    fixture::ProgramFolder folder;
    QByteArray bytes = "[Konfiguracija]\r\n";
    for (int i = 0; i < 4000; ++i) bytes += "kluc" + QByteArray::number(i) + "=vrednost\r\n";
    bytes += "baza=/kraj.mdb\r\n";
    ASSERT_GT(bytes.size(), 40000);
    const QString path = folder.writeFile("KVX.INI", bytes);
    EXPECT_EQ(Citaj_INI("baza", path), "/kraj.mdb");
    ASSERT_TRUE(Snimi("kluc3999", "nova", path));
    QByteArray expected = bytes;
    expected.replace("kluc3999=vrednost", "kluc3999=nova");
    EXPECT_EQ(folder.readFile("KVX.INI"), expected);
}

// before is the content to create, or nullopt to leave KVX.INI absent so that Snimi must create
// it; after is the exact byte content expected afterwards.
struct WriteCase {
    const char *name;
    std::optional<QByteArray> before; // nullopt: no file
    QString key;
    QString value;
    QByteArray after;
    KeyForm form = KeyForm::Plain;
};
void PrintTo(const WriteCase &c, std::ostream *os) { *os << c.name; }

class SnimiCases : public ::testing::TestWithParam<WriteCase> {};

// Whatever the old content, Snimi must return true without a box and leave the file byte for byte
// as after.
TEST_P(SnimiCases, RewritesTheFileWithOneLineEndAtTheEnd) {
    fixture::ProgramFolder folder;
    platform::ScriptedResponder boxes;
    const WriteCase &c = GetParam();
    if (c.before) folder.writeFile("KVX.INI", *c.before);
    EXPECT_TRUE(Snimi(c.key, c.value, folder.file("KVX.INI"), c.form));
    EXPECT_EQ(folder.readFile("KVX.INI"), c.after);
    EXPECT_TRUE(boxes.prompts().isEmpty());
    // Nothing is left beside the file.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"KVX.INI"});
}

// A new file gets the [Konfiguracija] header first, but an empty existing file gets only a leading
// CRLF. Only the first matching line is replaced, trailing blank lines of either ending are
// dropped, and the file ends in one CRLF. Matching is case-sensitive, so view=1 stays and View=2
// is added. Surrounding spaces in the value are trimmed.
INSTANTIATE_TEST_SUITE_P(
    Cases, SnimiCases,
    ::testing::Values(
        WriteCase{"NewFile", std::nullopt, "View", "7", "[Konfiguracija]\r\nView=7\r\n"},
        WriteCase{"ReplaceInTheMiddle", "[Konfiguracija]\r\nView=1\r\nPrint=22\r\nbaza=x\r\n", "Print", "3",
                  "[Konfiguracija]\r\nView=1\r\nPrint=3\r\nbaza=x\r\n"},
        WriteCase{"ReplaceOnFirstLine", "View=1\r\nPrint=2\r\n", "View", "9", "View=9\r\nPrint=2\r\n"},
        WriteCase{"ReplaceLastValueWithoutLineEnd", "[Konfiguracija]\r\nbaza=old", "baza", "new",
                  "[Konfiguracija]\r\nbaza=new\r\n"},
        WriteCase{"ReplaceKeepsTheLaterLines", "[Konfiguracija]\r\nView=1\r\nView=2\r\n\r\n", "View", "5",
                  "[Konfiguracija]\r\nView=5\r\nView=2\r\n"},
        WriteCase{"AddAfterEmptyLines", "[Konfiguracija]\r\nView=1\r\n\r\n\n\r\n", "Print", "4",
                  "[Konfiguracija]\r\nView=1\r\nPrint=4\r\n"},
        WriteCase{"AddWhenOnlyTheCaseDiffers", "[Konfiguracija]\r\nview=1", "View", "2",
                  "[Konfiguracija]\r\nview=1\r\nView=2\r\n"},
        WriteCase{"AddToAnEmptyFile", "", "View", "1", "\r\nView=1\r\n"},
        WriteCase{"SpacesTrimmed", "[Konfiguracija]\r\nView=1\r\n", "View", " 5 ", "[Konfiguracija]\r\nView=5\r\n"},
        WriteCase{"CyrillicAsWindows1251", std::nullopt, "baza", QString::fromUtf8("/подаци/Ђ€.mdb"),
                  "[Konfiguracija]\r\nbaza=/\xef\xee\xe4\xe0\xf6\xe8/\x80\x88.mdb\r\n"},
        // The rest of the file keeps its bytes, even those without a character.
        WriteCase{"OtherBytesKept", "[Konfiguracija]\r\noption=\x98\xfa\r\nbaza=x\r\n", "baza", "y",
                  "[Konfiguracija]\r\noption=\x98\xfa\r\nbaza=y\r\n"},
        WriteCase{"ScrambledBytesAsTheyAre", std::nullopt, "option", QString(QChar(0x98)) + QChar(0xe9) + QChar(0x01),
                  "[Konfiguracija]\r\noption=\x98\xe9\x01\r\n", KeyForm::Scrambled}),
    [](const auto &info) { return std::string(info.param.name); });

// A value holding CR, LF or both is refused silently for an existing file, a not-yet-existing file
// and a scrambled key alike; the old bytes stay and KVL.INI is never created.
TEST(SnimiRefusals, LineBreaksWriteNothing) {
    fixture::ProgramFolder folder;
    const QByteArray before = "[Konfiguracija]\r\nbaza=x\r\n";
    const QString path = folder.writeFile("KVX.INI", before);
    const QString other = folder.file("KVL.INI");
    for (const QString &value : {QString("a\r\nView=0"), QString("a\nb"), QString("a\r")}) {
        platform::ScriptedResponder boxes;
        EXPECT_FALSE(Snimi("baza", value, path));
        EXPECT_FALSE(Snimi("baza", value, other));
        EXPECT_FALSE(Snimi("option", value, path, KeyForm::Scrambled));
        EXPECT_TRUE(boxes.prompts().isEmpty());
    }
    EXPECT_EQ(folder.readFile("KVX.INI"), before);
    EXPECT_FALSE(QFileInfo::exists(other));
}

// Two OKs are queued because each refusal shows one box. The plain value fails on a character
// Windows-1251 cannot encode, and the message names it with its code point. The scrambled value
// fails because a character above 255 cannot be a single byte. The file keeps its old bytes.
TEST(SnimiRefusals, ACharacterOutsideTheCodePageIsToldAndWritesNothing) {
    fixture::ProgramFolder folder;
    const QByteArray before = "[Konfiguracija]\r\nbaza=x\r\n";
    const QString path = folder.writeFile("KVX.INI", before);
    platform::ScriptedResponder boxes;
    boxes.thenOk(2);
    EXPECT_FALSE(Snimi("baza", QString::fromUtf8("/données/ж"), path));
    // A scrambled value is a byte string: a wide character is none.
    EXPECT_FALSE(Snimi("option", QString::fromUtf8("ж"), path, KeyForm::Scrambled));
    EXPECT_EQ(boxes.texts(),
              (QStringList{QString::fromUtf8("Snimi. Run-time greska broj 5: The character \"é\" (U+00E9) has no code in the "
                                             "Windows Cyrillic code page (Windows-1251)."),
                           "Snimi. Run-time greska broj 5: Not a byte string: a character above code 255."}));
    EXPECT_EQ(folder.readFile("KVX.INI"), before);
}

// The Cyrillic path must read back equal, and the file must hold its AnsiBytes form. The scrambled
// value, with bytes above 127 and an inner space, is compared trimmed because Snimi trims what it
// writes.
TEST(SaveThenRead, ACyrillicFolderAndAScrambledValueReadBackExactly) {
    fixture::ProgramFolder folder;
    const QString path = folder.file("KVX.INI");
    const QString baza = QString::fromUtf8("/srv/Разговори/Љубљана № 1/log.mdb");
    const QString scrambled = QString(QChar(0x98)) + QChar(0x81) + QChar(0xff) + QChar(0x20) + QChar(0x7f);
    ASSERT_TRUE(Snimi("baza", baza, path));
    ASSERT_TRUE(Snimi("option1", scrambled, path, KeyForm::Scrambled));
    EXPECT_EQ(Citaj_INI("baza", path), baza);
    EXPECT_EQ(Citaj_INI("option1", path, KeyForm::Scrambled), scrambled.trimmed());
    EXPECT_EQ(folder.readFile("KVX.INI"), "[Konfiguracija]\r\nbaza=" + platform::AnsiBytes(baza) +
                                              "\r\noption1=\x98\x81\xff \x7f\r\n");
}

// A missing folder is reported as error 76 and a folder in the file's place as error 75, one box
// each; the folder is left as it was.
TEST(SnimiFailures, UnwritablePlaceIsReportedAndReturnsFalse) {
    fixture::ProgramFolder folder;
    platform::ScriptedResponder boxes;
    boxes.thenOk(2);
    EXPECT_FALSE(Snimi("View", "1", folder.file("nema/KVX.INI")));
    QDir(folder.path()).mkdir("KVX.INI");
    EXPECT_FALSE(Snimi("View", "1", folder.file("KVX.INI")));
    ASSERT_EQ(boxes.prompts().size(), 2);
    EXPECT_TRUE(boxes.texts()[0].startsWith("Snimi. Run-time greska broj 76: ")) << boxes.texts()[0].toStdString();
    EXPECT_TRUE(boxes.texts()[1].startsWith("Snimi. Run-time greska broj 75: ")) << boxes.texts()[1].toStdString();
    EXPECT_TRUE(QFileInfo(folder.file("KVX.INI")).isDir());
}

std::filesystem::perms permissionsOf(const QString &path) {
    return std::filesystem::status(path.toStdString()).permissions();
}

// Snimi leaves a new file and a rewritten old file with owner read and write only. The old file is
// first opened up to group and other readers, and after the write those bits are gone while the
// value still reads back.
TEST(SnimiPermissions, NewFileIsTheOwnersOnlyAndAnOldReadableFileIsTightened) {
    using std::filesystem::perms;
    fixture::ProgramFolder folder;
    ASSERT_TRUE(Snimi("option", "x", folder.file("KVL.INI")));
    EXPECT_EQ(permissionsOf(folder.file("KVL.INI")), perms::owner_read | perms::owner_write);

    const QString old = folder.writeFile("KVX.INI", "[Konfiguracija]\r\n");
    const perms shared = perms::owner_read | perms::owner_write | perms::group_read | perms::others_read;
    std::filesystem::permissions(old.toStdString(), shared);
    ASSERT_TRUE(Snimi("View", "1", old));
    EXPECT_EQ(permissionsOf(old), perms::owner_read | perms::owner_write);
    EXPECT_EQ(Citaj_INI("View", old), "1");
}

// The third write replaces option1 in place rather than appending it. The key option does not
// match the longer option1 line, and the padded value is stored trimmed.
TEST(SaveThenRead, WrittenValuesReadBack) {
    fixture::ProgramFolder folder;
    const QString path = folder.file("KVX.INI");
    ASSERT_TRUE(Snimi("option1", "abc", path));
    ASSERT_TRUE(Snimi("option", "xyz", path));
    ASSERT_TRUE(Snimi("option1", "  def  ", path));
    EXPECT_EQ(Citaj_INI("option", path), "xyz");
    EXPECT_EQ(Citaj_INI("option1", path), "def");
    EXPECT_EQ(folder.readFile("KVX.INI"), "[Konfiguracija]\r\noption1=def\r\noption=xyz\r\n");
}

// check is the startup function under test, path points at the state field it must fill, file is
// the name it looks for, and message is the exact box text when that file is missing.
struct CheckCase {
    const char *name;
    void (*check)();
    const QString *path;
    const char *file;
    const char *message;
};
void PrintTo(const CheckCase &c, std::ostream *os) { *os << c.name; }

class StartupChecks : public ::testing::TestWithParam<CheckCase> {};

// Each check runs twice. First the file exists only in the current folder, which must end the
// program after one OK-only critical box. Then it exists in the program folder, which must pass
// silently and store the full path.
TEST_P(StartupChecks, PathInTheProgramFolderAndTheEndWhenMissing) {
    const CheckCase &c = GetParam();
    fixture::ProgramFolder folder;
    // A file of that name in the current folder does not count.
    QTemporaryDir current;
    QFile(current.filePath(c.file)).open(QIODevice::WriteOnly);
    const QString oldCurrent = QDir::currentPath();
    QDir::setCurrent(current.path());
    {
        platform::ScriptedResponder boxes;
        boxes.thenOk();
        const int code = fixture::EndCode([&] { c.check(); });
        // The current folder is restored before any assertion, so a failing ASSERT_EQ that leaves
        // the test cannot strand the process in the temporary folder.
        QDir::setCurrent(oldCurrent);
        EXPECT_EQ(code, platform::ExitFatal);
        ASSERT_EQ(boxes.prompts().size(), 1);
        EXPECT_EQ(boxes.texts()[0], c.message);
        EXPECT_EQ(boxes.titles()[0], "Critical error");
        EXPECT_EQ(boxes.prompts()[0].buttons, platform::vbOKOnly);
    }
    // Now that the file is in the program folder, the same check must succeed.
    folder.writeFile(c.file, "");
    platform::ScriptedResponder boxes;
    c.check();
    EXPECT_TRUE(boxes.prompts().isEmpty());
    EXPECT_EQ(*c.path, folder.path() + "/" + c.file);
}

INSTANTIATE_TEST_SUITE_P(
    Files, StartupChecks,
    ::testing::Values(
        CheckCase{"Ini", &Proveri_INI_Datoteka, &kvshared::state().Pateka_INI, "KVX.INI",
                  "Main INI file not found. Please run prelin.\n\nTerminating Orvel Kolvex."},
        CheckCase{"MainDb", &Proveri_Glavna_Baza, &kvshared::state().Pateka_Glavna_Baza, "RIRA_ZO.MDB",
                  "Main database not found. Terminating Orvel Kolvex."}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
