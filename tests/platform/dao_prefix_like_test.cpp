// A literal prefix pattern on a text column reaches SQLite as an index range
// that selects exactly the rows Jet's LIKE selects.
#include "calls_sample.h"
#include "platform/dao.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// The rows take Indeks 1 to 20 in the order listed, so every expected list below is a set of
// positions in this list. The Dialed values sit on both sides of the edges the rewrite draws: '07'
// is the lower bound of ['07','08') and '08' the excluded upper one, '0' and '0/7' sort below it,
// '07ž' and '07' followed by char(127) sort inside it in byte order, and the NULL and '' rows show
// which rows LIKE leaves out or keeps.
const char *kSchema = R"(
CREATE TABLE Razgovori (Indeks INTEGER PRIMARY KEY AUTOINCREMENT, Dialed TEXT(32), Traenje INTEGER, Charge BIT NOT NULL DEFAULT 0);
CREATE INDEX Razgovori_Dialed ON Razgovori (Dialed);
CREATE TABLE Lokali (Lokal TEXT(8), Dialed INTEGER);
INSERT INTO Razgovori (Dialed, Traenje, Charge) VALUES
  ('07', 10, 1), ('070123', 12, 1), ('0799', 1, 1), ('08', 100, 1), ('06999', 150, 0), ('0', 7, 1), (NULL, 1, 1),
  ('', 11, 0), ('07ž', 19, 1), ('0/7', 2, 1), ('+3897', 3, 1), ('+38970', 4, 1), ('007', 5, 1), ('0070', 15, 1),
  ('07' || char(127), 6, 1), ('1', 120, 1), ('12', 121, 1), ('2', 9, 0), ('ab', 1, 1), ('AB', 1, 1);
)";

class PrefixLike : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file;
    void SetUp() override { file = sample::CreateFromSchema(dir.path(), kSchema); }
    // Members are destroyed after TearDown, so the idle connections are released while the
    // temporary directory and its file still exist.
    void TearDown() override { dao::ReleaseConnections(); }
    dao::Database open() { return dao::OpenDatabase(file, false, false, ";PWD=secret"); }
    // The row keys a condition selects through the layer.
    QList<int> rows(const QString &condition) {
        auto db = open();
        // The condition is pasted into the SQL as it stands, so a caller must double its quotes,
        // as the pattern loop does. ORDER BY Indeks makes the list directly comparable with
        // likeRows, which walks the rows in the same order.
        auto rs = db.OpenRecordset("SELECT Indeks FROM Razgovori WHERE " + condition + " ORDER BY Indeks", dao::dbOpenSnapshot);
        QList<int> out;
        for (; !rs.Eof(); rs.MoveNext()) out << rs.Value("Indeks").toInt();
        return out;
    }
    // The same rows, chosen by Jet's LIKE itself over every row.
    QList<int> likeRows(const QString &column, const QString &pattern, bool negated) {
        auto db = open();
        auto rs = db.OpenRecordset("SELECT Indeks, " + column + " AS v FROM Razgovori ORDER BY Indeks", dao::dbOpenSnapshot);
        QList<int> out;
        for (; !rs.Eof(); rs.MoveNext()) {
            const QVariant v = rs.Value("v");
            // A Null or invalid value is dropped before JetLike, so the NULL row (Indeks 7) lands
            // in neither the matching nor the negated list. This agrees with SQL, where neither
            // LIKE nor NOT LIKE is true for a NULL operand. The empty string is kept and judged by
            // JetLike.
            if (!v.isValid() || v.isNull()) continue;
            // Comparing with negated flips the test: with false the matches are kept, with true
            // the non-matches, which is what a 'not ... like' condition must select.
            if (dao::JetLike(v.toString(), pattern) != negated) out << rs.Value("Indeks").toInt();
        }
        return out;
    }
};

