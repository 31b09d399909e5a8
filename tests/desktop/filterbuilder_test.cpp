// The interactive view's filter condition: the condition text and the
// variables the pages write, and the calls each kind of condition selects
// when it runs through the data layer as the view runs it.
#include "common/calls_fixture.h"
#include "desktop/callmodel/callstats.h"
#include "desktop/interactive/filterbuilder.h"
#include "platform/format.h"
#include "shared/databases.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using kolvex::FilterPages;
using kolvex::CallConditions;

// Milliseconds stay zero here, so only the case that builds its own QTime with milliseconds tests
// how they are dropped.
QTime hms(int h, int m, int s) { return QTime(h, m, s); }

// Pages with the period, durations and prices set but no page ticked.
FilterPages pages() {
    // The period runs from 1 to 5 December 2002, 8:00 to 17:30. Check flags and text boxes keep
    // their defaults, so no page is ticked until a case sets Check10 (period), Check20 (durations
    // and prices) or Check30 (classes).
    FilterPages p;
    p.Data_Start1 = QDate(2002, 12, 1);
    p.Data_End1 = QDate(2002, 12, 5);
    p.Vreme_Start1 = hms(8, 0, 0);
    p.Vreme_End1 = hms(17, 30, 0);
    // Both duration pickers at midnight. The cases show they are written as "12:00:00 AM" and read
    // as zero seconds, which gives [Traenje] >= 0 rather than a bound on both ends.
    p.DTPicker3 = p.DTPicker4 = hms(0, 0, 0);
    return p;
}

// Variables as a previous build and node click left them: every page
// variable holds something, so the table shows what each build writes.
CallConditions before() {
    // Every flag is true and every text is "old", so anything a build clears or switches off shows
    // in written() as a change. A value the build leaves alone still reads "old" or 1.
    CallConditions u;
    u.UslovData = u.UslovVreme = u.UslovTraenje = u.UslovCena = u.UslovBroj = true;
    u.UslovDataStart = u.UslovDataEnd = u.UslovVremeStart = u.UslovVremeEnd = "old";
    u.UslovTraenjeOd = u.UslovTraenjeDo = u.UslovCenaOd = u.UslovCenaDo = "old";
    u.UslovBrojMegjunaroden = u.UslovBrojMegjumesen = u.UslovBrojMobilen = true;
    u.UslovBrojLokalen = u.UslovBrojKorisnicki = u.UslovBrojDojdoven = true;
    u.UslovBrojKorisnickiBroj = "old";
    u.UslovLokal = u.UslovKorisnik = true;
    // These are the node click's variables. The first test checks that no build touches them.
    u.UslovLokalBroj = "R1";
    u.UslovKorisnikIme = "Ana";
    return u;
}

// Gives one digit per flag, so several flags concatenate into a string such as "11" or "101000".
QString flag(bool b) { return b ? "1" : "0"; }

// The page variables in one line: period flags, its four texts; duration
// and price flags, their four texts; the class flag, the six class flags
// (international, long distance, mobile, local, prefix, incoming) and the
// prefix.
QString written(const CallConditions &u) {
    // For before() this gives "11|old|old|old|old|11|old|old|old|old|1 111111|old": twelve fields
    // joined by '|', with a space between the class flag and the six class digits.
    return QStringList{flag(u.UslovData) + flag(u.UslovVreme), u.UslovDataStart, u.UslovDataEnd, u.UslovVremeStart,
                       u.UslovVremeEnd, flag(u.UslovTraenje) + flag(u.UslovCena), u.UslovTraenjeOd, u.UslovTraenjeDo,
                       u.UslovCenaOd, u.UslovCenaDo,
                       flag(u.UslovBroj) + " " + flag(u.UslovBrojMegjunaroden) + flag(u.UslovBrojMegjumesen) +
                           flag(u.UslovBrojMobilen) + flag(u.UslovBrojLokalen) + flag(u.UslovBrojKorisnicki) +
                           flag(u.UslovBrojDojdoven),
                       u.UslovBrojKorisnickiBroj}
        .join('|');
}

