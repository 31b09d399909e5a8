// Texts with control characters in the Jet text of a query are their own
// values, and a link kept for the run serves a file this process may not
// write, without writing it.
#include "calls_sample.h"
#include "platform/dao.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using sample::errorOf;

const char *kSchema = R"(
CREATE TABLE Razgovori (Indeks INTEGER PRIMARY KEY, Dialed TEXT(32) COLLATE JET);
CREATE INDEX Razgovori_Dialed ON Razgovori (Dialed);
CREATE TABLE Telefonski_imenik (Broj TEXT(32), Opis TEXT(50));
)";

QString quoted(const QString &s) { return '\'' + QString(s).replace('\'', "''") + '\''; }

class DaoInputEdges : public ::testing::Test {
protected:
    QTemporaryDir callsDir, mainDir;
    QString calls, main;
    void SetUp() override {
        calls = sample::CreateFromSchema(callsDir.path(), kSchema);
        main = sample::CreateFromSchema(mainDir.path(), kSchema);
    }
    void TearDown() override { dao::ReleaseConnections(); }
    dao::Database open(const QString &file, bool readOnly = false) {
        return dao::OpenDatabase(file, false, readOnly, ";PWD=secret");
    }
    static QList<int> indexes(dao::Recordset rs) {
        QList<int> out;
        for (; !rs.Eof(); rs.MoveNext()) out << rs.Value("Indeks").toInt();
        return out;
    }
};

TEST_F(DaoInputEdges, ControlCharactersInATextAreThatText) {
    const QChar nul(0), soh(1), tab('\t');
    const QStringList stored{"07", QString("07") + nul + "5", QString("07") + soh + "5", QString("07") + tab + "5",
                             QString(nul), QString("07") + nul + nul};
    {
        auto db = open(calls);
        auto rs = db.OpenRecordset("Razgovori", dao::dbOpenTable);
        for (int i = 0; i < stored.size(); ++i) {
            rs.AddNew();
            rs.Fields("Indeks") = i + 1;
            rs.Fields("Dialed") = stored[i];
            rs.Update();
        }
    }
    struct Case {
        QString condition;
        QList<int> found;
    } cases[] = {
        {"Dialed = " + quoted(stored[1]), {2}},
        {"Dialed = " + quoted(stored[4]), {5}},
        {"Dialed = " + quoted(stored[5]), {6}},
        {"Dialed like " + quoted(QString("07") + nul + "*"), {2, 6}},
        {"Dialed like " + quoted(QString("*") + nul + "*"), {2, 5, 6}},
        {"Dialed like " + quoted(QString("07") + soh + "*"), {3}},
        {"Dialed between " + quoted(QString("07") + nul) + " and " + quoted(QString("07") + nul + "9"), {2, 6}},
        {"Dialed in (" + quoted(stored[2]) + ", " + quoted(stored[3]) + ")", {3, 4}},
        {"Dialed = " + quoted(QString("O'") + nul), {}},
    };
    auto db = open(calls);
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.condition).replace(nul, "<NUL>").toStdString());
        const QString sql = "SELECT Indeks FROM Razgovori WHERE " + c.condition + " ORDER BY Indeks";
        EXPECT_FALSE(dao::TranslateJet(sql).contains(nul));
        EXPECT_EQ(indexes(db.OpenRecordset(sql, dao::dbOpenSnapshot)), c.found);
        // Find runs the same criteria over a recordset.
        auto rs = db.OpenRecordset("SELECT * FROM Razgovori ORDER BY Indeks", dao::dbOpenDynaset);
        rs.FindFirst(c.condition);
        EXPECT_EQ(rs.NoMatch() ? 0 : rs.Value("Indeks").toInt(), c.found.value(0));
    }
}

TEST_F(DaoInputEdges, ALinkForTheRunServesAFileOpenedReadOnlyAndIsWrittenNowhere) {
    {
        auto m = open(main);
        m.Execute("INSERT INTO Telefonski_imenik VALUES ('070', 'Boss')");
        auto c = open(calls);
        c.Execute("INSERT INTO Razgovori VALUES (1, '070')");
    }
    dao::ReleaseConnections();
    const QString join = "SELECT Telefonski_imenik_linked.Opis FROM Razgovori LEFT JOIN Telefonski_imenik_linked "
                         "ON Razgovori.Dialed = Telefonski_imenik_linked.Broj";
    dao::TableDef link("Telefonski_imenik_linked");
    link.Connect = ";DATABASE=" + main + ";PWD=secret";
    link.SourceTableName = "Telefonski_imenik";
    {
        auto db = open(calls, true);
        ASSERT_FALSE(db.Updatable());
        EXPECT_EQ(errorOf([&] { db.OpenRecordset(join); }), dao::errNoSuchTable);
        EXPECT_EQ(errorOf([&] { db.TableDefs_().Append(link); }), dao::errReadOnly);
        db.TableDefs_().AppendForSession(link);
        EXPECT_EQ(db.OpenRecordset(join).Value("Opis").toString(), "Boss");
        // No member of the file's definitions.
        EXPECT_FALSE(db.TableDefs_().Contains(link.Name));
        EXPECT_EQ(errorOf([&] { db.TableDefs_().Delete(link.Name); }), dao::errItemNotFound);
    }
    // Every later connection of the run attaches it, whatever its mode.
    dao::ReleaseConnections();
    for (bool readOnly : {true, false}) {
        auto db = open(calls, readOnly);
        EXPECT_EQ(db.OpenRecordset(join).Value("Opis").toString(), "Boss") << readOnly;
    }
    // The file holds no trace of it.
    dao::ReleaseConnections();
    {
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open_v2(calls.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(raw, "SELECT count(*) FROM dao_links", -1, &st, nullptr);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(st, 0), 0);
        sqlite3_finalize(st);
        sqlite3_close(raw);
    }
    // Once the file can keep the link, its own replaces the run's: deleted,
    // the run's does not come back.
    {
        auto db = open(calls);
        db.TableDefs_().Append(link);
        EXPECT_TRUE(db.TableDefs_().Contains(link.Name));
        db.TableDefs_().Delete(link.Name);
    }
    dao::ReleaseConnections();
    auto db = open(calls, true);
    EXPECT_EQ(errorOf([&] { db.OpenRecordset(join); }), dao::errNoSuchTable);
}

} // namespace
