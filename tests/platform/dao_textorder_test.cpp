// Names sort and compare as Jet's text order has them, Yes/No columns put
// True first, and a file made before its name columns had that order gets
// it without losing a row or an index.
#include "calls_sample.h"
#include "platform/dao.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Ime is declared with the JET collation, so it sorts and compares without regard to case. Kod has
// no collation and keeps the order of its bytes, which is the contrast the compare test checks.
// Charge defaults to 0, so every row that add() writes starts as False.
const char *kSchema = R"(
CREATE TABLE Imiња (Id INTEGER PRIMARY KEY AUTOINCREMENT, Ime TEXT(30) COLLATE JET, Kod TEXT(15), Charge BIT NOT NULL DEFAULT 0);
)";

// Each test gets a file of its own, made from kSchema in a fresh temporary directory. TearDown
// releases the layer's connections while that directory still exists, because members such as dir
// are destroyed only after TearDown returns.
class TextOrder : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file;
    void SetUp() override { file = sample::CreateFromSchema(dir.path(), kSchema); }
    void TearDown() override { dao::ReleaseConnections(); }
    // Opens the fixture's file, read-only only when asked. The helpers below each open it again
    // rather than keep a handle.
    dao::Database open(bool readOnly = false) { return dao::OpenDatabase(file, false, readOnly, ";PWD=secret"); }
    // Writes each name into both Ime and Kod through a table recordset, one AddNew/Update pair per
    // row. Rows are therefore added in list order, which the case of equal names keeping their
    // added order relies on.
    void add(const QStringList &names) {
        auto db = open();
        auto rs = db.OpenRecordset("Imiња", dao::dbOpenTable);
        for (const QString &n : names) {
            rs.AddNew();
            rs.Fields("Ime") = n;
            rs.Fields("Kod") = n;
            rs.Update();
        }
    }
    // Runs sql on a snapshot and collects one column as text, in the order the query returns its
    // rows. name picks the column and defaults to Ime.
    QStringList column(const QString &sql, const QString &name = QStringLiteral("Ime")) {
        auto rs = open().OpenRecordset(sql, dao::dbOpenSnapshot);
        QStringList out;
        for (; !rs.Eof(); rs.MoveNext()) out << rs.Value(name).toString();
        return out;
    }
};