// A regional form with a decimal comma and day-first dates.
void commaLocale() {
    // Under this form the variable texts follow the region ("1.12.2002", "08:00:00", "12,5"). The
    // comma cases show the condition itself still uses #m/d/yyyy# dates and a point.
    platform::RegionalSettings r;
    r.shortDate = "d.M.yyyy";
    r.dateSeparator = '.';
    r.longTime = "HH:mm:ss";
    r.decimalSymbol = ',';
    r.groupSymbol = '.';
    platform::SetRegional(r);
}

// Regional settings are reset before and after each test, so a comma form set by one case cannot
// reach another test.
class FilterBuilder : public ::testing::Test {
protected:
    void SetUp() override { platform::ResetRegional(); }
    void TearDown() override { platform::ResetRegional(); }
};

TEST_F(FilterBuilder, PagesGiveTheirConditionAndVariables) {
    // An off page writes "00" and four empty texts; periodOff ends with the separator before the
    // next group. The classes page only clears its own flag: the six class flags and the prefix
    // keep before()'s "111111" and "old".
    const QString untouchedClasses = "0 111111|old";
    const QString periodOff = "00|||||", durationOff = "00|||||";
    struct Case {
        const char *name;
        std::function<void(FilterPages &)> set;
        QString condition;
        QString variables;
        bool comma = false;
    };
    // Each case gives the condition text expected from Izgradi_SQL and the written() line of the
    // variables it leaves. An empty condition means no clause applies.
    const std::vector<Case> cases = {
        {"no page ticked", [](auto &) {}, "", periodOff + durationOff + untouchedClasses},
        {"pages off keep no value of their controls",
         [](auto &p) { p.Check[1] = p.Check[5] = p.Check[6] = true; p.Text4 = "3"; },
         "", periodOff + durationOff + untouchedClasses},
        {"across days",
         [](auto &p) { p.Check10 = true; },
         "(([Data] = #12/1/2002# and [Vreme] >= #8:0:0#) or ([Data] between #12/2/2002# and #12/4/2002#) or "
         "([Data] = #12/5/2002# and [Vreme] <= #17:30:0#))",
         "11|12/1/2002|12/5/2002|8:00:00 AM|5:30:00 PM|" + durationOff + untouchedClasses},
        {"same day, no leading zeros",
         [](auto &p) {
             // A period within one day becomes a single between clause. Times in the condition
             // carry no leading zeros (#8:5:0#), while the variable keeps "8:05:00 AM".
             p.Check10 = true;
             p.Data_Start1 = p.Data_End1 = QDate(2026, 3, 2);
             p.Vreme_Start1 = hms(8, 5, 0);
             p.Vreme_End1 = hms(17, 0, 9);
         },
         "([Data] = #3/2/2026# and [Vreme] between #8:5:0# and #17:0:9#)",
         "11|3/2/2026|3/2/2026|8:05:00 AM|5:00:09 PM|" + durationOff + untouchedClasses},
        {"same day with reversed times keeps the order picked",
         [](auto &p) {
             // The condition keeps the picked order, 22:0:0 before 2:0:0. FilterRows shows the
             // data layer then selects the calls between 2:00 and 22:00 of that day.
             p.Check10 = true;
             p.Data_Start1 = p.Data_End1 = QDate(2026, 3, 2);
             p.Vreme_Start1 = hms(22, 0, 0);
             p.Vreme_End1 = hms(2, 0, 0);
         },
         "([Data] = #3/2/2026# and [Vreme] between #22:0:0# and #2:0:0#)",
         "11|3/2/2026|3/2/2026|10:00:00 PM|2:00:00 AM|" + durationOff + untouchedClasses},
        {"the next day",
         [](auto &p) { p.Check10 = true; p.Data_End1 = QDate(2002, 12, 2); },
         "(([Data] = #12/1/2002# and [Vreme] >= #8:0:0#) or ([Data] = #12/2/2002# and [Vreme] <= #17:30:0#))",
         "11|12/1/2002|12/2/2002|8:00:00 AM|5:30:00 PM|" + durationOff + untouchedClasses},
        {"across a month",
         [](auto &p) { p.Check10 = true; p.Data_Start1 = QDate(2026, 3, 31); p.Data_End1 = QDate(2026, 4, 2); },
         "(([Data] = #3/31/2026# and [Vreme] >= #8:0:0#) or ([Data] between #4/1/2026# and #4/1/2026#) or "
         "([Data] = #4/2/2026# and [Vreme] <= #17:30:0#))",
         "11|3/31/2026|4/2/2026|8:00:00 AM|5:30:00 PM|" + durationOff + untouchedClasses},
        {"across a year end",
         [](auto &p) { p.Check10 = true; p.Data_Start1 = QDate(2025, 12, 30); p.Data_End1 = QDate(2026, 1, 2); },
         "(([Data] = #12/30/2025# and [Vreme] >= #8:0:0#) or ([Data] between #12/31/2025# and #1/1/2026#) or "
         "([Data] = #1/2/2026# and [Vreme] <= #17:30:0#))",
         "11|12/30/2025|1/2/2026|8:00:00 AM|5:30:00 PM|" + durationOff + untouchedClasses},
        {"E before S is taken as picked",
         [](auto &p) { p.Check10 = true; p.Data_Start1 = QDate(2026, 3, 4); p.Data_End1 = QDate(2026, 3, 2); },
         "(([Data] = #3/4/2026# and [Vreme] >= #8:0:0#) or ([Data] = #3/2/2026# and [Vreme] <= #17:30:0#))",
         "11|3/4/2026|3/2/2026|8:00:00 AM|5:30:00 PM|" + durationOff + untouchedClasses},
        {"an end of 00:00:00 is the end of the last day, the variable keeps it",
         [](auto &p) { p.Check10 = true; p.Vreme_Start1 = hms(0, 0, 0); p.Vreme_End1 = hms(0, 0, 0); },
         "(([Data] = #12/1/2002# and [Vreme] >= #0:0:0#) or ([Data] between #12/2/2002# and #12/4/2002#) or "
         "([Data] = #12/5/2002# and [Vreme] <= #23:59:59#))",
         "11|12/1/2002|12/5/2002|12:00:00 AM|12:00:00 AM|" + durationOff + untouchedClasses},
        {"milliseconds of a picker are left out",
         [](auto &p) {
             // Both the condition and the variables drop the milliseconds: 9:00:00.500 becomes
             // #9:0:0# and "9:00:00 AM".
             p.Check10 = true;
             p.Data_End1 = p.Data_Start1;
             p.Vreme_Start1 = QTime(9, 0, 0, 500);
             p.Vreme_End1 = QTime(9, 30, 0, 999);
         },
         "([Data] = #12/1/2002# and [Vreme] between #9:0:0# and #9:30:0#)",
         "11|12/1/2002|12/1/2002|9:00:00 AM|9:30:00 AM|" + durationOff + untouchedClasses},
        {"durations and prices at zero",
         [](auto &p) { p.Check20 = true; },
         "[Traenje] >= 0 and [Cena] >= 0",
         periodOff + "11|12:00:00 AM|12:00:00 AM|0|0|" + untouchedClasses},
        {"shortest duration only",
         [](auto &p) { p.Check20 = true; p.DTPicker3 = hms(0, 1, 30); },
         "[Traenje] >= 90 and [Cena] >= 0",
         periodOff + "11|12:01:30 AM|12:00:00 AM|0|0|" + untouchedClasses},
        {"longest duration only",
         [](auto &p) { p.Check20 = true; p.DTPicker4 = hms(1, 0, 0); },
         "[Traenje] <= 3600 and [Cena] >= 0",
         periodOff + "11|12:00:00 AM|1:00:00 AM|0|0|" + untouchedClasses},
        {"both durations and both prices",
         [](auto &p) {
             // Durations of 30 s and 2:00:05 give 30 and 7205 seconds. " 20 kn" is read as 20,
             // dropping the leading space and the trailing text. With both bounds nonzero the
             // clause is Between; with one bound it is >= or <=.
             p.Check20 = true;
             p.DTPicker3 = hms(0, 0, 30);
             p.DTPicker4 = hms(2, 0, 5);
             p.Text4 = "1.5";
             p.Text5 = " 20 kn";
         },
         "[Traenje] Between 30 and 7205 and [Cena] Between 1.5 and 20",
         periodOff + "11|12:00:30 AM|2:00:05 AM|1.5|20|" + untouchedClasses},
        {"a price with a comma counts to the comma",
         [](auto &p) { p.Check20 = true; p.Text4 = "12,50"; },
         "[Traenje] >= 0 and [Cena] >= 12",
         periodOff + "11|12:00:00 AM|12:00:00 AM|12|0|" + untouchedClasses},
        {"highest price only, unreadable lowest",
         [](auto &p) { p.Check20 = true; p.Text4 = "abc"; p.Text5 = "12.5"; },
         "[Traenje] >= 0 and [Cena] <= 12.5",
         periodOff + "11|12:00:00 AM|12:00:00 AM|0|12.5|" + untouchedClasses},
        {"a point in a price under a decimal comma",
         [](auto &p) { p.Check20 = true; p.Text4 = "12.5"; p.Text5 = "12,50"; },
         "[Traenje] >= 0 and [Cena] Between 12.5 and 12",
         periodOff + "11|00:00:00|00:00:00|12,5|12|" + untouchedClasses, true},
        {"period under a decimal comma",
         [](auto &p) { p.Check10 = true; p.Data_End1 = QDate(2002, 12, 2); },
         "(([Data] = #12/1/2002# and [Vreme] >= #8:0:0#) or ([Data] = #12/2/2002# and [Vreme] <= #17:30:0#))",
         "11|1.12.2002|2.12.2002|08:00:00|17:30:00|" + durationOff + untouchedClasses, true},
        {"classes page with no class",
         [](auto &p) { p.Check30 = true; },
         "", periodOff + durationOff + "1 000000|old"},
        {"incoming only",
         [](auto &p) { p.Check30 = true; p.Check[6] = true; },
         "Razgovori.Charge=False", periodOff + durationOff + "1 000001|old"},
        {"international",
         [](auto &p) { p.Check30 = true; p.Check[1] = true; },
         "[Dialed] like '00*' and Razgovori.Charge=True", periodOff + durationOff + "1 100000|old"},
        {"international and mobile",
         [](auto &p) { p.Check30 = true; p.Check[1] = p.Check[3] = true; },
         "([Dialed] like '00*' or [Dialed] like '07*') and Razgovori.Charge=True",
         periodOff + durationOff + "1 101000|old"},
        {"long distance and a prefix",
         [](auto &p) { p.Check30 = true; p.Check[2] = p.Check[5] = true; p.Text2 = "389"; },
         "([Dialed] like '0[1-6,8-9]*' or [Dialed] like '389*') and Razgovori.Charge=True",
         periodOff + durationOff + "1 010010|389"},
        {"a prefix with a quote",
         [](auto &p) { p.Check30 = true; p.Check[5] = true; p.Text2 = "0'1"; },
         "[Dialed] like '0''1*' and Razgovori.Charge=True", periodOff + durationOff + "1 000010|0'1"},
        {"local and others alone",
         [](auto &p) { p.Check30 = true; p.Check[4] = true; },
         "not [Dialed] like '00*' and not [Dialed] like '0[1-6,8-9]*' and not [Dialed] like '07*' and "
         "Razgovori.Charge=True",
         periodOff + durationOff + "1 000100|old"},
        {"local and others with a prefix and international",
         [](auto &p) { p.Check30 = true; p.Check[4] = p.Check[5] = p.Check[1] = true; p.Text2 = "389"; },
         "not [Dialed] like '0[1-6,8-9]*' and not [Dialed] like '07*' and Razgovori.Charge=True",
         periodOff + durationOff + "1 100110|389"},
        {"local and others with the three other classes",
         [](auto &p) { p.Check30 = true; p.Check[1] = p.Check[2] = p.Check[3] = p.Check[4] = true; },
         "Razgovori.Charge=True", periodOff + durationOff + "1 111100|old"},
        {"incoming with classes asks for calls not charged",
         [](auto &p) { p.Check30 = true; p.Check[1] = p.Check[6] = true; },
         "[Dialed] like '00*' and Razgovori.Charge=False", periodOff + durationOff + "1 100001|old"},
        {"all three pages in their order",
         [](auto &p) {
             // The clauses of the three pages are joined with " and " in page order: period, then
             // duration and price, then classes.
             p.Check10 = p.Check20 = p.Check30 = true;
             p.Data_End1 = p.Data_Start1;
             p.Text5 = "4";
             p.Check[3] = true;
         },
         "([Data] = #12/1/2002# and [Vreme] between #8:0:0# and #17:30:0#) and [Traenje] >= 0 and [Cena] <= 4 and "
         "[Dialed] like '07*' and Razgovori.Charge=True",
         "11|12/1/2002|12/1/2002|8:00:00 AM|5:30:00 PM|11|12:00:00 AM|12:00:00 AM|0|4|1 001000|old"},
    };
    // Each case starts from the default region and switches to the comma form only when it asks.
    // The quiet responder records any message, and the check further down expects none.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        platform::ResetRegional();
        if (c.comma) commaLocale();
        FilterPages p = pages();
        c.set(p);
        CallConditions u = before();
        platform::ScriptedResponder quiet;
        // Izgradi_SQL returns the condition and writes the page variables into u.
        const QString condition = kolvex::Izgradi_SQL(p, u);
        EXPECT_EQ(condition, c.condition);
        EXPECT_EQ(written(u), c.variables);
        // The second build runs on the u the first one wrote, so it also checks that the variables
        // already written do not change the text.
        EXPECT_EQ(kolvex::Izgradi_SQL(p, u), condition) << "the same pages give the same text";
        // The node's four variables are the node click's.
        EXPECT_TRUE(u.UslovLokal && u.UslovKorisnik);
        EXPECT_EQ(u.UslovLokalBroj, "R1");
        EXPECT_EQ(u.UslovKorisnikIme, "Ana");
        EXPECT_TRUE(quiet.texts().isEmpty());
    }
}

