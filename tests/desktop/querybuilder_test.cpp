// The query builder, the statistics and the re-pricing on a small call
// database: the rows a search selects, not the text it is written in.
#include "common/calls_fixture.h"
#include "desktop/callmodel/callstats.h"
#include "desktop/callmodel/querybuilder.h"
#include "desktop/callmodel/reprice.h"
#include "shared/databases.h"
#include "shared/tariffs.h"

#include <gtest/gtest.h>

namespace {

using kolvex::ChosenExtension;
using kolvex::SearchState;
using kolvex::CallConditions;

// Tests the call search on a small call database: each test fills a SearchState, passes it through
// Izgradi_SQL with kDepartments, and checks the rows its query selects, the CallConditions texts
// it writes, or the figures ComputeStatistics and Recalculate_Ceni_na_Razgovori derive from its
// condition. The fixture's SetUp opens the database and loads the eight calls of kCalls and three
// Lokali rows before every test. The rows helper runs a built query and returns its sorted Indeks
// values. Cases are compared by rows selected, so the exact SQL text is free to change.
const QString kColumns = QStringLiteral("Razgovori.Indeks");

// Calls: index, date, time, extension, line, dialled, duration, charged, price,
// code ("~" for Null).
const char *const kCalls[][10] = {
    {"1", "2026-03-01", "08:00:00", "101", "L1", "070123", "30", "1", "3", "A1"},
    {"2", "2026-03-01", "23:30:00", "102", "L1", "0038923", "95", "1", "10", "A2"},
    {"3", "2026-03-02", "01:15:00", "101", "L2", "021234", "120", "1", "~", "~"},
    {"4", "2026-03-02", "12:00:00", "103", "L2", "", "3600", "0", "0", "~"},
    {"5", "2026-03-03", "17:00:00", "101", "L1", "2123456", "0", "1", "1.5", "A1"},
    {"6", "2026-03-31", "10:00:00", "102", "L1", "0ORDER BY", "10", "1", "~", "O'Brien"},
    {"7", "2026-04-01", "09:00:00", "103", "L2", "080999", "200", "1", "4.5", "~"},
    {"8", "2026-03-15", "03:00:00", "104", "L1", "0'1", "5", "1", "~", "~"},
};

// Each test gets a fresh call database from the base fixture, and db stays open until TearDown
// closes it.
class QueryBuilder : public calls_fixture::CallDatabase {
protected:
    dao::Database db;
    void SetUp() override {
        CallDatabase::SetUp();
        kvshared::Definiraj_Linkovi_kon_Tabeli();
        db = kvshared::Otvori_Baza_na_Razgovori();
        insertCalls(db, {"Indeks", "Data", "Vreme", "Izvor", "Destinacija", "Dialed", "Traenje", "Charge", "Cena", "Kod"},
                    kCalls);
        // Extensions 101 and 102 are in sector 1 and 103 in sector 2; only 101 has code R1, which
        // is the code the department lookup reports for department 1.
        db.Execute("INSERT INTO Lokali (Lokal, Kod, Sektor) VALUES ('101', 'R1', 1), ('102', '', 1), ('103', 'X3', 2)");
    }
    void TearDown() override {
        db.Close();
        CallDatabase::TearDown();
    }
    // Rows are sorted after reading, so the comparison with a case's expected list does not depend
    // on the order the snapshot returns them.
    QList<int> rows(const kolvex::CallQuery &u) {
        auto rs = db.OpenRecordset(u.Text(), dao::dbOpenSnapshot);
        QList<int> out;
        for (; !rs.Eof(); rs.MoveNext()) out << rs.Value("Indeks").toInt();
        std::sort(out.begin(), out.end());
        return out;
    }
    // The default period is the whole of March, so call 7 on 1 April drops out once the days group
    // is ticked; the dates act only when that box is ticked.
    static SearchState form() {
        SearchState s;
        s.dataStart = QDate(2026, 3, 1);
        s.dataEnd = QDate(2026, 3, 31);
        return s;
    }
};

// Department 1 yields a condition on both of its extensions, e.g. field Izvor gives "Izvor='101'
// OR Izvor='102'"; any other department yields an empty text, and an empty department condition
// selects no calls at all.
const kolvex::DepartmentLookup kDepartments{
    [](const QString &field, long departmentId) {
        return departmentId == 1 ? field + "='101' OR " + field + "='102'" : QString();
    },
    [](long departmentId) { return departmentId == 1 ? QStringLiteral("R1") : QString(); }};

TEST_F(QueryBuilder, ConditionSetsSelectTheirRows) {
    struct Case {
        const char *name;
        std::function<void(SearchState &)> set;
        QList<int> expected;
    };
    const std::vector<Case> cases = {
        {"nothing ticked", [](auto &) {}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"March", [](auto &s) { s.days = true; }, {1, 2, 3, 4, 5, 6, 8}},
        {"one day and hours",
         [](auto &s) {
             s.days = s.timeOfDay = true;
             s.dataEnd = s.dataStart;
             // The six time fields are start hour, minute, second, then end hour, minute, second.
             s.vreme = {"08", "00", "00", "17", "00", "00"};
         },
         {1}},
        {"two days, from 23:00 on the first to 02:00 on the second",
         [](auto &s) {
             s.days = s.timeOfDay = true;
             s.dataEnd = QDate(2026, 3, 2);
             // With several days the window runs continuously from the first day's start time to
             // the last day's end time, so 23:30 on the 1st and 01:15 on the 2nd match.
             s.vreme = {"23", "00", "00", "02", "00", "00"};
         },
         {2, 3}},
        {"three days and more",
         [](auto &s) {
             s.days = s.timeOfDay = true;
             s.dataEnd = QDate(2026, 3, 3);
             // From 12:00 on the 1st to 12:00 on the 3rd: call 1 at 08:00 on the 1st is before the
             // window and call 5 at 17:00 on the 3rd is after it, while call 4 at 12:00 on the 2nd
             // lies inside.
             s.vreme = {"12", "00", "00", "12", "00", "00"};
         },
         {2, 3, 4}},
        {"time window across midnight",
         [](auto &s) {
             s.timeOfDay = true;
             // Without days the time is a daily window; a start after the end wraps past midnight,
             // so 23:30 and 01:15 match while 03:00 does not.
             s.vreme = {"22", "00", "00", "02", "00", "00"};
         },
         {2, 3}},
        {"time up to an end of midnight is the whole day",
         [](auto &s) {
             s.timeOfDay = true;
             // An end of 00:00:00 means the end of the day, and the start is inclusive: call 5 at
             // exactly 17:00 matches.
             s.vreme = {"17", "00", "00", "00", "00", "00"};
         },
         {2, 5}},
        {"time from midnight",
         [](auto &s) {
             s.timeOfDay = true;
             // The end is inclusive: call 8 at exactly 03:00 matches.
             s.vreme = {"00", "00", "00", "03", "00", "00"};
         },
         {3, 8}},
        {"duration at least 95 s",
         [](auto &s) {
             s.duration = true;
             // Duration fields are minimum hours, minutes, seconds, then maximum; 0:1:35 is 95 s,
             // inclusive, and an all-zero maximum sets no upper bound, so the 3600 s incoming call
             // matches too.
             s.traenje = {"0", "1", "35", "0", "0", "0"};
         },
         {2, 3, 4, 7}},
        {"duration up to 10 s",
         [](auto &s) {
             s.duration = true;
             // The padded " 0 " is still read as zero; a zero minimum keeps call 5 with its 0 s.
             s.traenje = {"0", "0", "0", " 0 ", "0", "10"};
         },
         {5, 6, 8}},
        {"price 1.5 to 4", [](auto &s) { s.price = true; s.Text4 = "1.5"; s.Text5 = "4"; }, {1, 5}},
        {"price from 4.5", [](auto &s) { s.price = true; s.Text4 = "4.5"; }, {2, 7}},
        {"international and mobile",
         [](auto &s) { s.dialled = s.international = s.mobile = true; },
         {1, 2}},
        {"long distance", [](auto &s) { s.dialled = s.longDistance = true; }, {3, 7}},
        {"local and others", [](auto &s) { s.dialled = s.localAndOthers = true; }, {5, 6, 8}},
        {"incoming", [](auto &s) { s.dialled = s.incoming = true; }, {4}},
        {"class box alone", [](auto &s) { s.dialled = true; }, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"classes ticked inside a cleared class box", [](auto &s) { s.international = s.incoming = true; }, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"a prefix holding ORDER BY", [](auto &s) { s.dialled = s.userPrefix = true; s.Text2 = "0ORDER BY"; }, {6}},
        {"a prefix holding a quote", [](auto &s) { s.dialled = s.userPrefix = true; s.Text2 = "0'"; }, {8}},
        {"a prefix with a pattern character", [](auto &s) { s.dialled = s.userPrefix = true; s.Text2 = "0?1"; }, {3, 8}},
        {"a code with a quote",
         [](auto &s) { s.user = s.hasUser = true; s.accessCode = "O'Brien"; s.nameText = "Brien"; },
         {6}},
        {"an extension",
         [](auto &s) { s.extension = true; s.extensionNumber = {ChosenExtension::Lokal, 0, "103", "X3"}; },
         {4, 7}},
        {"an extension chosen but its box clear",
         [](auto &s) { s.extensionNumber = {ChosenExtension::Lokal, 0, "103", "X3"}; },
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"a department",
         [](auto &s) { s.extension = true; s.extensionNumber = {ChosenExtension::Sektor, 1, "", "@ Sales"}; },
         {1, 2, 3, 5, 6}},
        {"a department without extensions",
         [](auto &s) { s.extension = true; s.extensionNumber = {ChosenExtension::Sektor, 2, "", "@ Empty"}; },
         {}},
        {"department, March, outgoing mobile or prefix 2",
         [](auto &s) {
             s.extension = s.days = s.dialled = s.mobile = s.userPrefix = true;
             s.extensionNumber = {ChosenExtension::Sektor, 1, "", "@ Sales"};
             s.Text2 = "2";
         },
         {1, 5}},
    };
    // Every case starts from the same March form, so no setting leaks from one case into the next.
    for (const Case &c : cases) {
        SearchState s = form();
        c.set(s);
        CallConditions u;
        const auto r = kolvex::Izgradi_SQL(s, u, kColumns, kDepartments);
        ASSERT_TRUE(r.success) << c.name << ": " << r.message.toStdString();
        // The builder puts the condition in the query's text but leaves the sort order empty.
        EXPECT_TRUE(r.query.Order.isEmpty());
        EXPECT_EQ(rows(r.query), c.expected) << c.name << "\n" << r.query.Text().toStdString();
    }
}

// All groups ticked at once, checking the display texts written into CallConditions.
TEST_F(QueryBuilder, ConditionsAndTextsOfTheWindow) {
    SearchState s = form();
    s.extension = s.price = s.dialled = s.userPrefix = s.user = s.days = s.timeOfDay = s.duration = true;
    s.extensionNumber = {ChosenExtension::Sektor, 1, "", "@ Sales"};
    s.vreme = {"13", "30", "00", "00", "00", "00"};
    s.traenje = {"1", "2", "3", "0", "0", "0"};
    s.Text4 = "12.5";
    s.Text5 = "-3";
    s.Text2 = "0'1";
    s.hasUser = true;
    s.nameText = "Ana";
    CallConditions u;
    const auto r = kolvex::Izgradi_SQL(s, u, kColumns, kDepartments);
    ASSERT_TRUE(r.success);
    EXPECT_TRUE(u.UslovLokal);
    EXPECT_EQ(u.UslovLokalBroj, "R1");
    // Dates and times come out in month/day/year and 12-hour forms; an end time of 00:00:00 shows
    // as 12:00:00 AM.
    EXPECT_EQ(u.UslovDataStart, "3/1/2026");
    EXPECT_EQ(u.UslovDataEnd, "3/31/2026");
    EXPECT_EQ(u.UslovVremeStart, "1:30:00 PM");
    EXPECT_EQ(u.UslovVremeEnd, "12:00:00 AM");
    EXPECT_EQ(u.UslovTraenjeOd, "1:02:03");
    // The lower price is kept with a leading space, while a negative upper price is passed through
    // unchanged.
    EXPECT_EQ(u.UslovCenaOd, " 12.5");
    EXPECT_EQ(u.UslovCenaDo, "-3");
    EXPECT_TRUE(u.UslovBroj && u.UslovBrojKorisnicki);
    EXPECT_EQ(u.UslovBrojKorisnickiBroj, "0'1");
    EXPECT_FALSE(u.UslovBrojDojdoven);
    EXPECT_EQ(u.UslovKorisnikIme, "Ana");
    EXPECT_EQ(r.periodFrom, QDate(2026, 3, 1));
    EXPECT_EQ(r.periodTo, QDate(2026, 3, 31));
    // The quote in the prefix appears doubled inside the like pattern, followed by the "*"
    // wildcard.
    EXPECT_TRUE(r.query.Condition.contains("[Dialed] like '0''1*'")) << r.query.Condition.toStdString();
    EXPECT_TRUE(r.query.Condition.contains("#13:30:00#")) << r.query.Condition.toStdString();
}

// A build that fails returns its error and writes none of the condition flags, even for groups
// ticked alongside the failing one.
TEST_F(QueryBuilder, AFailedBuildSetsNothingAndRunsNothing) {
    // A duration field that is no number stops a ticked duration group...
    SearchState s = form();
    s.duration = true;
    s.dialled = true;
    // Index 4 is the maximum's minutes field, which cannot be read as a number.
    s.traenje[4] = "5a";
    CallConditions u;
    auto r = kolvex::Izgradi_SQL(s, u, kColumns, kDepartments);
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.message, "Izgradi_SQL, me, Error number 13\nType mismatch");
    EXPECT_FALSE(u.UslovBroj);
    EXPECT_FALSE(r.periodFrom.isValid());
    // ... and is ignored while the group is clear.
    s.duration = false;
    EXPECT_TRUE(kolvex::Izgradi_SQL(s, u, kColumns, kDepartments).success);
    // An invalid day never enters a condition.
    s = form();
    s.days = true;
    s.dataEnd = QDate();
    EXPECT_FALSE(kolvex::Izgradi_SQL(s, u, kColumns, kDepartments).success);
    // A department without the department procedures: the extension message.
    s = form();
    s.extensionNumber = {ChosenExtension::Sektor, 1, "", "@ Sales"};
    // The extension box is clear here, yet a chosen department with an empty lookup still fails
    // the build.
    r = kolvex::Izgradi_SQL(s, u, kColumns, {});
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.message, "Internal error. Could not find specified extension information.");
}

