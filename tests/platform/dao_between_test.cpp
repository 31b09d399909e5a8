// Jet's Between takes its bounds either way round: the translation puts two
// literal bounds in order, so an index still serves the range, and wraps any
// other bounds in min and max.
#include "calls_sample.h"
#include "platform/dao.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const char *kSchema = R"(
CREATE TABLE Razgovori (Indeks INTEGER PRIMARY KEY AUTOINCREMENT, Data DATE, Vreme TIME, Izvor TEXT(8),
  Traenje INTEGER, Cena DOUBLE);
CREATE INDEX Razgovori_Data ON Razgovori (Data);
CREATE INDEX Razgovori_Traenje ON Razgovori (Traenje);
INSERT INTO Razgovori (Data, Vreme, Izvor, Traenje, Cena) VALUES
  ('2026-02-28', '23:59:59', '9', 29, 0.5),
  ('2026-03-01', '00:00:00', '10', 30, 1),
  ('2026-03-15', '12:00:00', '15', 60, 3),
  ('2026-03-31', '23:59:59', '2', 120, 5),
  ('2026-04-01', '08:00:00', 'A', 121, NULL),
  ('2026-03-10', '09:00:00', 'b', NULL, 2);
)";

// Izvor is the one text column.
bool textColumn(const QString &, const QString &column) { return column == "Izvor"; }

class Between : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file;
    void SetUp() override { file = sample::CreateFromSchema(dir.path(), kSchema); }
    void TearDown() override { dao::ReleaseConnections(); }
    // The row keys a Jet condition selects through the layer.
    QList<int> rows(const QString &condition) {
        auto db = dao::OpenDatabase(file, false, false, ";PWD=secret");
        auto rs = db.OpenRecordset("SELECT Indeks FROM Razgovori WHERE " + condition + " ORDER BY Indeks", dao::dbOpenSnapshot);
        QList<int> out;
        for (; !rs.Eof(); rs.MoveNext()) out << rs.Value("Indeks").toInt();
        return out;
    }
};

TEST_F(Between, TranslationOrdersLiteralBoundsAndWrapsOthersInMinAndMax) {
    struct Case { const char *jet, *sqlite; } cases[] = {
        // Literal bounds in order stay; reversed ones change places.
        {"[Data] Between #3/1/2026# and #3/31/2026#", "\"Data\" Between '2026-03-01' and '2026-03-31'"},
        {"[Data] Between #3/31/2026# and #3/1/2026#", "\"Data\" Between '2026-03-01' and '2026-03-31'"},
        {"Vreme between #17:00:00# and #8:00:00#", "Vreme between '08:00:00' and '17:00:00'"},
        {"[Traenje] Between 120 and 30", "\"Traenje\" Between 30 and 120"},
        {"Cena Between 5 and 1.5 and Traenje > 0", "Cena Between 1.5 and 5 and Traenje > 0"},
        {"Cena Between -1 and -5", "Cena Between -5 and -1"},
        {"Cena Between 1e2 and 99", "Cena Between 99 and 1e2"},
        {"R.Izvor not between 'b' and 'A'", "R.Izvor not between 'A' and 'b'"},
        {"Izvor Between '2' and '10'", "Izvor Between '10' and '2'"},
        {"Data Between '2026-03-31' and #3/1/2026#", "Data Between '2026-03-01' and '2026-03-31'"},
        {"(Traenje Between 60 and 30) or (Cena Between 5 and 1) ORDER BY Data",
         "(Traenje Between 30 and 60) or (Cena Between 1 and 5) ORDER BY Data"},
        // Literals whose order depends on the column are left as written:
        // numbers on a text column, numeric texts on any other, a number
        // and a text, texts that Jet's order (of a name column) and byte
        // order (of a key) put apart.
        {"Izvor Between 100 and 20", "Izvor Between 100 and 20"},
        {"Izvor Between 'a' and 'B'", "Izvor Between 'a' and 'B'"},
        {"Izvor Between 'Г' and 'Ѓ'", "Izvor Between 'Г' and 'Ѓ'"},
        {"Traenje Between '10' and '9'", "Traenje Between '10' and '9'"},
        {"Traenje Between 10 and '9'", "Traenje Between 10 and '9'"},
        // Any other bound: min and max.
        {"Traenje Between ? and ?", "Traenje Between min(?, ?) and max(?, ?)"},
        {"Traenje Between Cena * 10 and Len(Izvor)", "Traenje Between min(Cena * 10, Len(Izvor)) and max(Cena * 10, Len(Izvor))"},
        {"Traenje Between 5 and Null", "Traenje Between min(5, Null) and max(5, Null)"},
        {"Data Between #3/1/2026# and Date()", "Data Between min('2026-03-01', Date()) and max('2026-03-01', Date())"},
        {"Traenje Between (1 and 2) and 0", "Traenje Between min((1 and 2), 0) and max((1 and 2), 0)"},
        // What binds differently is left alone, and so is quoted text.
        {"Izvor Between 'b' and 'A' COLLATE NOCASE", "Izvor Between 'b' and 'A' COLLATE NOCASE"},
        {"Traenje Between 5 = 5 and 1", "Traenje Between 5 = 5 and 1"},
        {"Opis = 'Between 5 and 1'", "Opis = 'Between 5 and 1'"},
    };
    for (const Case &c : cases) EXPECT_EQ(dao::TranslateJet(c.jet, textColumn), QString(c.sqlite)) << c.jet;
    // Without knowledge of the columns numbers order as numbers.
    EXPECT_EQ(dao::TranslateJet("Izvor Between 100 and 20"), "Izvor Between 20 and 100");
}