TEST_F(PrefixLike, TranslationGivesTheLeadingPartOfTextColumnPatternsARange) {
    // The column test ignores the table and calls every column text except Traenje, in any case,
    // so only the number column keeps a bare LIKE.
    const dao::TextColumnTest text = [](const QString &, const QString &c) { return c.compare("Traenje", Qt::CaseInsensitive) != 0; };
    // How to read the expected strings: the leading part runs up to the first wildcard, list or
    // letter, and the upper bound is that part with its last character raised by one code point.
    // For example '07' gives '08', '0''9' gives '0'':', '+389' gives '+38:' and '0@' gives '0A'.
    // Only a pattern that is its leading part plus one trailing '*' loses its LIKE; every other
    // pattern keeps it as a third term. Brackets become double quotes, and table-qualified names
    // stay unquoted.
    struct Case { const char *jet, *sqlite; } cases[] = {
        // A prefix of digits and signs: the range alone.
        {"SELECT * FROM R WHERE [Dialed] like '07*'", "SELECT * FROM R WHERE (\"Dialed\" >= '07' AND \"Dialed\" < '08')"},
        {"SELECT * FROM R WHERE Razgovori.Dialed Like '0''9*' and x=1",
         "SELECT * FROM R WHERE (Razgovori.Dialed >= '0''9' AND Razgovori.Dialed < '0'':') and x=1"},
        {"SELECT * FROM R WHERE a=1 and not [Dialed] like '+389*' ORDER BY 1",
         "SELECT * FROM R WHERE a=1 and not (\"Dialed\" >= '+389' AND \"Dialed\" < '+38:') ORDER BY 1"},
        {"SELECT * FROM R WHERE ([Dialed] like '00*' or [Dialed] like '07*')",
         "SELECT * FROM R WHERE ((\"Dialed\" >= '00' AND \"Dialed\" < '01') or (\"Dialed\" >= '07' AND \"Dialed\" < '08'))"},
        // Any other pattern: the range of its part before the first wildcard
        // or letter, with the pattern kept.
        {"SELECT * FROM R WHERE [Dialed] like '0[1-6,8-9]*'",
         "SELECT * FROM R WHERE (\"Dialed\" >= '0' AND \"Dialed\" < '1' AND \"Dialed\" like '0[1-6,8-9]*')"},
        {"SELECT * FROM R WHERE [Dialed] like '0?7*'",
         "SELECT * FROM R WHERE (\"Dialed\" >= '0' AND \"Dialed\" < '1' AND \"Dialed\" like '0?7*')"},
        {"SELECT * FROM R WHERE [Dialed] like '0#*'",
         "SELECT * FROM R WHERE (\"Dialed\" >= '0' AND \"Dialed\" < '1' AND \"Dialed\" like '0#*')"},
        {"SELECT * FROM R WHERE not R.Dialed like '07Ab*' and x=1",
         "SELECT * FROM R WHERE not (R.Dialed >= '07' AND R.Dialed < '08' AND R.Dialed like '07Ab*') and x=1"},
        {"SELECT * FROM R WHERE [Dialed] like '0 *'",
         "SELECT * FROM R WHERE (\"Dialed\" >= '0 ' AND \"Dialed\" < '0!' AND \"Dialed\" like '0 *')"},
        {"SELECT * FROM R WHERE [Dialed] like '07'",
         "SELECT * FROM R WHERE (\"Dialed\" >= '07' AND \"Dialed\" < '08' AND \"Dialed\" like '07')"},
        {"SELECT * FROM R WHERE [Dialed] like '0@*'",
         "SELECT * FROM R WHERE (\"Dialed\" >= '0@' AND \"Dialed\" < '0A' AND \"Dialed\" like '0@*')"},
        // No leading part: a letter, a wildcard or a character list first.
        {"SELECT * FROM R WHERE [Dialed] like 'ab*'", "SELECT * FROM R WHERE \"Dialed\" like 'ab*'"},
        {"SELECT * FROM R WHERE [Dialed] like '*'", "SELECT * FROM R WHERE \"Dialed\" like '*'"},
        {"SELECT * FROM R WHERE [Dialed] like '[0]7*'", "SELECT * FROM R WHERE \"Dialed\" like '[0]7*'"},
        // A number column, and operators that bind tighter than LIKE.
        {"SELECT * FROM R WHERE Traenje like '1*'", "SELECT * FROM R WHERE Traenje like '1*'"},
        {"SELECT * FROM R WHERE x & [Dialed] like '07*'", "SELECT * FROM R WHERE x || \"Dialed\" like '07*'"},
        {"SELECT * FROM R WHERE [Dialed] like '07*' & 'x'", "SELECT * FROM R WHERE \"Dialed\" like '07*' || 'x'"},
        {"SELECT * FROM R WHERE [Dialed] like '07*' ESCAPE 'x'", "SELECT * FROM R WHERE \"Dialed\" like '07*' ESCAPE 'x'"},
        // Quoted text that only looks like the term stays as it is.
        {"SELECT 'a like ''07*''' FROM R", "SELECT 'a like ''07*''' FROM R"},
    };
    // Exact string equality, so the spacing and parentheses of the rewrite are checked too.
    for (const Case &c : cases) EXPECT_EQ(dao::TranslateJet(c.jet, text), QString(c.sqlite)) << c.jet;
    // Non-ASCII: a character without case forms takes part unless a letter
    // of a lower code orders after it in Jet's order; a Cyrillic letter or a
    // circled letter (which has case forms) ends the leading part.
    struct Unicode { const char *pattern, *lower, *upper; } unicode[] = {
        {"\u2116*", "\u2116", "\u2117"}, {"\u00d7*", "\u00d7", "\u00d8"}, {"0\u00bf*", "0", "1"}, {"\u00bf*", nullptr, nullptr},
        {"07\u0402*", "07", "08"},       {"\u24b6*", nullptr, nullptr},  {"07\t*", "07\t", "07\n"},
    };
    for (const Unicode &u : unicode) {
        const QString pattern = QString::fromUtf8(u.pattern);
        const QString jet = "SELECT * FROM R WHERE [Dialed] like '" + pattern + "'";
        const QString expected = u.lower ? QString("SELECT * FROM R WHERE (\"Dialed\" >= '%1' AND \"Dialed\" < '%2' AND \"Dialed\" like '%3')")
                                               .arg(QString::fromUtf8(u.lower), QString::fromUtf8(u.upper), pattern)
                                         : "SELECT * FROM R WHERE \"Dialed\" like '" + pattern + "'";
        EXPECT_EQ(dao::TranslateJet(jet, text), expected) << jet.toStdString();
    }
    // Without knowledge of the columns nothing is rewritten.
    EXPECT_EQ(dao::TranslateJet("SELECT * FROM R WHERE [Dialed] like '07*'"), "SELECT * FROM R WHERE \"Dialed\" like '07*'");
}

