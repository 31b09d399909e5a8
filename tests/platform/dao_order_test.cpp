// A recordset keeps one order for its life. The extensions here are added
// in an order that is neither their code's nor their department's, and the
// department falls as the code rises, so an index walk (the department
// index covers a query of row ids alone) gives another order than the
// table. Pages of 8 rows in a cache of 8 pages: a walk of 300 rows reads the
// first page, then the keyset, then pages by key, and drops pages on the way.
#include "calls_sample.h"
#include "platform/dao.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

using sample::errorOf;

constexpr int kExtensions = 300;

struct Extension {
    qint64 rowid;
    int code;
    int department;
};

// Extension i (row id i + 1) has code 100 + 7i mod 300; four codes share a
// department, which falls as the code rises.
std::vector<Extension> extensions() {
    std::vector<Extension> all;
    for (int i = 0; i < kExtensions; ++i) {
        const int code = 100 + (i * 7) % kExtensions;
        all.push_back({i + 1, code, (399 - code) / 4});
    }
    return all;
}

struct Source {
    const char *name;
    QString source;
    int type;
    // Whether a comes before b in the result; a null filter keeps every row.
    std::function<bool(const Extension &, const Extension &)> before;
    std::function<bool(const Extension &)> keeps;
    size_t top = 0; // TOP n: only the first n
};

void PrintTo(const Source &s, std::ostream *os) { *os << s.name; }

bool byRowid(const Extension &a, const Extension &b) { return a.rowid < b.rowid; }
// Equal departments in row id order, which a descending order turns too.
bool byDepartment(const Extension &a, const Extension &b) {
    return std::pair(a.department, a.rowid) < std::pair(b.department, b.rowid);
}
bool byDepartmentDescending(const Extension &a, const Extension &b) { return byDepartment(b, a); }

const Source kSources[] = {
    {"NoOrder", "SELECT * FROM Lokali", dao::dbOpenDynaset, byRowid, nullptr},
    {"NoOrderSnapshot", "select * from Lokali", dao::dbOpenSnapshot, byRowid, nullptr},
    {"TableByName", "Lokali", dao::dbOpenTable, byRowid, nullptr},
    {"DynasetByName", "Lokali", dao::dbOpenDynaset, byRowid, nullptr},
    {"IndexedCondition", "SELECT Lokal, Sektor FROM Lokali WHERE Sektor < 50", dao::dbOpenDynaset, byRowid,
     [](const Extension &e) { return e.department < 50; }},
    {"Join", "SELECT Lokali.Lokal, Lokali.Sektor, Sektori.Ime FROM Lokali LEFT JOIN Sektori ON Lokali.Sektor = Sektori.Sektor",
     dao::dbOpenDynaset, byRowid, nullptr},
    {"OrderWithTies", "SELECT * FROM Lokali ORDER BY Sektor", dao::dbOpenDynaset,
     byDepartment, nullptr},
    {"DescendingOrderWithTies", "SELECT * FROM Lokali ORDER BY Sektor DESC", dao::dbOpenDynaset,
     byDepartmentDescending, nullptr},
    {"OrderByResultColumn", "SELECT Lokal, Sektor AS Oddel FROM Lokali ORDER BY Oddel", dao::dbOpenDynaset,
     byDepartment, nullptr},
    {"TopWithTies", "SELECT TOP 150 * FROM Lokali ORDER BY Sektor", dao::dbOpenDynaset,
     byDepartment, nullptr, 150},
};

class OneOrder : public ::testing::TestWithParam<Source> {
protected:
    QTemporaryDir dir;
    dao::Database db;
    std::vector<int> ordered;  // codes of every row that meets the query, in its order
    std::vector<int> expected; // the result: ordered, or its first n for TOP n

    void SetUp() override {
        const QString schema = dir.path() + "/schema.sql";
        QFile f(schema);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("CREATE TABLE Lokali (Lokal TEXT(8), Opis TEXT(50), Sektor INTEGER);\n"
                "CREATE UNIQUE INDEX Lokali_PrimaryKey ON Lokali (Lokal);\n"
                "CREATE INDEX Lokali_Sektor ON Lokali (Sektor);\n"
                "CREATE TABLE Sektori (Sektor INTEGER PRIMARY KEY, Ime TEXT(50));\n");
        f.close();
        dao::CreateDatabase(dir.path() + "/order.mdb", {schema}, "secret");
        db = dao::OpenDatabase(dir.path() + "/order.mdb", false, false, ";PWD=secret");
        db.BeginTrans();
        auto add = db.Prepare("INSERT INTO Lokali (Lokal, Opis, Sektor) VALUES (?, ?, ?)");
        for (const Extension &e : extensions()) add.Execute({QString::number(e.code), QString("Extension %1").arg(e.code), e.department});
        auto dept = db.Prepare("INSERT INTO Sektori (Sektor, Ime) VALUES (?, ?)");
        for (int d = 0; d < kExtensions / 4; ++d) dept.Execute({d, QString("Department %1").arg(d)});
        db.CommitTrans();

        const Source &s = GetParam();
        std::vector<Extension> rows;
        for (const Extension &e : extensions())
            if (!s.keeps || s.keeps(e)) rows.push_back(e);
        std::sort(rows.begin(), rows.end(), s.before);
        for (const Extension &e : rows) ordered.push_back(e.code);
        expected = ordered;
        if (s.top) expected.resize(s.top);
    }
    void TearDown() override {
        db.Close();
        dao::ReleaseConnections();
    }

