// The plans the call lists and their totals take on a file: a condition's
// terms kept off their indexes select the same calls, and a list opened and
// totalled by whichever road gives what a plain query over the same
// condition gives.
#include "desktop/callmodel/callstats.h"
#include "desktop/callmodel/plan.h"
#include "shell_fixture.h"

#include <gtest/gtest.h>

#include <QSet>
#include <vector>

namespace {

using kolvex::ConditionOffIndexes;

// Each top-level AND term comes back wrapped as +(term) and joined by " AND ". In SQLite a unary
// plus keeps a term from using an index. With the second argument true, a term on [Data] or
// [Vreme] alone stays bare. An OR of dated periods also gets a leading [Data] Between from its
// first to its last day, as in the fourth case, where #3/1/2026# and #3/2/2026# make the span
// while the OR itself stays off.
TEST(CallPlan, TermsKeptOffTheirIndexes) {
    struct Case {
        // allOff is the expected result with false, dateAndTimeKept the one with true.
        const char *condition, *allOff, *dateAndTimeKept;
    } cases[] = {
        {"[Dialed] like '07*'", "+([Dialed] like '07*')", "+([Dialed] like '07*')"},
        // A Between's AND belongs to it; brackets and quoted texts are
        // one term whatever ANDs they hold.
        {"[Traenje] Between 60 and 180 and Razgovori.Charge=True",
         "+([Traenje] Between 60 and 180) AND +(Razgovori.Charge=True)",
         "+([Traenje] Between 60 and 180) AND +(Razgovori.Charge=True)"},
        {"([Data] Between #3/1/2026# and #3/31/2026#) and ([Dialed] like '00*' or [Dialed] like '07*')",
         "+(([Data] Between #3/1/2026# and #3/31/2026#)) AND +(([Dialed] like '00*' or [Dialed] like '07*'))",
         "([Data] Between #3/1/2026# and #3/31/2026#) AND +(([Dialed] like '00*' or [Dialed] like '07*'))"},
        {"(([Data] = #3/1/2026# and [Vreme] >= #8:0:0#) or ([Data] = #3/2/2026# and [Vreme] <= #17:0:0#)) and "
         "[Dialed] like 'a and b*'",
         "+((([Data] = #3/1/2026# and [Vreme] >= #8:0:0#) or ([Data] = #3/2/2026# and [Vreme] <= #17:0:0#))) AND "
         "+([Dialed] like 'a and b*')",
         "[Data] Between #3/1/2026# and #3/2/2026# AND "
         "+((([Data] = #3/1/2026# and [Vreme] >= #8:0:0#) or ([Data] = #3/2/2026# and [Vreme] <= #17:0:0#))) AND "
         "+([Dialed] like 'a and b*')"},
        // A period of several days is kept to the index as its span; a
        // choice of times is not a range of the index at all.
        {"(([Data] = #12/30/2026# and [Vreme] >= #8:0:0#) or ([Data] between #12/31/2026# and #1/1/2027#) or "
         "([Data] = #1/2/2027# and [Vreme] <= #7:0:0#)) AND [Izvor]='1'",
         "+((([Data] = #12/30/2026# and [Vreme] >= #8:0:0#) or ([Data] between #12/31/2026# and #1/1/2027#) or "
         "([Data] = #1/2/2027# and [Vreme] <= #7:0:0#))) AND +([Izvor]='1')",
         "[Data] Between #12/30/2026# and #1/2/2027# AND +((([Data] = #12/30/2026# and [Vreme] >= #8:0:0#) or "
         "([Data] between #12/31/2026# and #1/1/2027#) or ([Data] = #1/2/2027# and [Vreme] <= #7:0:0#))) AND +([Izvor]='1')"},
        {"([Vreme] >= #22:0:0# or [Vreme] <= #6:0:0#)", "+(([Vreme] >= #22:0:0# or [Vreme] <= #6:0:0#))",
         "+(([Vreme] >= #22:0:0# or [Vreme] <= #6:0:0#))"},
        {"([Data] = #3/1/2026# or [Vreme] <= #6:0:0#)", "+(([Data] = #3/1/2026# or [Vreme] <= #6:0:0#))",
         "+(([Data] = #3/1/2026# or [Vreme] <= #6:0:0#))"},
        {"[Vreme] Between #22:0:0# and #23:0:0# AND Razgovori.Kod='A and 1'",
         "+([Vreme] Between #22:0:0# and #23:0:0#) AND +(Razgovori.Kod='A and 1')",
         "[Vreme] Between #22:0:0# and #23:0:0# AND +(Razgovori.Kod='A and 1')"},
        {"not [Dialed] like '00*' and not [Dialed] like '07*'", "+(not [Dialed] like '00*') AND +(not [Dialed] like '07*')",
         "+(not [Dialed] like '00*') AND +(not [Dialed] like '07*')"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.condition);
        EXPECT_EQ(ConditionOffIndexes(c.condition, false), c.allOff);
        // With true, an OR on [Vreme] alone, or one mixing a bare [Data] with [Vreme], gets no
        // span and stays off, as the sixth and seventh cases show.
        EXPECT_EQ(ConditionOffIndexes(c.condition, true), c.dateAndTimeKept);
    }
}

// A year of 24,000 calls with what a real year has: a third incoming with
// empty or missing numbers, codes missing or empty, numbers by class, busy
// and quiet extensions. Keys are spread, so that the totals of a broad
// condition are cut into ranges.
class CallPlans : public shell_fixture::Shell {
protected:
    void SetUp() override {
        Shell::SetUp();
        kvshared::Definiraj_Linkovi_kon_Tabeli();
        dao::Database db = calls();
        // Row i gets key 1 + 25i (1, 26, … 599976) and day i/66 from 2026-01-01, so the last call
        // falls on 2026-12-30. Its time is (i%66)*1309 seconds, from 00:00:00 to 23:38:05. Thus i
        // = 1 gives key 26 at 00:21:49, Izvor 107, charged, Dialed '00107919', Cena 0.37 and a
        // NULL Kod. i = 0 gives Izvor '100' as text, an uncharged call with Dialed '', no Cena and
        // Kod 'A0'.
        db.Execute(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 23999) "
            "INSERT INTO Razgovori (Indeks, Data, Vreme, Izvor, Destinacija, Traenje, Charge, Dialed, Cena, Kod, Tip, Centrala) "
            "SELECT 1 + i * 25, date('2026-01-01', '+' || (i / 66) || ' days'), time((i % 66) * 1309, 'unixepoch'), "
            "CASE WHEN i % 5 = 0 THEN '100' ELSE 100 + (i * 7) % 40 END, 700 + i % 4, (i * 13) % 700, i % 3 <> 0, "
            "CASE i % 3 WHEN 0 THEN CASE WHEN i % 2 = 0 THEN '' END "
            "ELSE CASE i % 4 WHEN 0 THEN '07' WHEN 1 THEN '00' WHEN 2 THEN '02' ELSE '3' END || (100000 + (i * 7919) % 90000) END, "
            "CASE WHEN i % 3 <> 0 AND i % 11 <> 0 THEN (i % 50) * 0.37 END, "
            "CASE WHEN i % 7 = 0 THEN 'A' || (i % 5) WHEN i % 7 = 1 THEN NULL ELSE '' END, 'Outgoing', 'SMDR Fixed' FROM n");
        // Forty extensions, 100 to 139, the first ten in Sektor 1 and the rest in Sektor 2.
        db.Execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 39) "
                   "INSERT INTO Lokali (Lokal, Kod, Sektor) SELECT 100 + i, 'K' || (100 + i), CASE WHEN i < 10 THEN 1 ELSE 2 END FROM n");
        // ANALYZE fills SQLite's statistics tables, so the planner weighs the indexes as it would
        // on a file of real data.
        db.Execute("ANALYZE");
        db.Close();
    }

    // Returns the keys of a recordset's rows, sorted, after checking that the rows came in
    // date-and-time order; it closes the recordset it was given.
    std::vector<qint64> indexes(dao::Recordset rs) {
        std::vector<qint64> v;
        QString lastKey;
        for (; !rs.Eof(); rs.MoveNext()) {
            // A fixed-width ISO date followed by HH:mm:ss, so string order is time order: i = 1
            // gives "2026-01-0100:21:49".
            const QString key = rs.Value("Data").toDate().toString(Qt::ISODate) + rs.Value("Vreme").toTime().toString("HH:mm:ss");
            EXPECT_LE(lastKey, key) << "not in date and time order";
            lastKey = key;
            v.push_back(rs.Value("Indeks").toLongLong());
        }
        rs.Close();
        // Sorted so that two results are compared as sets of keys, whatever order each returned
        // them in.
        std::sort(v.begin(), v.end());
        return v;
    }
};