// Durations are written as hours:minutes'seconds" without padding, e.g. 3725 s is 1 h 2 min 5 s,
// and hours do not wrap at 24.
TEST_F(QueryBuilder, DurationTextsBothWays) {
    struct Case { long s; const char *text; } cases[] = {
        {0, "0:0'0\""}, {59, "0:0'59\""}, {3725, "1:2'5\""}, {25 * 3600 + 61, "25:1'1\""}};
    for (const Case &c : cases) {
        EXPECT_EQ(kolvex::Sekundi_vo_Tekst(c.s), c.text);
        EXPECT_EQ(kolvex::Tekst_vo_Sekundi(c.text), c.s);
    }
    EXPECT_EQ(kolvex::Tekst_vo_Sekundi("0:00'00\""), 0);
    EXPECT_EQ(kolvex::Tekst_vo_Sekundi("1:02'05\""), 3725);
    // Texts missing the colon or apostrophe, or with the marks out of order, throw an invalid-call
    // error rather than returning a number.
    for (const char *bad : {"1'2\"", "1:2\"", "1\"2:3'"}) {
        try {
            kolvex::Tekst_vo_Sekundi(bad);
            ADD_FAILURE() << bad;
        } catch (const platform::RuntimeError &e) {
            EXPECT_EQ(e.Number, platform::errInvalidCall);
        }
    }
}