TEST_F(Between, BoundsEitherWayRoundSelectTheSameRows) {
    struct Case { const char *written, *turned; QList<int> rows; } cases[] = {
        {"Data Between #3/1/2026# and #3/31/2026#", "Data Between #3/31/2026# and #3/1/2026#", {2, 3, 4, 6}},
        {"Vreme Between #0:00:00# and #9:00:00#", "Vreme Between #9:00:00# and #0:00:00#", {2, 5, 6}},
        {"Traenje Between 30 and 120", "Traenje Between 120 and 30", {2, 3, 4}},
        {"Cena Between 1 and 5", "Cena Between 5 and 1", {2, 3, 4, 6}},
        {"Izvor Between '10' and '9'", "Izvor Between '9' and '10'", {1, 2, 3, 4}},
        {"Izvor Between 'A' and 'b'", "Izvor Between 'b' and 'A'", {5, 6}},
        {"Traenje not Between 30 and 120", "Traenje not Between 120 and 30", {1, 5}},
        // Bounds that are reversed in some rows only (Cena * 20 above 50).
        {"Traenje Between Cena * 20 and 50", "Traenje Between 50 and Cena * 20", {1, 2, 3}},
        // A Null bound selects nothing, as in Jet, also negated.
        {"Traenje Between Null and 200", "Traenje Between 200 and Null", {}},
        {"Traenje not Between Cena and 100", "Traenje not Between 100 and Cena", {4}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(rows(c.written), c.rows) << c.written;
        EXPECT_EQ(rows(c.turned), c.rows) << c.turned;
    }
}

TEST_F(Between, AnIndexServesEveryRange) {
    struct Case { const char *jet, *index; } cases[] = {
        {"SELECT * FROM Razgovori WHERE [Data] Between #3/31/2026# and #3/1/2026#", "Razgovori_Data"},
        {"SELECT * FROM Razgovori WHERE Data Between #3/1/2026# and Date()", "Razgovori_Data"},
        {"SELECT * FROM Razgovori WHERE [Traenje] Between ? and ?", "Razgovori_Traenje"},
    };
    for (const Case &c : cases) {
        const QString p = sample::QueryPlan(file, dao::TranslateJet(c.jet, textColumn));
        EXPECT_TRUE(p.contains(QString("USING INDEX %1 (").arg(c.index)) && p.contains(">") && p.contains("<"))
            << c.jet << "\n" << p.toStdString();
    }
}

} // namespace