TEST_F(PrefixLike, RangesSelectTheRowsOfJetsLike) {
    for (const char *pattern : {"07*", "0*", "007*", "+389*", "+3897*", "0/*", "1*", "2*", "9*", "0'*"}) {
        for (bool negated : {false, true}) {
            const QString cond = QString(negated ? "not [Dialed] like '%1'" : "[Dialed] like '%1'")
                                     .arg(QString(pattern).replace("'", "''"));
            EXPECT_EQ(rows(cond), likeRows("Dialed", pattern, negated)) << cond.toStdString();
            // charged is the Jet result narrowed to rows with Charge set. The next check puts the
            // range inside a longer AND with a table-qualified column and a trailing term, where
            // the rewrite must keep its own parentheses.
            QList<int> charged;
            for (int r : likeRows("Dialed", pattern, negated))
                if (rows("Charge=True").contains(r)) charged << r;
            EXPECT_EQ(rows("Razgovori.Charge=True and " + cond + " and Indeks > 0"), charged)
                << cond.toStdString();
        }
    }
    // A number column keeps LIKE's text comparison (1, 10, 100, 12, 150 ...).
    EXPECT_EQ(rows("Traenje like '1*'"), likeRows("Traenje", "1*", false));
    // Thirteen Traenje values begin with 1: four rows of 1 (the NULL-Dialed row among them) plus
    // 10, 11, 12, 15, 19, 100, 120, 121 and 150.
    EXPECT_EQ(rows("Traenje like '1*'").size(), 13);
}

