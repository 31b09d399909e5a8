// A literal prefix pattern on a text column reaches SQLite as an index range
// that selects exactly the rows Jet's LIKE selects.
#include "calls_sample.h"
#include "platform/dao.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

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
    void TearDown() override { dao::ReleaseConnections(); }
    dao::Database open() { return dao::OpenDatabase(file, false, false, ";PWD=secret"); }
    // The row keys a condition selects through the layer.
    QList<int> rows(const QString &condition) {
        auto db = open();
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
            if (!v.isValid() || v.isNull()) continue;
            if (dao::JetLike(v.toString(), pattern) != negated) out << rs.Value("Indeks").toInt();
        }
        return out;
    }
};

TEST_F(PrefixLike, TranslationTurnsOnlyLiteralPrefixesOfTextColumnsIntoRanges) {
    const dao::TextColumnTest text = [](const QString &, const QString &c) { return c.compare("Traenje", Qt::CaseInsensitive) != 0; };
    struct Case { const char *jet, *sqlite; } cases[] = {
        {"SELECT * FROM R WHERE [Dialed] like '07*'", "SELECT * FROM R WHERE (\"Dialed\" >= '07' AND \"Dialed\" < '08')"},
        {"SELECT * FROM R WHERE Razgovori.Dialed Like '0''9*' and x=1",
         "SELECT * FROM R WHERE (Razgovori.Dialed >= '0''9' AND Razgovori.Dialed < '0'':') and x=1"},
        {"SELECT * FROM R WHERE a=1 and not [Dialed] like '+389*' ORDER BY 1",
         "SELECT * FROM R WHERE a=1 and not (\"Dialed\" >= '+389' AND \"Dialed\" < '+38:') ORDER BY 1"},
        {"SELECT * FROM R WHERE ([Dialed] like '00*' or [Dialed] like '07*')",
         "SELECT * FROM R WHERE ((\"Dialed\" >= '00' AND \"Dialed\" < '01') or (\"Dialed\" >= '07' AND \"Dialed\" < '08'))"},
        // Patterns with wildcards inside, letters, blanks or no prefix keep LIKE.
        {"SELECT * FROM R WHERE [Dialed] like '0[1-6,8-9]*'", "SELECT * FROM R WHERE \"Dialed\" like '0[1-6,8-9]*'"},
        {"SELECT * FROM R WHERE [Dialed] like '0?7*'", "SELECT * FROM R WHERE \"Dialed\" like '0?7*'"},
        {"SELECT * FROM R WHERE [Dialed] like '0#*'", "SELECT * FROM R WHERE \"Dialed\" like '0#*'"},
        {"SELECT * FROM R WHERE [Dialed] like 'ab*'", "SELECT * FROM R WHERE \"Dialed\" like 'ab*'"},
        {"SELECT * FROM R WHERE [Dialed] like '0 *'", "SELECT * FROM R WHERE \"Dialed\" like '0 *'"},
        {"SELECT * FROM R WHERE [Dialed] like '*'", "SELECT * FROM R WHERE \"Dialed\" like '*'"},
        {"SELECT * FROM R WHERE [Dialed] like '07'", "SELECT * FROM R WHERE \"Dialed\" like '07'"},
        {"SELECT * FROM R WHERE [Dialed] like '0@*'", "SELECT * FROM R WHERE \"Dialed\" like '0@*'"},
        // A number column, and operators that bind tighter than LIKE.
        {"SELECT * FROM R WHERE Traenje like '1*'", "SELECT * FROM R WHERE Traenje like '1*'"},
        {"SELECT * FROM R WHERE x & [Dialed] like '07*'", "SELECT * FROM R WHERE x || \"Dialed\" like '07*'"},
        {"SELECT * FROM R WHERE [Dialed] like '07*' & 'x'", "SELECT * FROM R WHERE \"Dialed\" like '07*' || 'x'"},
        {"SELECT * FROM R WHERE [Dialed] like '07*' ESCAPE 'x'", "SELECT * FROM R WHERE \"Dialed\" like '07*' ESCAPE 'x'"},
        // Quoted text that only looks like the term stays as it is.
        {"SELECT 'a like ''07*''' FROM R", "SELECT 'a like ''07*''' FROM R"},
    };
    for (const Case &c : cases) EXPECT_EQ(dao::TranslateJet(c.jet, text), QString(c.sqlite)) << c.jet;
    // Without knowledge of the columns nothing is rewritten.
    EXPECT_EQ(dao::TranslateJet("SELECT * FROM R WHERE [Dialed] like '07*'"), "SELECT * FROM R WHERE \"Dialed\" like '07*'");
}

TEST_F(PrefixLike, RangesSelectTheRowsOfJetsLike) {
    for (const char *pattern : {"07*", "0*", "007*", "+389*", "+3897*", "0/*", "1*", "2*", "9*", "0'*"}) {
        for (bool negated : {false, true}) {
            const QString cond = QString(negated ? "not [Dialed] like '%1'" : "[Dialed] like '%1'")
                                     .arg(QString(pattern).replace("'", "''"));
            EXPECT_EQ(rows(cond), likeRows("Dialed", pattern, negated)) << cond.toStdString();
            QList<int> charged;
            for (int r : likeRows("Dialed", pattern, negated))
                if (rows("Charge=True").contains(r)) charged << r;
            EXPECT_EQ(rows("Razgovori.Charge=True and " + cond + " and Indeks > 0"), charged)
                << cond.toStdString();
        }
    }
    // A number column keeps LIKE's text comparison (1, 10, 100, 12, 150 ...).
    EXPECT_EQ(rows("Traenje like '1*'"), likeRows("Traenje", "1*", false));
    EXPECT_EQ(rows("Traenje like '1*'").size(), 13);
}

TEST_F(PrefixLike, TheDialledNumberIndexServesAPrefixSearch) {
    open().Execute("SELECT 1"); // the file exists and has its password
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
    db.Execute("UPDATE Razgovori SET Dialed = 'Ab' || Dialed WHERE Indeks % 3 = 0");
    db.Execute("INSERT INTO Razgovori (Dialed, Traenje) VALUES ('Ђорѓи', 1), ('ЂОРЃИ 07', 1), ('straße', 1), ('STRASSE', 1)");
    for (const char *text : {"07", "7", "b0", "AB", "ab", "ђорѓи", "07ž", "/", "+", "", "ß", "0?9", "0#", "[+]3", "*", "7*"}) {
        const QString pattern = "*" + QString::fromUtf8(text) + "*";
        SCOPED_TRACE(pattern.toStdString());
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

} // namespace