TEST_F(QueryBuilder, StatisticsAndTotals) {
    auto stats = [&](const std::function<void(SearchState &)> &set) {
        SearchState s = form();
        set(s);
        CallConditions u;
        const auto r = kolvex::Izgradi_SQL(s, u, kColumns, kDepartments);
        return kolvex::ComputeStatistics(db, r.query.Condition, u);
    };
    // Every call: 7 outgoing (460 s), 1 incoming (3600 s), total price 19.
    auto all = stats([](auto &) {});
    EXPECT_EQ(all.OutgoingCountText(), "7");
    EXPECT_EQ(all.OutgoingDurationText(), "0:7'40\"");
    EXPECT_EQ(all.IncomingCountText(), "1");
    EXPECT_EQ(all.IncomingDurationText(), "1:0'0\"");
    EXPECT_EQ(all.CountText(), "8");
    EXPECT_EQ(all.DurationText(), "1:7'40\"");
    EXPECT_EQ(all.PriceText(), "19.00");
    // Incoming searched: the outgoing side keeps its initial captions.
    auto in = stats([](auto &s) { s.dialled = s.incoming = true; });
    EXPECT_EQ(in.OutgoingCountText(), "0");
    // The untouched side shows the padded initial text "0:00'00\"", while a side that is computed
    // with no calls shows the unpadded "0:0'0\"".
    EXPECT_EQ(in.OutgoingDurationText(), "0:00'00\"");
    EXPECT_EQ(in.CountText(), "1");
    EXPECT_EQ(in.DurationText(), "1:0'0\"");
    // Mobile searched: the incoming side keeps its initial captions.
    auto mobile = stats([](auto &s) { s.dialled = s.mobile = true; });
    EXPECT_EQ(mobile.OutgoingCountText(), "1");
    EXPECT_EQ(mobile.IncomingDurationText(), "0:00'00\"");
    EXPECT_EQ(mobile.PriceText(), "3.00");
    // Nothing found, and calls without any price: the sum shows 0.00.
    auto none = stats([](auto &s) { s.extension = true; s.extensionNumber = {ChosenExtension::Sektor, 2, "", "@ Empty"}; });
    EXPECT_EQ(none.CountText(), "0");
    EXPECT_EQ(none.OutgoingDurationText(), "0:0'0\"");
    EXPECT_FALSE(none.cena.has_value());
    EXPECT_EQ(none.PriceText(), "0.00");
}