TEST_F(CallPlans, EveryRoadGivesTheCallsAndFiguresOfAPlainQuery) {
    // Periods past the data still select: in the twelfth condition only 2026-12-30 holds calls, i
    // from 23958 to 23999, and 08:00 is first passed at i%66 = 23, which is 08:21:47.
    const char *conditions[] = {
        "[Dialed] like '07*' and Razgovori.Charge=True",
        "([Dialed] like '00*' or [Dialed] like '07*') and Razgovori.Charge=True",
        "not [Dialed] like '00*' and not [Dialed] like '0[1-6,8-9]*' and not [Dialed] like '07*' and Razgovori.Charge=True",
        "[Dialed] like '07123*'",
        "([Izvor] IN ('100', '101', '102'))",
        "[Izvor]='137'",
        "Razgovori.Kod='A3'",
        "Razgovori.Kod='A3' and [Dialed] like '07*' and [Cena] >= 10",
        "Razgovori.Kod=''",
        "([Data] Between #3/1/2026# and #3/31/2026#) and [Dialed] like '00*' and Razgovori.Charge=True",
        "(([Data] = #6/1/2026# and [Vreme] >= #8:0:0#) or ([Data] between #6/2/2026# and #6/4/2026#) or "
        "([Data] = #6/5/2026# and [Vreme] <= #16:0:0#))",
        "(([Data] = #12/30/2026# and [Vreme] >= #8:0:0#) or ([Data] between #12/31/2026# and #1/1/2027#) or "
        "([Data] = #1/2/2027# and [Vreme] <= #7:0:0#)) AND [Dialed] like '07*'",
        "(([Data] = #5/11/2026# and [Vreme] >= #8:0:0#) or ([Data] = #5/12/2026# and [Vreme] <= #16:0:0#)) and "
        "([Vreme] Between #8:0:0# and #16:0:0#)",
        "[Traenje] Between 60 and 180",
        "[Cena] >= 17",
        "([Vreme] >= #22:0:0# or [Vreme] <= #6:0:0#)",
        "Razgovori.Charge=False",
        "[Izvor]='100' and Razgovori.Charge=False and [Traenje] >= 120",
    };
    dao::Database db = calls();
    for (const char *c : conditions) {
        SCOPED_TRACE(c);
        const QString condition = QString::fromLatin1(c);
        // The same calls with the terms kept off their indexes.
        auto count = [&](const QString &u) {
            // A snapshot, with its count read before it is closed.
            auto rs = db.OpenRecordset("SELECT Count(*) AS n FROM Razgovori WHERE " + u, dao::dbOpenSnapshot);
            const long n = rs.Value("n").toLongLong();
            rs.Close();
            return n;
        };
        const long n = count(condition);
        // Every condition must match some call, or the equalities below would also hold for empty
        // results.
        EXPECT_GT(n, 0);
        EXPECT_EQ(count(ConditionOffIndexes(condition, false)), n);
        // Both rewritten forms must select exactly as many calls as the original condition.
        EXPECT_EQ(count(ConditionOffIndexes(condition, true)), n);

        // The list, as opened for the grid, against the plain query.
        kolvex::CallQuery query;
        query.Koloni = QStringLiteral("Razgovori.Indeks, Razgovori.Data, Razgovori.Vreme");
        query.Condition = condition;
        // The order that indexes() checks the rows against.
        query.Order = QStringLiteral("Razgovori.Data, Razgovori.Vreme");
        const auto planned = indexes(kolvex::OpenCallView(db, query));
        EXPECT_EQ(long(planned.size()), n);
        // The planned view must give the same keys as the query's own text opened directly.
        EXPECT_EQ(planned, indexes(db.OpenRecordset(query.Text(), dao::dbOpenSnapshot)));

        // The totals against one plain aggregate.
        auto plain = db.OpenRecordset(
            "SELECT Count(*) AS n, Sum(Razgovori.Charge=True) AS o, Sum(Traenje) AS t, SumCurrency(Cena) AS c FROM Razgovori "
            "WHERE " + condition,
            dao::dbOpenSnapshot);
        // An empty CallConditions, so the figures rest on the condition alone.
        const kolvex::CallStatistics st = kolvex::ComputeStatistics(db, condition, kolvex::CallConditions{});
        EXPECT_EQ(st.Broj(), plain.Value("n").toLongLong());
        EXPECT_EQ(st.outgoingCount, plain.Value("o").toLongLong());
        EXPECT_EQ(st.Traenje(), plain.Value("t").toLongLong());
        const QVariant c = plain.Value("c");
        // The amount must be present exactly when the plain aggregate gives a value rather than
        // NULL.
        ASSERT_EQ(st.cena.has_value(), !c.isNull());
        if (st.cena) {
            EXPECT_EQ(st.cena->units, c.toLongLong());
        }
        plain.Close();
    }
}

} // namespace