TEST_F(PrefixLike, TheDialledNumberIndexServesAPrefixSearch) {
    open().Execute("SELECT 1"); // the file exists and has its password
    // This column test calls every column text, so Dialed gets its range. The plan is then taken
    // from the translated SQL directly rather than through a recordset.
    const QString translated = dao::TranslateJet("SELECT * FROM Razgovori WHERE [Dialed] like '07*'",
                                                 [](const QString &, const QString &) { return true; });
    const QString plan = sample::QueryPlan(file, translated);
    EXPECT_TRUE(plan.contains("USING INDEX Razgovori_Dialed")) << plan.toStdString();
}

} // namespace

namespace {

// A bound pattern "*text*" (the phone book's search) selects the rows that
// Jet's LIKE selects, through the layer's shortcut for a text without
// pattern characters and through the full match for the others.
TEST_F(PrefixLike, BoundContainsPatternsSelectWhatJetsLikeSelects) {
    auto db = open();
    // Every third row (Indeks 3, 6, ... 18) gains a leading 'Ab', so a contained text such as '07'
    // or 'b0' no longer stands at the start of those values.
    db.Execute("UPDATE Razgovori SET Dialed = 'Ab' || Dialed WHERE Indeks % 3 = 0");
    // Four more rows, Indeks 21 to 24, give Cyrillic text in two cases and a pair that differs by
    // ß against SS. Whether these match is whatever JetLike decides in likeRows.
    db.Execute("INSERT INTO Razgovori (Dialed, Traenje) VALUES ('Ђорѓи', 1), ('ЂОРЃИ 07', 1), ('straße', 1), ('STRASSE', 1)");
    // The empty text makes the pattern '**', which JetLike judges against every non-null row.
    for (const char *text : {"07", "7", "b0", "AB", "ab", "ђорѓи", "07ž", "/", "+", "", "ß", "0?9", "0#", "[+]3", "*", "7*"}) {
        const QString pattern = "*" + QString::fromUtf8(text) + "*";
        SCOPED_TRACE(pattern.toStdString());
        // The pattern is bound as a parameter rather than written into the SQL, so the quote-free
        // texts need no escaping.
        auto rs = db.OpenRecordset("SELECT Indeks FROM Razgovori WHERE Dialed LIKE ? ORDER BY Indeks", {pattern},
                                   dao::dbOpenSnapshot);
        QList<int> got;
        for (; !rs.Eof(); rs.MoveNext()) got << rs.Value("Indeks").toInt();
        EXPECT_EQ(got, likeRows("Dialed", pattern, false));
        // The same recordset run again keeps its value.
        rs.Requery();
        int again = 0;
        for (; !rs.Eof(); rs.MoveNext()) ++again;
        EXPECT_EQ(again, got.size());
    }
}


// Patterns of every kind, on a column in binary order and on one in Jet's
// order: the layer selects the rows of Jet's LIKE over every row, negated
// too, and a pattern with a leading part opens through the column's index.
TEST_F(PrefixLike, EveryPatternSelectsTheRowsOfJetsLikeAndALeadingPartUsesTheIndex) {
    auto db = open();
    // Broj keeps the default collation and Opis takes JET, each with its own index, so every case
    // is run against both orderings.
    db.Execute("CREATE TABLE Imenik (Id INTEGER PRIMARY KEY, Broj TEXT(32), Opis TEXT(50) COLLATE JET)");
    db.Execute("CREATE INDEX Imenik_Broj ON Imenik (Broj)");
    db.Execute("CREATE INDEX Imenik_Opis ON Imenik (Opis)");
    // One prepared insert serves every value. Ids follow the list from 1, and the same text goes
    // into both columns.
    auto add = db.Prepare("INSERT INTO Imenik (Broj, Opis) VALUES (?, ?)");
    for (const char *v : {"07", "070123", "07a1", "07A1", "07a", "07Ab", "07ab9", "07 1", "07 ", "07 A", "0@1", "0@", "0A1",
                          "0a", "0`1", "0[1", "0{", "0^", "08", "0", "", "\u0402\u043e\u0440\u0453\u0438",
                          "\u0452\u043e\u0440\u0453\u0438 07", "\u0402\u041e\u0420\u0403\u0418", "\u00bf5", "0\u00bf5",
                          "\u00c05", "\u00e05", "\u00d71", "\u00d81", "1", "1a", "07\u017e", "07\u017d", "07\u0402",
                          "07\u0452", "+3897", "+389 70", "+389 7A", "\u212a1", "k1", "K1", "\u24b61", "\u24d01",
                          "\u21165", "07\x7f", "07\t1", "07\t", "\u05d01"}) {
        const QString value = QString::fromUtf8(v);
        add.Execute({value, value});
    }
    // A row with Null in both columns. It is left out of all below, so neither the term nor its
    // negation may select it.
    add.Execute({QVariant(QMetaType(QMetaType::QString)), QVariant(QMetaType(QMetaType::QString))});
    // leading says whether the plan must range over the column's index. It is true when the
    // pattern opens with characters before its first wildcard, list or letter (for example '07a*'
    // keeps '07'). It is false when a letter, a wildcard, a list or one of the listed non-ASCII
    // characters comes first.
    struct Case { const char *pattern; bool leading; } cases[] = {
        {"07*", true},    {"0*", true},        {"07a*", true},     {"07A*", true},     {"07Ab*", true},
        {"07a?", true},   {"07 *", true},      {"07 1", true},     {"07 a", true},     {"0@*", true},
        {"0`*", true},    {"0?1*", true},      {"0#*", true},      {"0[a-z]*", true},  {"07", true},
        {"+389 *", true}, {"+389 7a", true},   {"07\u017e*", true}, {"07\u0452*", true}, {"\u00d7*", true},
        {"0\u00bf*", true}, {"\u2116*", true}, {"07\t*", true},    {"\u0402\u043e\u0440\u0453\u0438*", false},
        {"\u0452*", false}, {"\u00bf*", false}, {"\u00e0*", false}, {"k*", false},      {"\u24b6*", false},
        {"\u05d0*", false}, {"*7*", false}, {"[0]7*", false},   {"?7*", false},     {"*", false},
    };
    const dao::TextColumnTest text = [](const QString &, const QString &) { return true; };
    auto selected = [&](const QString &condition) {
        auto rs = db.OpenRecordset("SELECT Id FROM Imenik WHERE " + condition + " ORDER BY Id", dao::dbOpenSnapshot);
        QList<int> out;
        for (; !rs.Eof(); rs.MoveNext()) out << rs.Value("Id").toInt();
        return out;
    };
    for (const char *column : {"Broj", "Opis"}) {
        QList<QPair<int, QString>> all;
        auto rs = db.OpenRecordset(QString("SELECT Id, %1 AS v FROM Imenik ORDER BY Id").arg(column), dao::dbOpenSnapshot);
        for (; !rs.Eof(); rs.MoveNext())
            if (!rs.Value("v").isNull()) all << qMakePair(rs.Value("Id").toInt(), rs.Value("v").toString());
        rs.Close();
        for (const Case &c : cases) {
            const QString pattern = QString::fromUtf8(c.pattern);
            SCOPED_TRACE(QString("%1 like '%2'").arg(column, pattern).toStdString());
            const QString term = QString("[%1] like '%2'").arg(column, QString(pattern).replace("'", "''"));
            QList<int> matching, other;
            // Each non-null value goes to matching or to other by JetLike, giving the expected
            // rows of the term and of its negation.
            for (const auto &[id, v] : all) (dao::JetLike(v, pattern) ? matching : other) << id;
            EXPECT_EQ(selected(term), matching);
            EXPECT_EQ(selected("not " + term), other);
            // remove_if moves the Ids to keep, 3 to 39, to the front in their order, and the list
            // is cut at the end it returns. matching is not read again in this pass of the loop.
            EXPECT_EQ(selected("Id > 2 and " + term + " and Id < 40"),
                      QList<int>(matching.begin(), std::remove_if(matching.begin(), matching.end(), [](int id) { return id <= 2 || id >= 40; })));
            const QString plan = sample::QueryPlan(file, dao::TranslateJet("SELECT Id FROM Imenik WHERE " + term, text));
            // The plan must show a two-sided range on the column's index exactly when leading is
            // true, so a pattern without a leading part must not get a range at all.
            EXPECT_EQ(plan.contains(QString("INDEX Imenik_%1 (%1>? AND %1<?)").arg(column)), c.leading) << plan.toStdString();
        }
    }
}

} // namespace