// A large table's figures of every call are summed in parts, on several
// connections at once: they are the figures of one pass over all calls.
TEST_F(QueryBuilder, FiguresOfEveryCallInPartsAreThoseOfOnePass) {
    // Rows 100 to 450100 add 450001 calls to the eight already in place, giving 450009; every
    // fifth call is uncharged and every seventh has a Null price.
    db.Execute("WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 450100) "
               "INSERT INTO Razgovori (Indeks, Data, Vreme, Izvor, Traenje, Charge, Cena) "
               "SELECT i, '2026-03-05', '10:00:00', '101', i % 900, i % 5 <> 0, "
               "CASE WHEN i % 7 = 0 THEN NULL ELSE (i % 90) * 1.5 END FROM n");
    const CallConditions u;
    // An empty condition takes the path that sums in parts; a condition matching every row forces
    // a single pass over the same calls.
    const auto parts = kolvex::ComputeStatistics(db, "", u);
    const auto one = kolvex::ComputeStatistics(db, "Razgovori.Indeks > 0", u); // one pass, the same calls
    EXPECT_EQ(parts.Broj(), 450009);
    EXPECT_EQ(parts.outgoingCount, one.outgoingCount);
    EXPECT_EQ(parts.incomingCount, one.incomingCount);
    EXPECT_EQ(parts.outgoingDuration, one.outgoingDuration);
    EXPECT_EQ(parts.incomingDuration, one.incomingDuration);
    ASSERT_TRUE(parts.cena && one.cena);
    EXPECT_EQ(*parts.cena, *one.cena); // exact money: the order of adding does not matter
    EXPECT_EQ(parts.PriceText(), one.PriceText());
}