TEST_F(TextOrder, NamesSortWithoutRegardToCaseLatinFirstThenTheMacedonianAlphabet) {
    struct Case {
        const char *what;
        QStringList added, sorted;
    };
    // Each case holds only its own names, since the loop empties the table first. In the first
    // case, Latin names come before Cyrillic ones whatever their case. "Ана" and "ана" compare
    // equal, so they stay in the order they were added.
    const Case cases[] = {
        {"mixed case and scripts", {"Boris", "Zoran", "ana", "Ѓорѓи", "Ана", "ана"},
         {"ana", "Boris", "Zoran", "Ана", "ана", "Ѓорѓи"}},
        {"equal names keep the order they were added in", {"ПЕТАР", "петар", "Петар", "peTar", "Petar"},
         {"peTar", "Petar", "ПЕТАР", "петар", "Петар"}},
        {"the letters the Macedonian alphabet puts apart",
         {"Џе", "Ќе", "Ње", "Ље", "Је", "Ѕе", "Ѓе", "Ше", "Че", "Уе", "Те", "Ое", "Не", "Ме", "Ле", "Ке", "Ие", "Зе", "Ее", "Де"},
         {"Де", "Ѓе", "Ее", "Зе", "Ѕе", "Ие", "Је", "Ке", "Ле", "Ље", "Ме", "Не", "Ње", "Ое", "Те", "Ќе", "Уе", "Че", "Џе", "Ше"}},
        {"other Cyrillic letters by their code", {"я", "й", "к", "ј", "и"}, {"и", "ј", "й", "к", "я"}},
        {"digits and signs before letters, a shorter name first", {"b", "ab", "a", "10", "9", " x", "a-b", "A"},
         {" x", "10", "9", "a", "A", "a-b", "ab", "b"}},
        {"a marked Latin letter after its base letter", {"f", "é", "e", "ž", "z"}, {"e", "é", "f", "z", "ž"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Emptying first keeps an earlier case's rows out of the sorted list this case expects.
        open().Execute("DELETE FROM Imiња");
        add(c.added);
        EXPECT_EQ(column("SELECT Ime FROM Imiња ORDER BY Ime"), c.sorted);
    }
    // Descending turns the names round, equal ones too: one order either way.
    EXPECT_EQ(column("SELECT Ime FROM Imiња ORDER BY Ime DESC"), QStringList({"ž", "z", "f", "é", "e"}));
    // The descending check just above reads the rows the last case left behind. Here the table is
    // refilled with the first case, and under DESC its equal names "ана" and "Ана" come out
    // reversed as well.
    open().Execute("DELETE FROM Imiња");
    add(cases[0].added);
    EXPECT_EQ(column("SELECT Ime FROM Imiња ORDER BY Ime DESC"), QStringList({"Ѓорѓи", "ана", "Ана", "Zoran", "Boris", "ana"}));
}

// Ime compares without regard to case, so 'ANA' matches both Latin spellings but no Cyrillic one.
// 'Ана' matches both Cyrillic ones. Because Latin sorts first, < 'б' takes in every Latin name as
// well as the Cyrillic ones that begin with а.
TEST_F(TextOrder, NamesCompareWithoutRegardToCaseKeysByTheirBytes) {
    add({"ana", "Ana", "АНА", "ана", "Боби"});
    EXPECT_EQ(column("SELECT Ime FROM Imiња WHERE Ime = 'ANA'"), QStringList({"ana", "Ana"}));
    EXPECT_EQ(column("SELECT Ime FROM Imiња WHERE Ime = 'Ана'"), QStringList({"АНА", "ана"}));
    EXPECT_EQ(column("SELECT Ime FROM Imiња WHERE Ime < 'б' ORDER BY Ime"), QStringList({"ana", "Ana", "АНА", "ана"}));
    // A key column keeps the order of its bytes.
    EXPECT_EQ(column("SELECT Kod FROM Imiња WHERE Kod = 'ana'", "Kod"), QStringList({"ana"}));
    // In byte order an upper-case letter comes before its lower-case one, and Latin comes before
    // Cyrillic. That gives "Ana", "ana", then "АНА" and "Боби" ahead of "ана", since А and Б have
    // lower codes than а.
    EXPECT_EQ(column("SELECT Kod FROM Imiња ORDER BY Kod", "Kod"), QStringList({"Ana", "ana", "АНА", "Боби", "ана"}));
}

TEST_F(TextOrder, TrueSortsBeforeFalseInAscendingOrder) {
    add({"a", "b", "c", "d"});
    // After this only b and d are True. Ascending by Charge puts True first, which gives b, d,
    // then a, c.
    open().Execute("UPDATE Imiња SET Charge = True WHERE Ime IN ('b', 'd')");
    EXPECT_EQ(column("SELECT Ime FROM Imiња ORDER BY Charge, Ime"), QStringList({"b", "d", "a", "c"}));
    // A key qualified with its table is still recognised and turned. Ime DESC then orders the rows
    // within each value.
    EXPECT_EQ(column("SELECT Ime FROM Imiња ORDER BY Imiња.Charge ASC, Ime DESC"), QStringList({"d", "b", "c", "a"}));
    EXPECT_EQ(column("SELECT Ime FROM Imiња ORDER BY [Charge] DESC, Ime"), QStringList({"a", "c", "b", "d"}));
    // Only a key that is the column alone turns: an expression sorts by its value.
    EXPECT_EQ(column("SELECT Ime FROM Imiња ORDER BY Charge + 0, Ime"), QStringList({"a", "c", "b", "d"}));
    // Tells TranslateJet which columns are Yes/No. It ignores the table argument and accepts only
    // Charge.
    auto isBoolean = [](const QString &, const QString &c) { return c == "Charge"; };
    // Each key that is a Yes/No column on its own has its direction flipped, the subquery's key
    // included. The bare key gains DESC, and DESC becomes ASC.
    EXPECT_EQ(dao::TranslateJet("SELECT * FROM t ORDER BY t.Charge, (SELECT 1 FROM u ORDER BY Charge DESC)", {}, isBoolean),
              "SELECT * FROM t ORDER BY t.Charge DESC, (SELECT 1 FROM u ORDER BY Charge ASC)");
}

TEST_F(TextOrder, AFileMadeBeforeGetsTheOrderOnceAndKeepsItsRowsAndIndexes) {
    QTemporaryDir old;
    // Lokali's text columns have no collation yet. Drugi.Opis carries a collation of its own.
    const QString path = sample::CreateFromSchema(old.path(), R"(
CREATE TABLE "Lokali" (
    Lokal   TEXT(8),   -- the number
    Kod     TEXT(25),
    Opis    TEXT(50) NOT NULL DEFAULT '',
    Sektor  INTEGER
);
CREATE UNIQUE INDEX Lokali_PrimaryKey ON Lokali (Lokal);
CREATE INDEX Lokali_Kod ON Lokali (Kod, Sektor);
CREATE TABLE Drugi (Opis TEXT(50) COLLATE NOCASE, Ime TEXT(20));
INSERT INTO Lokali (Lokal, Kod, Opis, Sektor) VALUES ('101', 'Zoran', 'b', 1), ('102', 'ana', 'B', 1), ('103', 'Ѓоце', 'a', 2), ('104', 'Боро', 'A', 2);
)");
    // Pairs of table and column to convert. "lokali"/"OPIS" shows that names are matched without
    // regard to case. Nema is not a table in the file, and Drugi.Opis keeps its own collation, so
    // three of the five pairs change: Lokali.Kod, Lokali.Opis and Drugi.Ime.
    const QList<QPair<QString, QString>> names{{"Lokali", "Kod"}, {"lokali", "OPIS"}, {"Drugi", "Opis"}, {"Drugi", "Ime"}, {"Nema", "Opis"}};
    auto db = dao::OpenDatabase(path, false, false, ";PWD=secret");
    // A second connection held from before the change. The test later expects it to see the new
    // order just as db does.
    auto before = dao::OpenDatabase(path, false, false, ";PWD=secret").Another(); // a connection opened earlier
    auto kodovi = [](dao::Database d) {
        QStringList out;
        for (auto rs = d.OpenRecordset("SELECT Kod FROM Lokali ORDER BY Kod", dao::dbOpenSnapshot); !rs.Eof(); rs.MoveNext())
            out << rs.Value("Kod").toString();
        return out;
    };
    // Byte order before the change: "Zoran" sorts before "ana" because upper case comes first, and
    // "Ѓоце" sorts before "Боро" because Ѓ has a lower code than Б.
    EXPECT_EQ(kodovi(db), QStringList({"Zoran", "ana", "Ѓоце", "Боро"}));
    // Read-only: nothing changes.
    auto reading = dao::OpenDatabase(path, false, true, ";PWD=secret");
    EXPECT_EQ(dao::UseJetTextOrder(reading, names), 0);
    reading.Close();
    // Drugi.Opis has a collation of its own and keeps it.
    EXPECT_EQ(dao::UseJetTextOrder(db, names), 3);
    // A second run finds nothing left to change, so the conversion is done once.
    EXPECT_EQ(dao::UseJetTextOrder(db, names), 0);
    // Without regard to case, "ana" now sorts before "Zoran". The Macedonian alphabet puts Б
    // before Ѓ.
    EXPECT_EQ(kodovi(db), QStringList({"ana", "Zoran", "Боро", "Ѓоце"}));
    EXPECT_EQ(kodovi(before), kodovi(db));
    auto check = [&](const QString &sql) { return db.OpenRecordset(sql, dao::dbOpenSnapshot).Fields(0).Value().toString(); };
    EXPECT_EQ(check("SELECT integrity_check FROM pragma_integrity_check"), "ok");
    EXPECT_EQ(check("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Lokali'"), "2");
    EXPECT_EQ(check("SELECT Lokal FROM Lokali WHERE Kod = 'ZORAN'"), "101");
    // Opis now compares without regard to case, so ties are broken by Lokal. That gives 'a' (103),
    // 'A' (104), 'b' (101), 'B' (102), which concatenate to "aAbB".
    EXPECT_EQ(check("SELECT group_concat(Opis, '') FROM (SELECT Opis FROM Lokali ORDER BY Opis, Lokal)"), "aAbB");
    // Drugi is empty. The query checks that the converted Ime column can still be queried.
    EXPECT_EQ(check("SELECT count(*) FROM Drugi WHERE Ime = 'X'"), "0");
    // The unique index still refuses a second row of a number.
    EXPECT_EQ(sample::errorOf([&] { db.Execute("INSERT INTO Lokali (Lokal, Kod) VALUES ('101', 'x')"); }), dao::errDuplicateKey);
}

// A column's declared type changes in the schema alone: the values stay,
// read in the new type; its size, constraints and indexes are kept.
TEST_F(TextOrder, AColumnGetsAnotherTypeAndKeepsItsValuesAndIndexes) {
    QDir().mkpath(dir.path() + "/types");
    // Bez is declared with no type. Limit is quoted in the schema but named bare in the statements
    // below.
    const QString path = sample::CreateFromSchema(dir.path() + "/types", R"(
CREATE TABLE "Limit" (Sifra INTEGER PRIMARY KEY, Suma FLOAT, Ime TEXT(20) NOT NULL DEFAULT 'x', Bez, Broj NUMERIC(10, 2) NOT NULL DEFAULT 0);
CREATE INDEX Limit_Suma ON "Limit" (Suma);
)");
    auto db = dao::OpenDatabase(path, false, false, ";PWD=secret");
    db.Execute("INSERT INTO Limit (Sifra, Suma, Ime, Bez, Broj) VALUES (1, 9876543.21, 'a', 5, 1.5)");
    struct Case {
        const char *column, *type;
        long changed;
        const char *definition; // as the table's text then has it
    };
    // Column and table names are matched without regard to case, and the stored type is written in
    // upper case. Asking again for the type a column already has changes nothing, so the second
    // case returns 0. Nema does not exist, and its case only checks that Sifra's definition is
    // untouched.
    const Case cases[] = {
        {"suma", "CURRENCY", 1, "Suma CURRENCY,"},
        {"Suma", "currency", 0, "Suma CURRENCY,"},
        {"Ime", "TEXT(30)", 1, "Ime TEXT(30) NOT NULL DEFAULT 'x',"},
        {"Bez", "INTEGER", 1, "Bez INTEGER,"},
        {"Broj", "DOUBLE", 1, "Broj DOUBLE NOT NULL DEFAULT 0)"},
        {"Nema", "INTEGER", 0, "Sifra INTEGER PRIMARY KEY,"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        // Returns how many columns changed: 1 when the declared type was rewritten, 0 otherwise.
        EXPECT_EQ(dao::ChangeColumnType(db, "limit", c.column, c.type), c.changed);
        // The table's CREATE text as stored in sqlite_master, searched for the new definition.
        const QString sql = db.OpenRecordset("SELECT sql FROM sqlite_master WHERE name = 'Limit'", dao::dbOpenSnapshot)
                                .Fields(0).Value().toString();
        EXPECT_TRUE(sql.contains(c.definition)) << sql.toStdString();
    }
    auto rs = db.OpenRecordset("SELECT * FROM Limit WHERE Suma = 9876543.21", dao::dbOpenSnapshot);
    ASSERT_FALSE(rs.Eof());
    // The row keeps its stored value, but it is now read as the column's new type: DeclaredType
    // reports CURRENCY, and the value compares equal to the exact Currency parsed from the same
    // digits.
    EXPECT_EQ(rs.Fields("Suma").DeclaredType(), "CURRENCY");
    EXPECT_EQ(rs.Value("Suma").value<platform::Currency>(), *platform::Currency::FromText(u"9876543.21"));
    EXPECT_EQ(rs.Value("Ime").toString(), "a");
    rs.Close();
    auto check = [&](const QString &sql) { return db.OpenRecordset(sql, dao::dbOpenSnapshot).Fields(0).Value().toString(); };
    EXPECT_EQ(check("SELECT integrity_check FROM pragma_integrity_check"), "ok");
    EXPECT_EQ(check("SELECT count(*) FROM sqlite_master WHERE name = 'Limit_Suma'"), "1");
    // Read-only: nothing changes.
    db.Close();
    auto reading = dao::OpenDatabase(path, false, true, ";PWD=secret");
    // On a read-only connection the call reports 0 changes.
    EXPECT_EQ(dao::ChangeColumnType(reading, "Limit", "Suma", "FLOAT"), 0);
}

} // namespace