// A value that cannot be read on a ticked page ends the build with one report. The same value on a
// page that is off is never read.
TEST_F(FilterBuilder, AFailedBuildIsReportedAndGivesNoCondition) {
    struct Case {
        const char *name;
        std::function<void(FilterPages &)> set;
        // The report's text is the procedure, "me", the error number and its description,
        // separated as in the expected strings.
        QString report; // "" when the build succeeds
    } cases[] = {
        {"a price beyond a Double", [](auto &p) { p.Check20 = true; p.Text5 = "1e999"; },
         "Izgradi_SQL, me, Error number 6\nOverflow"},
        {"a period without a day", [](auto &p) { p.Check10 = true; p.Data_End1 = QDate(); },
         "Izgradi_SQL, me, Error number 13\nType mismatch"},
        {"the same price on a page that is off", [](auto &p) { p.Check30 = true; p.Text5 = "1e999"; }, ""},
        {"no day on a page that is off", [](auto &p) { p.Check30 = true; p.Data_Start1 = QDate(); }, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FilterPages p = pages();
        c.set(p);
        CallConditions u = before();
        platform::ScriptedResponder ui;
        // The responder answers the single OK-only box only when a report is expected. An off-page
        // case gets no scripted answer and must show nothing.
        if (!c.report.isEmpty()) ui.thenOk();
        const QString condition = kolvex::Izgradi_SQL(p, u);
        // For the off-page cases only the absence of a message is checked, not the condition.
        if (c.report.isEmpty()) {
            EXPECT_TRUE(ui.texts().isEmpty());
            continue;
        }
        // A failed build returns an empty condition and shows exactly one OK-only box titled with
        // the application title.
        EXPECT_EQ(condition, "");
        EXPECT_EQ(ui.texts(), QStringList{c.report});
        ASSERT_EQ(ui.prompts().size(), 1);
        EXPECT_EQ(ui.prompts().front().buttons, platform::vbOKOnly);
        EXPECT_EQ(ui.titles(), QStringList{platform::AppTitle()});
        // The values are read before any variable is written.
        EXPECT_EQ(written(u), written(before()));
    }
}

// Calls: index, date, time, dialled, duration, charged, price.
const char *kCalls[][7] = {
    {"1", "2026-03-01", "08:00:00", "070123", "30", "1", "3"},
    {"2", "2026-03-01", "23:30:00", "0038923", "95", "1", "10"},
    {"3", "2026-03-02", "01:15:00", "021234", "120", "1", ""},
    {"4", "2026-03-02", "12:00:00", "", "3600", "0", "0"},
    {"5", "2026-03-02", "22:30:00", "2123456", "0", "1", "1.5"},
    {"6", "2026-03-31", "10:00:00", "0'12", "45", "1", "12.5"},
    {"7", "2026-04-01", "09:00:00", "080999", "200", "1", "4.5"},
    {"8", "2026-04-02", "23:59:30", "389111", "5", "1", "12"},
    {"9", "2025-12-31", "20:00:00", "00441", "60", "1", "2"},
    {"10", "2026-01-01", "07:00:00", "070555", "10", "0", ""},
};

// Each test gets a call database filled with the ten calls of kCalls, and each condition is run
// through the same query the call view uses.
class FilterRows : public calls_fixture::CallDatabase {
protected:
    dao::Database db;
    void SetUp() override {
        CallDatabase::SetUp();
        platform::ResetRegional();
        // The table links are defined before the call database is opened, in this order.
        kvshared::Definiraj_Linkovi_kon_Tabeli();
        db = kvshared::Otvori_Baza_na_Razgovori();
        // An empty text becomes Null; any other is quoted with inner quotes doubled. Call 4
        // therefore has no dialled number, and call 6's "0'12" goes in as '0''12'.
        auto lit = [](const QString &t) { return t.isEmpty() ? "Null" : "'" + QString(t).replace("'", "''") + "'"; };
        // Every call has source '101'. An empty price becomes Null (calls 3 and 10), which the
        // cases show is left out by any [Cena] clause.
        for (const auto &c : kCalls)
            db.Execute(QStringLiteral("INSERT INTO Razgovori (Indeks, Data, Vreme, Izvor, Dialed, Traenje, Charge, Cena) "
                                      "VALUES (%1, '%2', '%3', '101', %4, %5, %6, %7)")
                           .arg(c[0], c[1], c[2], lit(c[3]), c[4], c[5], QString(c[6]).isEmpty() ? "Null" : c[6]));
    }
    // The database is closed before the fixture's own teardown runs.
    void TearDown() override {
        db.Close();
        platform::ResetRegional();
        CallDatabase::TearDown();
    }
    // The calls of a condition, selected through the call view's join as
    // the view selects them; the view's aggregate must count the same.
    QList<int> rows(const QString &condition) {
        // Three columns through CallQuery with the condition and an empty third field. The indices
        // are sorted so a case's expected list does not depend on the snapshot's order.
        const kolvex::CallQuery query{QStringLiteral("Razgovori.Indeks, Razgovori.Data, Razgovori.Vreme"), condition, {}};
        auto rs = db.OpenRecordset(query.Text(), dao::dbOpenSnapshot);
        QList<int> out;
        for (; !rs.Eof(); rs.MoveNext()) out << rs.Value("Indeks").toInt();
        std::sort(out.begin(), out.end());
        CallConditions u;
        // The statistics over the same condition, computed with fresh variables, must count as
        // many calls as the query returned.
        EXPECT_EQ(kolvex::ComputeStatistics(db, condition, u).Broj(), out.size());
        return out;
    }
};

// Each case builds its condition from default pages and fresh variables, then compares the calls
// it selects. On a mismatch the condition text is printed.
TEST_F(FilterRows, EachConditionSelectsItsCalls) {
    struct Case {
        const char *name;
        std::function<void(FilterPages &)> set;
        QList<int> expected;
    };
    // The helpers below each tick one page and set only that page's controls, so a case can
    // combine several of them.
    auto period = [](QDate s, QTime t1, QDate e, QTime t2) {
        return [=](FilterPages &p) {
            p.Check10 = true;
            p.Data_Start1 = s;
            p.Data_End1 = e;
            p.Vreme_Start1 = t1;
            p.Vreme_End1 = t2;
        };
    };
    auto duration = [](QTime f, QTime u) {
        return [=](FilterPages &p) { p.Check20 = true; p.DTPicker3 = f; p.DTPicker4 = u; };
    };
    auto price = [](QString lo, QString hi) {
        return [=](FilterPages &p) { p.Check20 = true; p.Text4 = lo; p.Text5 = hi; };
    };
    // The boxes are copied into the case: an initializer_list's array lives
    // only as long as the call that made it.
    auto classes = [](std::initializer_list<int> boxList, QString prefix = {}) {
        return [boxes = std::vector<int>(boxList), prefix](FilterPages &p) {
            p.Check30 = true;
            // Box indices follow written()'s order: 1 international, 2 long distance, 3 mobile, 4
            // local and others, 5 prefix (taken from Text2), 6 incoming.
            for (int b : boxes) p.Check[b] = true;
            p.Text2 = prefix;
        };
    };
    // Calls 1 and 2 fall on d1 and calls 3 to 5 on d2.
    const QDate d1(2026, 3, 1), d2(2026, 3, 2);
    // Worked examples. "durations between" gives 95 to 120 s, which matches calls 2 and 3, but
    // call 3 has no price and fails [Cena] >= 0, leaving {2}. "durations up to" gives <= 30,
    // matching 1, 5 and 8; call 10 (10 s) has no price. "prices from a text with a comma" reads
    // "12,50" as 12, matching 6 and 8. "E before S" gives d2 from 12:00 or d1 up to 8:00, matching
    // 4, 5 and 1. "local and others" matches 5, 6 and 8: call 6's second character is a quote, so
    // it is not long distance.
    const std::vector<Case> cases = {
        {"no page", [](auto &) {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"a whole day up to an end of midnight", period(d2, hms(0, 0, 0), d2, hms(0, 0, 0)), {3, 4, 5}},
        {"hours of one day", period(d2, hms(1, 0, 0), d2, hms(12, 0, 0)), {3, 4}},
        {"reversed hours of one day select the hours between them", period(d2, hms(22, 0, 0), d2, hms(2, 0, 0)), {4}},
        {"the next day, bounds included", period(d1, hms(23, 30, 0), d2, hms(1, 15, 0)), {2, 3}},
        {"across days", period(d1, hms(8, 0, 0), QDate(2026, 3, 3), hms(12, 0, 0)), {1, 2, 3, 4, 5}},
        {"across a month to the last second", period(QDate(2026, 3, 31), hms(10, 0, 0), QDate(2026, 4, 2), hms(0, 0, 0)),
         {6, 7, 8}},
        {"across a year end", period(QDate(2025, 12, 31), hms(20, 0, 0), QDate(2026, 1, 1), hms(6, 59, 59)), {9}},
        {"E before S", period(d2, hms(12, 0, 0), d1, hms(8, 0, 0)), {1, 4, 5}},
        {"durations between, without the call that has no price", duration(hms(0, 1, 35), hms(0, 2, 0)), {2}},
        {"durations up to", duration(hms(0, 0, 0), hms(0, 0, 30)), {1, 5, 8}},
        {"durations from", duration(hms(0, 3, 20), hms(0, 0, 0)), {4, 7}},
        {"zero durations and prices leave out the calls without a price", duration(hms(0, 0, 0), hms(0, 0, 0)),
         {1, 2, 4, 5, 6, 7, 8, 9}},
        {"prices between", price("3", "10"), {1, 2, 7}},
        {"prices up to", price("", "2"), {4, 5, 9}},
        {"prices from a text with a comma", price("12,50", ""), {6, 8}},
        {"prices from a point", price("12.5", "x"), {6}},
        {"international", classes({1}), {2, 9}},
        {"long distance", classes({2}), {3, 7}},
        {"mobile, charged only", classes({3}), {1}},
        {"international or mobile", classes({1, 3}), {1, 2, 9}},
        {"local and others", classes({4}), {5, 6, 8}},
        {"local and others with international", classes({4, 1}), {2, 5, 6, 8, 9}},
        {"a prefix with a quote", classes({5}, "0'1"), {6}},
        {"long distance or a prefix", classes({2, 5}, "38"), {3, 7, 8}},
        {"incoming: the calls not charged", classes({6}), {4, 10}},
        {"charged calls of any class", classes({1, 2, 3, 4}), {1, 2, 3, 5, 6, 7, 8, 9}},
        {"period and class together",
         [&](auto &p) {
             // March 1 from 0:00 to March 31 up to 23:59:59, with local and others. That keeps 5
             // (2123456) and 6 (0'12); call 8 is in April.
             period(d1, hms(0, 0, 0), QDate(2026, 3, 31), hms(0, 0, 0))(p);
             classes({4})(p);
         },
         {5, 6}},
    };
    // Default FilterPages are used here, not pages(), so any page a case does not tick keeps its
    // defaults.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FilterPages p;
        c.set(p);
        CallConditions u;
        const QString condition = kolvex::Izgradi_SQL(p, u);
        EXPECT_EQ(rows(condition), c.expected) << condition.toStdString();
    }
}

} // namespace
