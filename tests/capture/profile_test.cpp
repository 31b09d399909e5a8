// The exchange profile and its call types: loading, ordering and finding.
#include "capture/config.h"
#include "capture/fields.h"
#include "capture/globals.h"
#include "capture/profile.h"
#include "common/fixture.h"
#include "platform/dao.h"
#include "platform/forms.h"
#include "shared/scramble.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace sentrel;

namespace {

// Runs a case in a folder and comes back (the debug log lies in the current folder).
class InFolder {
public:
    // The constructor saves the current directory and switches to the given path; the destructor
    // switches back, so LOG.TXT written to the current folder lands in the program folder.
    explicit InFolder(const QString &path) : old_(QDir::currentPath()) { QDir::setCurrent(path); }
    ~InFolder() { QDir::setCurrent(old_); }
private:
    QString old_;
};

QString Log(const fixture::ProgramFolder &pf) { return QString::fromUtf8(pf.readFile("LOG.TXT")); }

// The twenty position globals, in the order A1, A2 through J1, J2, so that a whole profile
// compares as one vector.
std::vector<short> Positions() { return {A1, A2, B1, B2, C1, C2, D1, D2, E1, E2, F1, F2, G1, G2, H1, H2, I1, I2, J1, J2}; }

// Null codes are shown as "<null>" so that they stay distinct from the empty built-in code "".
QStringList Codes() {
    QStringList codes;
    for (const Tip_na_Razgovor &t : Niza_Tipovi) codes << (t.Kod.isNull() ? QStringLiteral("<null>") : t.Kod.toString());
    return codes;
}

QStringList Names() {
    QStringList names;
    for (const Tip_na_Razgovor &t : Niza_Tipovi) names << (t.Ime.isNull() ? QStringLiteral("<null>") : t.Ime.toString());
    return names;
}

// Builds a row with the given code and name and both boolean members set to true, the same values
// the exchange tests expect for the built-in row.
Tip_na_Razgovor Tip(const QVariant &codeText, const QString &nameText) { return {codeText, true, nameText, true}; }

class Profile : public ::testing::Test {
protected:
    fixture::ProgramFolder pf;