// Money is summed in whole ten-thousandths, in one pass and in parts alike:
// a million prices of 0.01 are 10,000.00, not a float's near miss.
TEST_F(QueryBuilder, TotalPriceIsExactOverAMillionCalls) {
    db.Execute("DELETE FROM Razgovori");
    db.Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
               "INSERT INTO Razgovori (Indeks, Data, Vreme, Izvor, Traenje, Charge, Cena) "
               "SELECT i, '2026-03-05', '10:00:00', '101', 1, 1, 0.01 FROM n");
    const CallConditions u;
    // 10,000 in ten-thousandths is 100,000,000 units, the same as one million prices of 100 units
    // each.
    const auto tenThousand = platform::Currency::FromUnits(10000LL * 10000);
    const auto parts = kolvex::ComputeStatistics(db, "", u);                // in parts, in threads
    const auto one = kolvex::ComputeStatistics(db, "Razgovori.Indeks > 0", u); // one pass
    for (const auto &st : {parts, one}) {
        ASSERT_TRUE(st.cena.has_value());
        EXPECT_EQ(*st.cena, tenThousand);
        EXPECT_EQ(st.PriceText(), "10,000.00");
    }
}

// Every price is first set to 99, so any row the re-pricing skips still shows 99.
TEST_F(QueryBuilder, RepricingWritesTheConditionsRowsOnly) {
    db.Execute("UPDATE Razgovori SET Cena = 99");
    SearchState s = form();
    s.extension = true;
    s.extensionNumber = {ChosenExtension::Lokal, 0, "101", "R1"};
    CallConditions u;
    auto r = kolvex::Izgradi_SQL(s, u, kColumns, kDepartments);
    // A sort on a joined column does not reach the re-pricing: it takes the
    // condition alone.
    r.query.Order = "Lokali.Kod, Razgovori.Data";
    std::vector<std::pair<long, long>> steps;
    // Extension 101 has calls 1, 3 and 5; with batches of 2, progress is reported before the first
    // batch and after each one: 0, then 2, then 3 of 3.
    const auto res = kolvex::Recalculate_Ceni_na_Razgovori(db, r.query.Condition, [&](long done, long all) {
        steps.emplace_back(done, all);
        return true;
    }, 2);
    EXPECT_EQ(res.vkupno, 3);
    EXPECT_EQ(res.computed, 3);
    EXPECT_EQ(steps, (std::vector<std::pair<long, long>>{{0, 3}, {2, 3}, {3, 3}}));
    kvshared::Napolni_Tarifi(db);
    const double pulse = kvshared::PricePerPulse();
    auto price = [&](int rowIndex) {
        auto rs = db.OpenRecordset(QStringLiteral("SELECT Cena FROM Razgovori WHERE Indeks = %1").arg(rowIndex));
        return rs.Value("Cena").toDouble();
    };
    // A re-priced call costs the price per pulse times the pulses Presmetaj gives for its number,
    // duration, time and date.
    EXPECT_DOUBLE_EQ(price(1), pulse * kvshared::Presmetaj(QStringView(u"070123"), 30, QTime(8, 0), QDate(2026, 3, 1)));
    EXPECT_DOUBLE_EQ(price(3), pulse * kvshared::Presmetaj(QStringView(u"021234"), 120, QTime(1, 15), QDate(2026, 3, 2)));
    EXPECT_DOUBLE_EQ(price(2), 99); // another extension
    // All calls; an incoming call gets 0; stopping after the first batch
    // keeps what was written.
    const auto all = kolvex::Recalculate_Ceni_na_Razgovori(db, "", [](long done, long) { return done == 0; }, 5);
    EXPECT_TRUE(all.cancelled);
    EXPECT_EQ(all.computed, 5);
    EXPECT_DOUBLE_EQ(price(4), 0);
    EXPECT_DOUBLE_EQ(price(6), 99);
    // Without a callback or a batch size every call is re-priced, so call 6 changes as well.
    kolvex::Recalculate_Ceni_na_Razgovori(db, "");
    EXPECT_NE(price(6), 99);
    // Prices are money: stored to four places, as a field would keep them.
    db.Execute("UPDATE Tarifi SET Sekundi_impuls = 0.123456789 WHERE Broj = '-'");
    kolvex::Recalculate_Ceni_na_Razgovori(db, "");
    const double pulses = kvshared::Presmetaj(QStringView(u"070123"), 30, QTime(8, 0), QDate(2026, 3, 1));
    ASSERT_GT(pulses, 0);
    EXPECT_DOUBLE_EQ(price(1), std::round(0.123456789 * pulses * 10000) / 10000);
}

} // namespace
