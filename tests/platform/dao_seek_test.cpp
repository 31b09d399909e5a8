// Seek "<" on a table-type recordset finds the last record whose key is
// below the one sought, in the index's order: Jet's text order for names,
// numbers by value (a key given as text too), keys of several columns
// column by column; the recordset goes on from there in index order.
#include "calls_sample.h"
#include "platform/dao.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using sample::errorOf;

const char *kSchema = R"(
CREATE TABLE Imenik (Id INTEGER PRIMARY KEY AUTOINCREMENT, Ime TEXT(30) COLLATE JET, Broj INTEGER, Grad TEXT(20) COLLATE JET);
CREATE INDEX Imenik_Ime ON Imenik (Ime);
CREATE INDEX Imenik_Broj ON Imenik (Broj);
CREATE INDEX Imenik_GradIme ON Imenik (Grad, Ime);
INSERT INTO Imenik (Ime, Broj, Grad) VALUES ('ana', 10, 'Skopje');
INSERT INTO Imenik (Ime, Broj, Grad) VALUES ('Boris', 20, 'Bitola');
INSERT INTO Imenik (Ime, Broj, Grad) VALUES ('Ана', 30, 'Skopje');
INSERT INTO Imenik (Ime, Broj, Grad) VALUES ('Zoran', 20, 'Ohrid');
INSERT INTO Imenik (Ime, Broj, Grad) VALUES (NULL, NULL, 'Bitola');
INSERT INTO Imenik (Ime, Broj, Grad) VALUES ('ѓорѓи', 5, 'Ohrid');
)";

class DaoSeek : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file;
    void SetUp() override { file = sample::CreateFromSchema(dir.path(), kSchema); }
    void TearDown() override { dao::ReleaseConnections(); }
};

// The index orders of the rows above (Id in index order; a Null key first):
//   Ime:    5 (Null), 1 ana, 2 Boris, 4 Zoran, 3 Ана, 6 ѓорѓи
//   Broj:   5 (Null), 6 (5), 1 (10), 2 (20), 4 (20), 3 (30)
//   GradIme: 5 (Bitola, Null), 2 (Bitola, Boris), 4 (Ohrid, Zoran),
//            6 (Ohrid, ѓорѓи), 1 (Skopje, ana), 3 (Skopje, Ана)
TEST_F(DaoSeek, LessThanFindsTheLastKeyBelowInTheIndexOrder) {
    struct Case {
        const char *what, *index, *op;
        QVariantList keys;
        int found, next; // Ids; 0: NoMatch, or no record after it
    } cases[] = {
        {"case is ignored: Boris is not below b", "Ime", "<", {"b"}, 1, 2},
        {"Latin before Cyrillic", "Ime", "<", {"Б"}, 3, 6},
        {"a name equal but for case is not below", "Ime", "<", {"ана"}, 4, 3},
        {"the same name with <= is found", "Ime", "<=", {"ана"}, 3, 6},
        {"above every key: the last record", "Ime", "<", {"ш"}, 6, 0},
        {"below the first name: nothing (a Null key is below nothing)", "Ime", "<", {"ana"}, 0, 0},
        {"a Null key sought finds nothing", "Ime", "<", {QVariant()}, 0, 0},
        {"numbers by value", "Broj", "<", {20}, 1, 2},
        {"of equal keys, the last in index order", "Broj", "<", {21}, 4, 3},
        {"a number given as text", "Broj", "<", {"20"}, 1, 2},
        {"the first number: nothing", "Broj", "<", {5}, 0, 0},
        {"two columns", "GradIme", "<", {"Ohrid", "ѓ"}, 4, 6},
        {"two columns, text order in each", "GradIme", "<", {"ohrid", "zorana"}, 4, 6},
        {"the first column alone", "GradIme", "<", {"Ohrid"}, 2, 4},
        {"a Null in a column the first one decides on", "GradIme", "<", {"Bitola", "Boris"}, 0, 0},
        {"the last of several columns", "GradIme", "<", {"Skopje", "Я"}, 3, 0},
    };
    auto db = dao::OpenDatabase(file, false, false, ";PWD=secret");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto rs = db.OpenRecordset("Imenik", dao::dbOpenTable);
        rs.setIndex(c.index);
        rs.Seek(c.op, c.keys);
        ASSERT_EQ(rs.NoMatch(), c.found == 0);
        if (c.found == 0) continue;
        EXPECT_EQ(rs.Fields("Id").Value().toInt(), c.found);
        rs.MoveNext();
        if (c.next == 0) EXPECT_TRUE(rs.Eof());
        else EXPECT_EQ(rs.Fields("Id").Value().toInt(), c.next);
    }
}

// Seeking again from wherever the recordset stands, from its first and
// last records, after a NoMatch and after records were added: each Seek
// asks the index anew.
TEST_F(DaoSeek, EachSeekStartsFromTheIndexNotFromTheCurrentRecord) {
    auto db = dao::OpenDatabase(file, false, false, ";PWD=secret");
    auto rs = db.OpenRecordset("Imenik", dao::dbOpenTable);
    rs.setIndex("Broj");
    rs.MoveLast();
    EXPECT_EQ(rs.Fields("Id").Value().toInt(), 3);
    rs.Seek("<", 30);
    EXPECT_EQ(rs.Fields("Id").Value().toInt(), 4);
    rs.Seek("<", 6);
    EXPECT_EQ(rs.Fields("Id").Value().toInt(), 6);
    rs.MovePrevious();
    EXPECT_TRUE(rs.BOF());
    rs.Seek("<", 1);
    EXPECT_TRUE(rs.NoMatch());
    rs.Seek("<", 1000);
    ASSERT_FALSE(rs.NoMatch());
    EXPECT_EQ(rs.Fields("Id").Value().toInt(), 3);
    rs.AddNew();
    rs.Fields("Ime") = QString("Vesna");
    rs.Fields("Broj") = 25;
    rs.Update();
    rs.Seek("<", 30);
    ASSERT_FALSE(rs.NoMatch());
    EXPECT_EQ(rs.Fields("Ime").Value().toString(), "Vesna");
    rs.MoveNext();
    EXPECT_EQ(rs.Fields("Id").Value().toInt(), 3);
    // Comparisons Seek does not know.
    for (const char *op : {"<>", "=<", "< ="}) EXPECT_EQ(errorOf([&] { rs.Seek(op, 20); }), 3001) << op;
}

} // namespace