    // Each case starts from a new calls database and an INI holding the encoded calls password,
    // with English names, debug off, an empty type table and the not-found flag cleared.
    void SetUp() override {
        Pateka_Baza_na_Razgovori = pf.makeCallsDb();
        Pateka_INI = pf.writeIni("KVL.INI", {{"option1", kvshared::encode(fixture::CallsPassword())}});
        Tekoven_Jazik = "English";
        Debug_Mod = "0";
        Niza_Tipovi.clear();
        Centrala_ne_Postoi = false;
    }
    void TearDown() override {
        Debug_Mod.clear();
        Niza_Tipovi.clear();
    }
    void exec(const QString &sql) {
        // Opens the calls database with the password connect string so that a test can change its
        // rows before the load.
        dao::Database db = dao::OpenDatabase(Pateka_Baza_na_Razgovori, false, false, ";PWD=" + fixture::CallsPassword());
        db.Execute(sql);
        db.Close();
    }
};

// Both delivered profiles are loaded by name and every profile global is checked; in both profiles
// ENQ is char 5 and ACK is char 6, Send_ACK_String is false, BOL is empty and EOL is CR LF.
TEST_F(Profile, LoadsTheDeliveredProfiles) {
    struct Case {
        QString name;
        long sifra;
        std::vector<short> positions;
        bool tab, cena, pulseCount;
        QStringList masks;  // time, date, duration, ring time
        QString init;
        bool sendInit;
        QString sendEnq;
        bool lineLimits;
        // In each expected order, no code comes after a shorter non-empty one, and the empty
        // built-in code comes last.
        QStringList kodovi;  // after sorting
        QStringList nameList;
    } cases[] = {
        {"SMDR Fixed", 1, {1, 8, 10, 8, 19, 4, 24, 2, 27, 20, 48, 8, 64, 10, 57, 1, 0, 0, 59, 4}, false, false, false,
         {"HH:MM:SS", "DD/MM/YY", "HH:MM:SS", "M'SS"}, "SMDR ON", true, "False", false,
         // loaded "", O, I, N: one exchange moves the built-in row to the end
         {"I", "O", "N", ""}, {"Incoming", "Outgoing", "Internal", "Unknown type"}},
        {"SMDR Tab", 2, {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9, 0, 10, 0}, true, true, false,
         {"HH:MM:SS", "YYYY-MM-DD", "SSSSS", "SSS"}, "", false, "True", true,
         {"IT", "I", "O", ""}, {"Internal", "Incoming", "Outgoing", "Unknown type"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        platform::ScriptedResponder ui;
        Centrala(c.name);
        EXPECT_FALSE(Centrala_ne_Postoi);
        EXPECT_EQ(sifra, c.sifra);
        EXPECT_EQ(Positions(), c.positions);
        EXPECT_EQ(Tab_Delimited, c.tab);
        EXPECT_EQ(Cena_od_Centrala, c.cena);
        EXPECT_EQ(Cena_od_Centrala_vo_Impulsi, c.pulseCount);
        EXPECT_EQ((QStringList{Time_Format, Date_Format, Duration_Format, Ring_Time_Format}), c.masks);
        EXPECT_EQ(Init_String, c.init);
        EXPECT_EQ(Send_Init_String, c.sendInit);
        EXPECT_EQ(ENQ_String, QString(QChar(5)));
        EXPECT_EQ(Send_ENQ_String, c.sendEnq);
        EXPECT_EQ(ACK_String, QString(QChar(6)));
        EXPECT_FALSE(Send_ACK_String);
        EXPECT_EQ(BOL, "");
        EXPECT_EQ(EOL, "\r\n");
        EXPECT_EQ(Use_Line_Limits, c.lineLimits);
        EXPECT_EQ(Codes(), c.kodovi);
        EXPECT_EQ(Names(), c.nameList);
        // The internal type is not stored and not charged; the built-in one is both.
        EXPECT_FALSE(Niza_Tipovi[c.nameList.indexOf("Internal")].Log.toBool());
        EXPECT_FALSE(Niza_Tipovi[c.nameList.indexOf("Internal")].Charge.toBool());
        EXPECT_TRUE(Niza_Tipovi.back().Charge.toBool());
        EXPECT_TRUE(Niza_Tipovi.back().Log.toBool());
        EXPECT_TRUE(ui.prompts().isEmpty());
    }
}

// The lookup ignores case and nothing else: a trailing space, the wildcards * and %,
// quote-injection texts and the empty name all find nothing.
TEST_F(Profile, FindsTheNameIgnoringCaseAndNothingElse) {
    // The doubled quote in the SQL literal stores the name O'Brien PBX, which must still be found
    // when spelled in lower case.
    exec("INSERT INTO Telefonski_centrali (Sifra, Tip, A1) VALUES (9, 'O''Brien PBX', 3)");
    struct Case { QString name; long sifra; } cases[] = {
        {"smdr FIXED", 1}, {"SMDR TAB", 2}, {"o'brien pbx", 9},
        {"SMDR Fixed ", 0}, {"SMDR*", 0}, {"SMDR%", 0}, {"' or ''='", 0}, {"x' or 'a'='a", 0}, {"", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        platform::ScriptedResponder ui;
        // The table is cleared before each case, so an empty table after the call can only come
        // from that call.
        Niza_Tipovi.clear();
        Centrala(c.name);
        EXPECT_EQ(Centrala_ne_Postoi, c.sifra == 0);
        EXPECT_EQ(sifra, c.sifra);
        EXPECT_EQ(Niza_Tipovi.empty(), c.sifra == 0);
        EXPECT_TRUE(ui.prompts().isEmpty());
    }
    EXPECT_EQ(A1, 0);  // the last case found nothing and cleared the former profile
}

// SMDR Fixed is loaded first so that every value must be overwritten by Bare, whose null columns
// come back as zero positions, empty masks and strings, and Send_ENQ_String "False".
TEST_F(Profile, NullPositionsAndMasksAreHeldEmptyAndNoTypesLeaveTheBuiltInOne) {
    exec("INSERT INTO Telefonski_centrali (Sifra, Tip) VALUES (7, 'Bare')");
    platform::ScriptedResponder ui;
    Centrala("SMDR Fixed");
    Centrala("Bare");
    EXPECT_FALSE(Centrala_ne_Postoi);
    EXPECT_EQ(sifra, 7);
    EXPECT_EQ(Positions(), std::vector<short>(20, 0));
    EXPECT_EQ((QStringList{Time_Format, Date_Format, Duration_Format, Ring_Time_Format, Init_String, ENQ_String,
                           ACK_String, BOL, EOL}),
              QStringList(9, QString()));
    EXPECT_FALSE(Send_Init_String);
    EXPECT_EQ(Send_ENQ_String, "False");
    EXPECT_EQ(Codes(), QStringList{""});
    bool exact = false;
    // With only the built-in empty code in the table, any text, empty included, maps to row 1; the
    // finder's rows count from 1.
    for (const char *h : {"O", "", "anything"}) EXPECT_EQ(Najdi_Tip_na_Razgovor(Niza_Tipovi, h, exact), 1);
    EXPECT_TRUE(ui.prompts().isEmpty());
}

// Type names come from the column named by Tekoven_Jazik, matched without regard to case; an
// unknown name, or a text that is more than one column name, leaves the names null while the codes
// still load.
TEST_F(Profile, NamesComeFromTheLanguageColumnWhenItIsOne) {
    struct Case { QString jazik; QStringList nameList; } cases[] = {
        {"Makedonski", {"Дојдовен", "Излезен", "Внатрешен"}},
        {"english", {"Incoming", "Outgoing", "Internal"}},
        {"Klingon", {"<null>", "<null>", "<null>"}},
        {"English FROM Poraki --", {"<null>", "<null>", "<null>"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.jazik.toStdString());
        platform::ScriptedResponder ui;  // the catalogue complains about an unknown language
        // Only the null cases script an OK, for the catalogue's complaint about the language.
        if (c.nameList[0] == "<null>") ui.thenOk();
        Tekoven_Jazik = c.jazik;
        Centrala("SMDR Fixed");
        EXPECT_EQ(Codes(), (QStringList{"I", "O", "N", ""}));
        EXPECT_EQ(Names().mid(0, 3), c.nameList);
        // Whatever box appears, it must not come from the type loader.
        for (const QString &text : ui.texts()) EXPECT_FALSE(text.startsWith("Napolni_Tipovi_na_Razgovor")) << text.toStdString();
    }
}

TEST_F(Profile, AFieldThatFailsIsReportedAndKeepsItsEmptyValue) {
    // 40000 does not fit in a short, whose largest value is 32767, so reading C2 fails with error
    // 6.
    exec("UPDATE Telefonski_centrali SET C2 = 40000 WHERE Sifra = 1");
    InFolder here(pf.path());
    Debug_Mod = "1";
    platform::ScriptedResponder ui;
    ui.thenOk();
    Centrala("SMDR Fixed");
    ASSERT_EQ(ui.prompts().size(), 1);
    // The box separates the error number and its text with a period, the log with a comma.
    EXPECT_EQ(ui.texts()[0], "Centrala. Error number 6. Overflow");
    EXPECT_EQ(ui.titles()[0], platform::AppTitle());
    EXPECT_EQ(ui.prompts()[0].buttons, platform::vbOKOnly);
    EXPECT_TRUE(Log(pf).contains(". Centrala. Error number 6, Overflow\r\n"));
    // C2 keeps its cleared value 0, while the fields read after it (D1 is 24, EOL is CR LF) and
    // the four type rows still load.
    EXPECT_EQ(C2, 0);
    EXPECT_EQ(D1, 24);
    EXPECT_EQ(EOL, "\r\n");
    EXPECT_FALSE(Centrala_ne_Postoi);
    EXPECT_EQ(Niza_Tipovi.size(), 4u);
}

TEST_F(Profile, TypeRowsThatCannotBeReadLeaveTheBuiltInRow) {
    // Without Tip_na_Razgovor, the type loader reports error 3078, yet the profile counts as found
    // and only the built-in row, named "Unknown type", remains.
    exec("DROP TABLE Tip_na_Razgovor");
    platform::ScriptedResponder ui;
    ui.thenOk();
    Centrala("SMDR Fixed");
    ASSERT_EQ(ui.prompts().size(), 1);
    EXPECT_TRUE(ui.texts()[0].startsWith("Napolni_Tipovi_na_Razgovor. Error number 3078. ")) << ui.texts()[0].toStdString();
    EXPECT_FALSE(Centrala_ne_Postoi);
    EXPECT_EQ(Codes(), QStringList{""});
    EXPECT_EQ(Names(), QStringList{"Unknown type"});
}

TEST_F(Profile, AnUnopenableDatabaseStopsTheLoadAfterItsOneReport) {
    platform::ScriptedResponder quiet;
    // A first load with no scripted answers fills the globals, so the failed load below must be
    // seen to clear them.
    Centrala("SMDR Fixed");
    Niza_Tipovi.clear();
    Pateka_Baza_na_Razgovori = pf.file("missing.mdb");
    platform::ScriptedResponder ui;
    ui.thenOk();
    Centrala("SMDR Fixed");
    ASSERT_EQ(ui.prompts().size(), 1);
    // The missing file gives one box with error 3024 from the database opener; the load stops
    // there, the not-found flag is set and A1 and Date_Format are back to their empty values.
    EXPECT_TRUE(ui.texts()[0].startsWith("Otvori_Baza_na_Razgovori. Error number 3024. ")) << ui.texts()[0].toStdString();
    EXPECT_TRUE(Centrala_ne_Postoi);
    EXPECT_TRUE(Niza_Tipovi.empty());
    EXPECT_EQ(A1, 0);
    EXPECT_EQ(Date_Format, "");
}

// Worked values: "00:03:27" with mask HH:MM:SS gives 3·60+27 = 207 seconds, "0'05" with M'SS gives
// 5, and the tab profile's "12\r\n" with mask SSS gives 12 even though the last field keeps its CR
// LF.
TEST_F(Profile, DeliveredSampleLinesGiveTheirValues) {
    struct Case {
        QString profile, line;
        QStringList fieldIndexes; // A to J
        QDate dateValue;
        QString vreme;
        long traenje, ringing;
        QString tip;
    } cases[] = {
        {"SMDR Fixed", "12/03/26 09:15:42  201 03 071234567            00:03:27 O 0'05 4711      \r\n",
         {"12/03/26", "09:15:42", " 201", "03", "071234567           ", "00:03:27", "4711      ", "O", "", "0'05"},
         QDate(2026, 3, 12), "09:15:42 ", 207, 5, "Outgoing"},
        {"SMDR Fixed", "12/03/26 09:21:05  205 01 023117788            00:00:48 I 0'14           \r\n",
         {"12/03/26", "09:21:05", " 205", "01", "023117788           ", "00:00:48", "          ", "I", "", "0'14"},
         QDate(2026, 3, 12), "09:21:05 ", 48, 14, "Incoming"},
        {"SMDR Tab", "2026-03-13\t10:02:37\t204\t02\t0038111234567\t415\t1001\tO\t87.50\t12\r\n",
         {"2026-03-13", "10:02:37", "204", "02", "0038111234567", "415", "1001", "O", "87.50", "12\r\n"},
         QDate(2026, 3, 13), "10:02:37 ", 415, 12, "Outgoing"},
        {"SMDR Tab", "2026-03-13\t10:05:10\t210\t01\t075123456\t62\t\tI\t0\t25\r\n",
         {"2026-03-13", "10:05:10", "210", "01", "075123456", "62", "", "I", "0", "25\r\n"},
         QDate(2026, 3, 13), "10:05:10 ", 62, 25, "Incoming"},
    };
    platform::ScriptedResponder ui;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        Centrala(c.profile);
        // Field A is the date, B the time, F the duration, H the type code and J the ring time,
        // matching the masks each is checked against.
        const FieldSet p = CutFields(c.line);
        EXPECT_EQ((QStringList{p.A, p.B, p.C, p.D, p.E, p.F, p.G, p.H, p.I, p.J}), c.fieldIndexes);
        EXPECT_TRUE(p.Errors.empty());
        EXPECT_TRUE(CheckDate(p.A, Date_Format));
        EXPECT_TRUE(CheckTime(p.B, Time_Format));
        EXPECT_EQ(DateFromField(p.A, Date_Format), c.dateValue);
        // The time read from field B comes back with one trailing space, as in "09:15:42 ".
        EXPECT_EQ(FieldTime(p.B, Time_Format), c.vreme);
        EXPECT_EQ(SecondsFromField(p.F, Duration_Format), c.traenje);
        EXPECT_EQ(SecondsFromField(p.J, Ring_Time_Format), c.ringing);
        bool exact = false;
        // The finder returns a 1-based row, 0 when there is none, and takes the exact flag by
        // reference.
        const short row = Najdi_Tip_na_Razgovor(Niza_Tipovi, p.H, exact);
        ASSERT_GE(row, 1);
        EXPECT_EQ(Niza_Tipovi[row - 1].Ime.toString(), c.tip);
    }
    EXPECT_TRUE(ui.prompts().isEmpty());
}

// ---------------------------------------------------------------------------
// Ordering and finding on a table built by hand.

class Types : public ::testing::Test {
protected:
    // The tests build the type table by hand, so TearDown empties it and turns debug off again.
    void TearDown() override {
        Niza_Tipovi.clear();
        Debug_Mod.clear();
    }
};

TEST_F(Types, SortsTheExampleAndFindsEachRecordsType) {
    Niza_Tipovi = {Tip("", "built-in"), Tip("O", "o"), Tip("IN", "in"), Tip("OUT", "out"), Tip("T", "t")};
    // The IN row is made uncharged before sorting; afterwards the second row (IN) must still be
    // uncharged, which shows whole rows are moved.
    Niza_Tipovi[2].Charge = false;
    Sortiraj_Tipovi_na_Razgovor();
    EXPECT_EQ(Codes(), (QStringList{"OUT", "IN", "T", "O", ""}));
    // whole rows move with their codes
    EXPECT_EQ(Names(), (QStringList{"out", "in", "t", "o", "built-in"}));
    EXPECT_FALSE(Niza_Tipovi[1].Charge.toBool());

    // Without exact, a row matches when its code occurs inside the text, tried in table order:
    // "TO" finds T before O and "OUTGOING" finds OUT, while "in" in lower case matches nothing and
    // falls to the built-in row.
    struct Case { QString h; bool exact; QString nameText; } cases[] = {
        {"TO", false, "t"},        {"OUTGOING", false, "out"}, {"X", false, "built-in"}, {"", false, "built-in"},
        {"XINX", false, "in"},     {"in", false, "built-in"},  {"O", true, "o"},         {"TO", true, "built-in"},
        {"", true, "built-in"},    {"OUT", true, "out"},
    };
    for (const Case &c : cases) {
        bool exact = c.exact;
        const short row = Najdi_Tip_na_Razgovor(Niza_Tipovi, c.h, exact);
        ASSERT_GE(row, 1);
        EXPECT_EQ(Niza_Tipovi[row - 1].Ime.toString(), c.nameText) << c.h.toStdString() << (c.exact ? " exact" : "");
    }
}

// Codes are compared with case in both modes: "IN" misses the row "in" and falls to the built-in
// row 2.
TEST_F(Types, CodesCompareCaseSensitively) {
    const std::vector<Tip_na_Razgovor> table = {Tip("in", "small"), Tip("", "built-in")};
    for (bool mode : {false, true}) {
        bool exact = mode;
        EXPECT_EQ(Najdi_Tip_na_Razgovor(table, "IN", exact), 2);
        EXPECT_EQ(Najdi_Tip_na_Razgovor(table, "in", exact), 1);
    }
}

// Without exact, an empty code in the middle of the table catches "C" before the real C row, but
// an empty text still falls to the last row.
TEST_F(Types, AnEmptyCodeBeforeTheEndCatchesEveryUnmatchedText) {
    const std::vector<Tip_na_Razgovor> table = {Tip("AB", "ab"), Tip("", "empty"), Tip("C", "c"), Tip("", "built-in")};
    bool exact = false;
    EXPECT_EQ(Najdi_Tip_na_Razgovor(table, "C", exact), 2);
    EXPECT_EQ(Najdi_Tip_na_Razgovor(table, "", exact), 4);
}

// After sorting, the null code comes last, after the built-in empty code; the null row never
// matches, neither "Q" without exact nor the empty text with exact.
TEST_F(Types, ANullCodeNeverMatchesAndSortsAsEmpty) {
    Niza_Tipovi = {Tip("", "built-in"), Tip(QVariant(), "null"), Tip("AB", "ab")};
    Sortiraj_Tipovi_na_Razgovor();
    EXPECT_EQ(Names(), (QStringList{"ab", "built-in", "null"}));

    bool exact = false;
    EXPECT_EQ(Najdi_Tip_na_Razgovor({Tip(QVariant(), "null"), Tip("Z", "z"), Tip("Q", "q")}, "Q", exact), 3);
    exact = true;
    EXPECT_EQ(Najdi_Tip_na_Razgovor({Tip(QVariant(), "null"), Tip("", "empty"), Tip("X", "x")}, "", exact), 2);
}

// With an empty table, the finder returns 0 and writes error 9 to the log only, while sorting an
// empty table shows a box as well as logging it.
TEST_F(Types, NoTableIsReportedToTheLogOnly) {
    fixture::ProgramFolder pf;
    InFolder here(pf.path());
    Debug_Mod = "1";
    platform::ScriptedResponder ui;
    bool exact = false;
    EXPECT_EQ(Najdi_Tip_na_Razgovor({}, "O", exact), 0);
    EXPECT_TRUE(ui.prompts().isEmpty());
    EXPECT_TRUE(Log(pf).contains(". Najdi_Tip_na_Razgovor. Error number 9, Subscript out of range\r\n"));

    // Sorting a missing table is an error of the sort.
    ui.thenOk();
    Sortiraj_Tipovi_na_Razgovor();
    ASSERT_EQ(ui.prompts().size(), 1);
    EXPECT_EQ(ui.texts()[0], "Sortiraj_Tipovi_na_Razgovor. Error number 9. Subscript out of range");
    EXPECT_TRUE(Log(pf).contains(". Sortiraj_Tipovi_na_Razgovor. Error number 9, Subscript out of range\r\n"));
}

// Zameni_Tipovi swaps two 1-based rows; index 0 or an index past the end throws RuntimeError 9 and
// leaves the table as it was.
TEST_F(Types, ExchangeNeedsTwoExistingRows) {
    Niza_Tipovi = {Tip("A", "a"), Tip("B", "b")};
    Zameni_Tipovi(1, 2);
    EXPECT_EQ(Codes(), (QStringList{"B", "A"}));
    for (auto [a, b] : {std::pair<short, short>{0, 1}, {1, 3}}) {
        try {
            Zameni_Tipovi(a, b);
            ADD_FAILURE() << a << "," << b;
        } catch (const platform::RuntimeError &e) {
            EXPECT_EQ(e.Number, 9);
        }
    }
    EXPECT_EQ(Codes(), (QStringList{"B", "A"}));
}

} // namespace
