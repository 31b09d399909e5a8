// A list with "?" parameters binds its values in every query made for it:
// its keys, each page of rows (a comma join keeps its conditions in the page
// query), its count and the re-reading of an edited row. A braced list of
// values always takes the overload that binds them.
#include "calls_sample.h"
#include "platform/dao.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const char *kSchema = "CREATE TABLE Zapisi (Indeks INTEGER PRIMARY KEY AUTOINCREMENT, Grupa INTEGER, Vid INTEGER, "
                      "Body TEXT(20));"
                      "CREATE TABLE Grupi (Grupa INTEGER PRIMARY KEY, Ime TEXT(20));";

class DaoListParams : public ::testing::Test {
protected:
    QTemporaryDir dir;
    dao::Database db;
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        db = dao::OpenDatabase(sample::CreateFromSchema(dir.path(), kSchema), false, false, ";PWD=secret");
        db.Execute("INSERT INTO Grupi VALUES (1, 'first'), (2, 'second')");
        // 299 rows of kind 3 among 600, over more pages than one.
        db.BeginTrans();
        for (int i = 1; i <= 600; ++i)
            db.Execute(QStringLiteral("INSERT INTO Zapisi (Grupa, Vid, Body) VALUES (%1, %2, 'row %3')")
                           .arg(1 + i % 2)
                           .arg(i <= 299 * 2 && i % 2 == 0 ? 3 : 4)
                           .arg(i));
        db.CommitTrans();
    }
    void TearDown() override { db.Close(); }
};

TEST_F(DaoListParams, ACommaJoinWithAParameterReadsAllItsRowsAndEditsThem) {
    dao::Recordset rs = db.OpenRecordset(
        "SELECT Zapisi.Indeks, Zapisi.Body, Grupi.Ime FROM Zapisi, Grupi WHERE Zapisi.Grupa = Grupi.Grupa AND "
        "Zapisi.Vid = ? ORDER BY Zapisi.Indeks",
        {3}, dao::dbOpenDynaset);
    long walked = 0;
    qint64 last = 0;
    for (; !rs.Eof(); rs.MoveNext()) {
        ++walked;
        const qint64 k = rs.Value("Indeks").toLongLong();
        EXPECT_GT(k, last);
        EXPECT_EQ(k % 2, 0);
        last = k;
    }
    EXPECT_EQ(walked, 299);
    rs.MoveLast();
    EXPECT_EQ(rs.RecordCount(), 299);
    // A row on a later page: edited, written and read back.
    rs.MoveFirst();
    rs.Move(250);
    const qint64 k = rs.Value("Indeks").toLongLong();
    rs.Edit();
    rs.Fields("Body") = QStringLiteral("edited");
    rs.Update();
    EXPECT_EQ(rs.Value("Body").toString(), "edited");
    dao::Recordset check =
        db.OpenRecordset("SELECT Body FROM Zapisi WHERE Indeks = " + QString::number(k), dao::dbOpenSnapshot);
    EXPECT_EQ(check.Value("Body").toString(), "edited");
    // Found again among its rows.
    rs.FindFirst("Body = 'edited'");
    EXPECT_FALSE(rs.NoMatch());
    EXPECT_EQ(rs.Value("Indeks").toLongLong(), k);
}

TEST_F(DaoListParams, ABracedValueIsBoundAndNeverTakenForATypeOfRecordset) {
    const QString sql = "SELECT Indeks FROM Zapisi WHERE Vid = ?";
    auto count = [](dao::Recordset rs) {
        long n = 0;
        for (; !rs.Eof(); rs.MoveNext()) ++n;
        return n;
    };
    EXPECT_EQ(count(db.OpenRecordset(sql, {3})), 299);
    EXPECT_EQ(count(db.OpenRecordset(sql, {4}, dao::dbOpenSnapshot)), 301);
    // A type alone is still a type.
    EXPECT_EQ(count(db.OpenRecordset("SELECT Indeks FROM Zapisi WHERE Vid = 3", dao::dbOpenSnapshot)), 299);
    const int type = dao::dbOpenDynaset;
    EXPECT_EQ(count(db.OpenRecordset("SELECT Indeks FROM Zapisi WHERE Vid = 4", type)), 301);
}

} // namespace