    dao::Recordset open() {
        auto rs = db.OpenRecordset(GetParam().source, GetParam().type);
        rs.setCacheSize(64);
        return rs;
    }
    static int code(const dao::Recordset &rs) { return rs.Value("Lokal").toInt(); }
    std::vector<int> expectedWhere(const std::function<bool(int)> &keep) const {
        std::vector<int> out;
        std::copy_if(expected.begin(), expected.end(), std::back_inserter(out), keep);
        return out;
    }
};

TEST_P(OneOrder, WalksVisitEachRecordOnceInTheOrder) {
    ASSERT_GT(expected.size(), 64u); // more than the cache holds
    // Forward, with the position of each record.
    {
        auto rs = open();
        std::vector<int> seen;
        for (; !rs.Eof(); rs.MoveNext()) {
            ASSERT_EQ(rs.AbsolutePosition(), long(seen.size()));
            seen.push_back(code(rs));
        }
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(rs.RecordCount(), long(expected.size()));
    }
    // Back from the end, before anything else was read.
    {
        auto rs = open();
        rs.MoveLast();
        EXPECT_EQ(rs.RecordCount(), long(expected.size()));
        std::vector<int> seen;
        for (; !rs.BOF(); rs.MovePrevious()) seen.push_back(code(rs));
        std::reverse(seen.begin(), seen.end());
        EXPECT_EQ(seen, expected);
    }
    // A position reached directly is the record the walk reaches there.
    {
        auto rs = open();
        const long n = long(expected.size());
        for (long p : {n * 2 / 3, 5L, n / 2, n - 1}) {
            rs.setAbsolutePosition(p);
            EXPECT_EQ(code(rs), expected[size_t(p)]) << p;
        }
    }
    // Finding: FindFirst/FindNext meet the matches in the walk's order,
    // FindLast/FindPrevious in the other.
    {
        auto rs = open();
        const auto matches = expectedWhere([](int c) { return c >= 250; });
        std::vector<int> seen;
        for (rs.FindFirst("Lokal >= '250'"); !rs.NoMatch(); rs.FindNext("Lokal >= '250'")) seen.push_back(code(rs));
        EXPECT_EQ(seen, matches);
        seen.clear();
        for (rs.FindLast("Lokal >= '250'"); !rs.NoMatch(); rs.FindPrevious("Lokal >= '250'")) seen.push_back(code(rs));
        std::reverse(seen.begin(), seen.end());
        EXPECT_EQ(seen, matches);
    }
}

TEST_P(OneOrder, BookmarksKeepTheirPlaceInTheOrder) {
    auto rs = open();
    // Taken on the first page, used once the keyset is read.
    rs.Move(3);
    const QVariant early = rs.Bookmark();
    rs.Move(140);
    const QVariant middle = rs.Bookmark();
    ASSERT_EQ(code(rs), expected[143]);
    rs.MoveLast();
    rs.setBookmark(early);
    EXPECT_EQ(code(rs), expected[3]);
    rs.MoveNext();
    EXPECT_EQ(code(rs), expected[4]);
    // After a requery, a bookmark goes on from the same place.
    rs.Requery();
    EXPECT_EQ(code(rs), expected[0]);
    rs.setBookmark(middle);
    EXPECT_EQ(code(rs), expected[143]);
    EXPECT_EQ(rs.AbsolutePosition(), 143);
    rs.MoveNext();
    EXPECT_EQ(code(rs), expected[144]);
    rs.MovePrevious();
    rs.MovePrevious();
    EXPECT_EQ(code(rs), expected[142]);
}

TEST_P(OneOrder, DeletingMidWalkLeavesTheRestOfTheWalk) {
    if (GetParam().type == dao::dbOpenSnapshot) GTEST_SKIP() << "read-only";
    auto rs = open();
    // TOP n takes its n records when the keyset is read: a record deleted
    // on the first page before then would let the next one in.
    if (GetParam().top) {
        rs.MoveLast();
        rs.MoveFirst();
    }
    std::vector<int> seen;
    for (; !rs.Eof(); rs.MoveNext()) {
        seen.push_back(code(rs));
        if (seen.size() == 7 || seen.size() == 150) {
            rs.Delete();
            EXPECT_EQ(errorOf([&] { code(rs); }), 3167);
        }
    }
    EXPECT_EQ(seen, expected);
    const int first = expected[6], second = expected[149];
    auto rest = expected;
    rest.erase(rest.begin() + 149);
    rest.erase(rest.begin() + 6);
    seen.clear();
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) seen.push_back(code(rs));
    EXPECT_EQ(seen, rest);
    // A requery leaves the deleted records out and keeps the order.
    rs.Requery();
    rest = ordered;
    std::erase_if(rest, [&](int c) { return c == first || c == second; });
    if (GetParam().top) rest.resize(GetParam().top);
    seen.clear();
    for (; !rs.Eof(); rs.MoveNext()) seen.push_back(code(rs));
    EXPECT_EQ(seen, rest);
}

INSTANTIATE_TEST_SUITE_P(Sources, OneOrder, ::testing::ValuesIn(kSources),
                         [](const ::testing::TestParamInfo<Source> &i) { return std::string(i.param.name); });

} // namespace
