// The data-access layer on real SQLite files.
#include "calls_sample.h"
#include "common/fixture.h"
#include "platform/dao.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// Poraki rows go in as 95, 10, 20, 30, so its unique index orders them differently from insertion.
// The four Razgovori rows get Indeks 1 to 4, with dates and times stored as text. Row 4 has an
// empty Dialed, Charge 0 and a NULL Cena, which the Find and Null checks rely on.
const char *kSchema = R"(
CREATE TABLE Poraki (Sifra INTEGER, Makedonski TEXT(255), English TEXT(255));
CREATE UNIQUE INDEX Poraki_Sifra ON Poraki (Sifra);
CREATE TABLE Razgovori (Indeks INTEGER PRIMARY KEY AUTOINCREMENT, Data DATE, Vreme TIME, Izvor TEXT(8),
  Dialed TEXT(32), Traenje INTEGER, Charge BIT NOT NULL DEFAULT 0, Cena DOUBLE, Memo LONGTEXT);
CREATE INDEX Razgovori_Data ON Razgovori (Data);
CREATE TABLE Lokali (Lokal TEXT(8), Opis TEXT(50));
INSERT INTO Poraki VALUES (95, 'Грешка', 'Error'), (10, 'Десет', 'Ten'), (20, NULL, 'Twenty'), (30, 'Триесет', 'Thirty');
INSERT INTO Razgovori (Data, Vreme, Izvor, Dialed, Traenje, Charge, Cena) VALUES
  ('2026-01-05', '08:15:00', '101', '0038923111', 65, 1, 3.0),
  ('2026-01-05', '17:59:59', '102', '070123456', 10, 1, 1.5),
  ('2026-01-06', '09:00:00', '101', '2123456', 200, 1, 4.5),
  ('2026-02-01', '23:00:00', '103', '', 30, 0, NULL);
INSERT INTO Lokali VALUES ('101', 'Reception'), ('102', 'Sales');
)";

class Dao : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString &name = "test.mdb") const { return dir.path() + "/" + name; }
    // Writes the schema to a script in the temporary directory, truncating any earlier one, and
    // lets CreateDatabase build the file from it with the given password. The path is returned so
    // a test can name the file it made.
    QString make(const QString &name = "test.mdb", const QString &password = "secret") {
        const QString sql = dir.path() + "/schema.sql";
        QFile f(sql);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(kSchema);
        f.close();
        dao::CreateDatabase(path(name), {sql}, password);
        return path(name);
    }
    // Opens with the password make uses by default, so a file made with another password fails
    // here.
    dao::Database open(const QString &name = "test.mdb") { return dao::OpenDatabase(path(name), false, false, ";PWD=secret"); }
    void TearDown() override { dao::ReleaseConnections(); }
};

using sample::errorOf;

TEST_F(Dao, OpeningFailsAsJetDoes) {
    make();
    // A file of 4096 'x' bytes: present and readable, but not a database.
    QFile junk(path("junk.mdb"));
    junk.open(QIODevice::WriteOnly);
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    // A number of 0 means the opening must succeed. ';PWD=Secret' differs from the real password
    // only in case and is refused, so the password check is case-sensitive.
    struct Case { QString file, connect; long number; } cases[] = {
        {path("missing.mdb"), ";PWD=secret", dao::errFileNotFound},
        {dir.path() + "/no/such/dir/x.mdb", ";PWD=secret", dao::errInvalidPath},
        {path("junk.mdb"), "", dao::errUnrecognizedFormat},
        {path(), ";PWD=wrong", dao::errNotValidPassword},
        {path(), "", dao::errNotValidPassword},
        {path(), ";PWD=Secret", dao::errNotValidPassword},
        {path(), ";PWD=secret", 0},
    };
    // Close runs only when the opening returned, so a successful case leaves no open database
    // behind.
    for (const Case &c : cases)
        EXPECT_EQ(errorOf([&] { dao::OpenDatabase(c.file, false, false, c.connect).Close(); }), c.number) << qPrintable(c.file + c.connect);
    // Checks the description text that goes with the number for a wrong password.
    try {
        dao::OpenDatabase(path(), false, false, ";PWD=nope");
    } catch (const dao::Error &e) {
        EXPECT_EQ(e.Description, "Not a valid password.");
    }
    // The file keeps a salted hash, never the password itself.
    QFile f(path());
    f.open(QIODevice::ReadOnly);
    EXPECT_FALSE(f.readAll().contains("secret"));
}

TEST_F(Dao, TableIndexAndSeek) {
    make();
    auto db = open();
    auto rs = db.OpenRecordset("Poraki", dao::dbOpenTable);
    // A table-type recordset counts every row at once, unlike the dynaset below.
    EXPECT_EQ(rs.RecordCount(), 4);
    rs.setIndex("Sifra");
    // setIndex moves to the first record in index order, Sifra 10, although 95 was inserted first.
    EXPECT_EQ(rs.Fields("Sifra").Value().toInt(), 10); // index order
    rs.Seek("=", 30);
    ASSERT_FALSE(rs.NoMatch());
    EXPECT_EQ(rs.Fields("Makedonski").Value().toString(), "Триесет");
    rs.Seek("=", 31);
    EXPECT_TRUE(rs.NoMatch());
    // The first key at or above 11 is 20, whose Makedonski is the schema's NULL.
    rs.Seek(">=", 11);
    ASSERT_FALSE(rs.NoMatch());
    EXPECT_EQ(rs.Fields("sifra").Value().toInt(), 20);   // field names ignore case
    EXPECT_TRUE(rs.Fields("Makedonski").IsNull());
    rs.MoveNext();
    EXPECT_EQ(rs.Fields("Sifra").Value().toInt(), 30);
    rs.MoveNext();
    EXPECT_EQ(rs.Fields("Sifra").Value().toInt(), 95);
    rs.MoveNext();
    EXPECT_TRUE(rs.Eof());
    // Past the last record no record is current, so reading a field throws.
    EXPECT_EQ(errorOf([&] { rs.Fields("Sifra").Value(); }), dao::errNoCurrentRecord);
    EXPECT_EQ(errorOf([&] { rs.Fields("Nema"); }), dao::errItemNotFound);
    // An unknown index name gives 3800.
    EXPECT_EQ(errorOf([&] { rs.setIndex("Nema"); }), 3800);
    // Editing the sought row.
    rs.Seek("=", 10);
    rs.Edit();
    rs.Fields("English") = QString("Ten!");
    rs.Update();
    // A separate query reads the stored row, so the edit reached the table and not only the
    // recordset.
    EXPECT_EQ(db.OpenRecordset("SELECT English FROM Poraki WHERE Sifra = 10").Value("English").toString(), "Ten!");
}

TEST_F(Dao, DynasetNavigationFindAndBookmarks) {
    make();
    auto db = open();
    auto rs = db.OpenRecordset("SELECT * FROM Razgovori ORDER BY Indeks", dao::dbOpenDynaset);
    EXPECT_FALSE(rs.Eof());
    EXPECT_EQ(rs.RecordCount(), 1); // Jet counts what has been reached
    rs.MoveLast();
    // MoveLast reaches every record, so the count becomes 4.
    EXPECT_EQ(rs.RecordCount(), 4);
    rs.MoveFirst();
    EXPECT_EQ(rs.Value("Data").toDate(), QDate(2026, 1, 5));
    EXPECT_EQ(rs.Value("Vreme").toTime(), QTime(8, 15, 0));
    EXPECT_EQ(rs.Value("Charge").toBool(), true);
    EXPECT_FALSE(rs.Fields("Cena").IsNull());

    // Only row 2 ('070123456') begins with 07; row 1 begins with 00.
    rs.FindFirst("[Dialed] like '07*'");
    ASSERT_FALSE(rs.NoMatch());
    EXPECT_EQ(rs.Value("Izvor").toString(), "102");
    const QVariant mark = rs.Bookmark();
    // FindNext searches after the current row 2 and finds row 3, Izvor 101 on 1/6/2026, Traenje
    // 200.
    rs.FindNext("Izvor = '101' AND Data >= #1/6/2026#");
    ASSERT_FALSE(rs.NoMatch());
    EXPECT_EQ(rs.Value("Traenje").toInt(), 200);
    rs.FindNext("Izvor = '101'");
    EXPECT_TRUE(rs.NoMatch());
    EXPECT_EQ(rs.Value("Traenje").toInt(), 200); // no match keeps the record
    // FindPrevious from row 3 lands on row 1, the other call from 101.
    rs.FindPrevious("Razgovori.Izvor = '101'");  // qualified names are accepted
    EXPECT_EQ(rs.Value("Traenje").toInt(), 65);
    // Only row 4 has Charge 0, so FindLast lands there, on the NULL Cena.
    rs.FindLast("Charge = False");
    EXPECT_EQ(rs.Value("Izvor").toString(), "103");
    EXPECT_TRUE(rs.Fields("Cena").IsNull());
    rs.setBookmark(mark);
    EXPECT_EQ(rs.Value("Izvor").toString(), "102");
    // From row 2 the first MovePrevious reaches row 1, the second leaves the recordset at BOF, and
    // a third throws.
    rs.MovePrevious();
    rs.MovePrevious();
    EXPECT_TRUE(rs.BOF());
    EXPECT_EQ(errorOf([&] { rs.MovePrevious(); }), dao::errNoCurrentRecord);

    // A recordset with no rows is at BOF and Eof at once, and MoveFirst on it throws.
    auto empty = db.OpenRecordset("SELECT * FROM Razgovori WHERE Izvor = 'x'");
    EXPECT_TRUE(empty.Eof());
    EXPECT_TRUE(empty.BOF());
    EXPECT_EQ(empty.RecordCount(), 0);
    EXPECT_EQ(errorOf([&] { empty.MoveFirst(); }), dao::errNoCurrentRecord);

    auto snap = db.OpenRecordset("Razgovori", dao::dbOpenSnapshot);
    EXPECT_EQ(errorOf([&] { snap.Edit(); }), dao::errReadOnly);
}

TEST_F(Dao, AddEditDeleteAndAutoNumber) {
    make();
    auto db = open();
    // Only rows 1 to 3 have Charge True, and these decide which record is current again after
    // Update.
    auto rs = db.OpenRecordset("SELECT * FROM Razgovori WHERE Charge = True");
    rs.AddNew();
    // The four schema rows leave 5 as the next AutoNumber, readable before Update.
    const qlonglong id = rs.Fields("Indeks").Value().toLongLong(); // visible before Update
    EXPECT_EQ(id, 5);
    rs.Fields("Data") = QDate(2026, 3, 1);
    // A time given as text without its leading zero; the text read back below shows it stored as
    // '07:05:09'.
    rs.Fields("Vreme") = QString("7:05:09");
    rs.Fields("Izvor") = QString("104");
    rs.Fields("Charge") = true;
    // Nine characters into a TEXT(8) column are refused.
    EXPECT_EQ(errorOf([&] { rs.Fields("Izvor") = QString("123456789"); }), dao::errFieldTooSmall);
    EXPECT_EQ(errorOf([&] { rs.Fields("Data") = QString("not a date"); }), 3421);
    rs.Update();
    EXPECT_EQ(rs.Value("Izvor").toString(), "101"); // the record current before AddNew
    // LastModified gives the added record's bookmark, which is the way to reach it after Update
    // moved back.
    rs.setBookmark(rs.LastModified());
    EXPECT_EQ(rs.Value("Indeks").toLongLong(), id);
    EXPECT_EQ(rs.Value("Vreme").toTime(), QTime(7, 5, 9));
    EXPECT_EQ(rs.Value("Charge").toBool(), true);

    // A second recordset sees the stored text forms.
    auto raw = db.OpenRecordset("SELECT Data || ' ' || Vreme AS t FROM Razgovori WHERE Indeks = " + QString::number(id));
    EXPECT_EQ(raw.Value("t").toString(), "2026-03-01 07:05:09");

    // Row 1 is edited, then deleted; reading a field afterwards throws errRecordDeleted until the
    // recordset moves.
    rs.MoveFirst();
    rs.Edit();
    rs.Fields("Cena") = 9.25;
    rs.Update();
    EXPECT_DOUBLE_EQ(rs.Value("Cena").toDouble(), 9.25);
    rs.Delete();
    EXPECT_EQ(errorOf([&] { rs.Value("Cena"); }), dao::errRecordDeleted);
    rs.MoveNext();
    EXPECT_EQ(rs.Value("Izvor").toString(), "102");
    rs.MoveFirst();
    EXPECT_EQ(rs.Value("Izvor").toString(), "102"); // deleted records are passed over
    // Five rows after the addition, minus the one deleted, leaves four.
    EXPECT_EQ(db.OpenRecordset("SELECT count(*) AS n FROM Razgovori").Value("n").toInt(), 4);

    // An AutoNumber taken and abandoned is not given out again, as in Jet.
    rs.AddNew();
    const qlonglong abandoned = rs.Fields("Indeks").Value().toLongLong();
    // CancelUpdate drops the new row, but its Indeks stays used, so the next AddNew's row gets a
    // higher one.
    rs.CancelUpdate();
    rs.AddNew();
    rs.Fields("Izvor") = QString("105");
    rs.Update();
    auto last = db.OpenRecordset("SELECT max(Indeks) AS m FROM Razgovori");
    EXPECT_GT(last.Value("m").toLongLong(), abandoned);
}

TEST_F(Dao, JoinsEditTheTableOfEachField) {
    make();
    auto db = open();
    // Razgovori rows come in Indeks order. The first, Izvor 101, joins Lokali's Reception row,
    // while row 4 (Izvor 103) has no Lokali row.
    auto rs = db.OpenRecordset("SELECT Razgovori.Izvor, Razgovori.Traenje, Lokali.Opis FROM Lokali RIGHT JOIN Razgovori "
                               "ON Lokali.Lokal = Razgovori.Izvor ORDER BY Razgovori.Indeks");
    EXPECT_EQ(rs.Value("Opis").toString(), "Reception");
    // A field can be named bare or with its table.
    EXPECT_EQ(rs.Value("Lokali.Opis").toString(), "Reception");
    // One Update writes Opis to Lokali and Traenje to Razgovori, each to the table its column
    // comes from, as the two queries after it confirm.
    rs.Edit();
    rs.Fields("Opis") = QString("Front desk");
    rs.Fields("Traenje") = 66;
    rs.Update();
    EXPECT_EQ(db.OpenRecordset("SELECT Opis FROM Lokali WHERE Lokal = '101'").Value("Opis").toString(), "Front desk");
    EXPECT_EQ(db.OpenRecordset("SELECT Traenje FROM Razgovori WHERE Indeks = 1").Value("Traenje").toInt(), 66);
    rs.MoveLast();
    EXPECT_TRUE(rs.Fields("Opis").IsNull()); // extension 103 has no row
}

TEST_F(Dao, JetDialectTranslation) {
    // The rewrites shown: #m/d/yyyy# dates and times become ISO text (6:00:00 PM becomes
    // 18:00:00), brackets become double quotes, and & becomes ||. Double-quoted text becomes
    // single-quoted, True and False become 1 and 0, and DELETE * and DELETE t.* become DELETE.
    // DISTINCTROW is dropped, TOP n moves to a trailing LIMIT n, Left and Right become jet_left
    // and jet_right, and Mod becomes %. A table named Limit is quoted, and text inside single
    // quotes is left untouched.
    struct Case { const char *jet, *sqlite; } cases[] = {
        {"SELECT * FROM Razgovori WHERE Data >= #1/5/2026# And Vreme < #9:5:0#",
         "SELECT * FROM Razgovori WHERE Data >= '2026-01-05' And Vreme < '09:05:00'"},
        {"select [Razgovori Query].Izvor from [Razgovori Query] where Charge = True",
         "select \"Razgovori Query\".Izvor from \"Razgovori Query\" where Charge = 1"},
        {"SELECT Opis & ' - ' & \"x\" FROM Lokali WHERE Opis <> 'it''s # [a] & *'",
         "SELECT Opis || ' - ' || 'x' FROM Lokali WHERE Opis <> 'it''s # [a] & *'"},
        {"DELETE * FROM Razgovori WHERE Charge = False", "DELETE FROM Razgovori WHERE Charge = 0"},
        {"DELETE Razgovori.* FROM Razgovori", "DELETE FROM Razgovori"},
        {"SELECT DISTINCTROW Izvor FROM Razgovori", "SELECT Izvor FROM Razgovori"},
        {"SELECT TOP 5 Izvor FROM Razgovori ORDER BY Data", "SELECT Izvor FROM Razgovori ORDER BY Data LIMIT 5"},
        {"SELECT Left(Dialed, 2), Right(Dialed,3) FROM Razgovori", "SELECT jet_left(Dialed, 2), jet_right(Dialed,3) FROM Razgovori"},
        {"select * from Limit where Traenje Mod 60 = 0", "select * from \"Limit\" where Traenje % 60 = 0"},
        {"SELECT * FROM T WHERE D = #12/31/2026 6:00:00 PM#", "SELECT * FROM T WHERE D = '2026-12-31 18:00:00'"},
        // Right joins are turned round, nested groups included.
        {"SELECT * FROM Lokali RIGHT JOIN Razgovori ON Lokali.Lokal = Razgovori.Izvor",
         "SELECT * FROM Razgovori LEFT JOIN Lokali ON Lokali.Lokal = Razgovori.Izvor"},
        {"SELECT * FROM (Izlezni_linii RIGHT OUTER JOIN Razgovori AS R ON Izlezna_linija = R.Destinacija) "
         "LEFT JOIN Lokali ON R.Izvor = Lokal",
         "SELECT * FROM (Razgovori AS R LEFT JOIN Izlezni_linii ON Izlezna_linija = R.Destinacija) "
         "LEFT JOIN Lokali ON R.Izvor = Lokal"},
        {"SELECT * FROM Korisnici RIGHT JOIN (Izlezni_linii RIGHT JOIN [Razgovori] ON a = b) ON c = d",
         "SELECT * FROM (\"Razgovori\" LEFT JOIN Izlezni_linii ON a = b) LEFT JOIN Korisnici ON c = d"},
    };
    // Called without a column test, so LIKE terms get no ranges here.
    for (const Case &c : cases) EXPECT_EQ(dao::TranslateJet(c.jet), QString(c.sqlite)) << c.jet;
    // Month 13 cannot be a date, and an unclosed quote leaves the text unfinished; both are syntax
    // errors.
    EXPECT_EQ(errorOf([] { dao::TranslateJet("SELECT * FROM T WHERE D = #13/45/2026#"); }), dao::errSyntax);
    EXPECT_EQ(errorOf([] { dao::TranslateJet("SELECT 'open"); }), dao::errSyntax);
}

TEST_F(Dao, JetLikeWildcards) {
    // In these cases [1-6,8-9] holds two ranges separated by a comma, ? takes one character, # one
    // digit, [!a-c] any character outside the list, and [*] a literal star. Case is ignored,
    // Cyrillic included. A pattern must match the whole text, so 'ab' fails 'a*c' for lack of the
    // final c.
    struct Case { const char *text, *pattern; bool match; } cases[] = {
        {"0038923111", "00*", true},    {"070123456", "00*", false},  {"023111", "0[1-6,8-9]*", true},
        {"070123", "0[1-6,8-9]*", false}, {"080123", "0[1-6,8-9]*", true}, {"abc", "a?c", true},
        {"a1c", "a#c", true},           {"abc", "a#c", false},        {"Скопје", "скоп*", true},
        {"SKOPJE", "skopje", true},     {"x", "[!a-c]", true},        {"b", "[!a-c]", false},
        {"", "*", true},                {"abc", "*b*", true},         {"abc", "*d*", false},
        {"a*c", "a[*]c", true},         {"abbc", "a*c", true},        {"ab", "a*c", false},
    };
    for (const Case &c : cases) EXPECT_EQ(dao::JetLike(c.text, c.pattern), c.match) << c.text << " like " << c.pattern;
}

TEST_F(Dao, ExecuteAndSqlFunctions) {
    make();
    auto db = open();
    // Rows 1 ('0038…') and 2 ('070…') match. Both get a NULL Cena, which Nz turns into 0 below.
    EXPECT_EQ(db.Execute("UPDATE Razgovori SET Cena = Null WHERE Dialed Like '00*' Or Dialed Like '07*'"), 2);
    EXPECT_EQ(db.RecordsAffected(), 2);
    auto rs = db.OpenRecordset("SELECT Left(Dialed, 3) AS p, Len(Dialed) AS n, Year(Data) AS y, Hour(Vreme) AS h, "
                               "Nz(Cena, 0) AS c, UCase(Izvor) AS u, Mid(Dialed, 2, 2) AS m FROM Razgovori WHERE Indeks = 1");
    // Row 1's Dialed is '0038923111': Left 3 gives '003', Len gives 10, and Mid from position 2
    // for 2 gives '03', so Mid counts from 1.
    EXPECT_EQ(rs.Value("p").toString(), "003");
    EXPECT_EQ(rs.Value("n").toInt(), 10);
    EXPECT_EQ(rs.Value("y").toInt(), 2026);
    EXPECT_EQ(rs.Value("h").toInt(), 8);
    EXPECT_EQ(rs.Value("c").toInt(), 0);
    EXPECT_EQ(rs.Value("m").toString(), "03");
    // Both calls of 1/5/2026 lie before 1/6/2026.
    EXPECT_EQ(db.Execute("DELETE * FROM Razgovori WHERE Data < #1/6/2026#"), 2);
    EXPECT_EQ(errorOf([&] { db.Execute("DELETE FROM Nema"); }), dao::errNoSuchTable);
    EXPECT_EQ(errorOf([&] { db.OpenRecordset("Nema"); }), dao::errNoSuchTable);
    // Sifra 95 already exists and its index is unique.
    EXPECT_EQ(errorOf([&] { db.Execute("INSERT INTO Poraki (Sifra) VALUES (95)"); }), dao::errDuplicateKey);
}

TEST_F(Dao, PreparedCommandsRunWithBoundValues) {
    make();
    auto db = open();
    auto cmd = db.Prepare("UPDATE Razgovori SET Cena = ?, Dialed = ? WHERE Indeks = ?");
    // The quote in '0'7 x' needs no doubling when bound.
    EXPECT_EQ(cmd.Execute({2.25, "0'7 x", 1}), 1);
    EXPECT_EQ(cmd.Execute({QVariant(), QVariant(), 3}), 1); // Null binds as Null
    // No row has Indeks 99, so zero rows change, and RecordsAffected reports this last run.
    EXPECT_EQ(cmd.Execute({1.0, "", 99}), 0);
    EXPECT_EQ(db.RecordsAffected(), 0);
    auto rs = db.OpenRecordset("SELECT Cena, Dialed FROM Razgovori ORDER BY Indeks", dao::dbOpenSnapshot);
    EXPECT_EQ(rs.Value("Cena").toDouble(), 2.25);
    EXPECT_EQ(rs.Value("Dialed").toString(), "0'7 x");
    // Move(2) from row 1 reaches row 3, the row Null was bound to.
    rs.Move(2);
    EXPECT_TRUE(rs.Fields("Cena").IsNull());
    EXPECT_TRUE(rs.Fields("Dialed").IsNull());
    rs.Close();
    // A faulty text fails when it is prepared; a closed database stops it.
    EXPECT_EQ(errorOf([&] { db.Prepare("UPDATE Nema SET x = ?"); }), dao::errNoSuchTable);
    // A default Command has no statement, and a command of a closed database cannot run; both give
    // 3420.
    EXPECT_EQ(errorOf([&] { dao::Command().Execute({}); }), 3420);
    db.Close();
    EXPECT_EQ(errorOf([&] { cmd.Execute({1.0, "", 1}); }), 3420);
}

TEST_F(Dao, StoredDatesAndTimesReadAsTheirTypeOrAsText) {
    make();
    auto db = open();
    // Canonical values read as dates and times; anything else as its text.
    struct Case { const char *data, *vreme; QVariant date, time; } cases[] = {
        {"2026-02-28", "23:59:59", QDate(2026, 2, 28), QTime(23, 59, 59)},
        {"2026-02-28 10:00:00", "00:00:00", QDate(2026, 2, 28), QTime(0, 0)},
        {"2026-02-30", "24:00:00", "2026-02-30", "24:00:00"},
        {"2026-2-3", "8:00:00", "2026-2-3", "8:00:00"},
        {"2026-0a-01", "08:00:0x", "2026-0a-01", "08:00:0x"},
    };
    // Each case overwrites row 1 and reads it back. '2026-02-28 10:00:00' reads as its date. 30
    // February, 24:00:00, unpadded parts and stray letters all read back as the stored text.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.data);
        db.Execute(QStringLiteral("UPDATE Razgovori SET Data = '%1', Vreme = '%2' WHERE Indeks = 1").arg(c.data, c.vreme));
        auto rs = db.OpenRecordset("SELECT Data, Vreme FROM Razgovori WHERE Indeks = 1", dao::dbOpenSnapshot);
        EXPECT_EQ(rs.Value("Data"), c.date);
        EXPECT_EQ(rs.Value("Vreme"), c.time);
    }
}

TEST_F(Dao, StatisticsFromAnOtherAnalysisAreMadeAgainOnce) {
    make();
    {
        auto db = open();
        // i runs from 0 to 4999, so Data steps one day every 100 rows over 50 days, and Izvor is
        // 100 plus i mod 10, ten values. With the four schema rows that makes 5004 rows.
        db.Execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 4999) "
                   "INSERT INTO Razgovori (Data, Izvor) SELECT date('2026-01-01', '+' || (i / 100) || ' days'), "
                   "100 + i % 10 FROM n");
        // Statistics as a small sample leaves them: a hundred calls a day.
        db.Execute("CREATE INDEX Razgovori_Izvor ON Razgovori (Izvor)");
        db.Execute("ANALYZE");
        db.Execute("UPDATE sqlite_stat1 SET stat = '5004 100' WHERE idx = 'Razgovori_Data'");
        db.Close();
    }
    auto stat = [&](const char *index) {
        auto db = open();
        auto rs = db.OpenRecordset(QStringLiteral("SELECT stat FROM sqlite_stat1 WHERE idx = '%1'").arg(index),
                                   dao::dbOpenSnapshot);
        const QString v = rs.Value("stat").toString();
        rs.Close();
        db.Close();
        return v;
    };
    // Releasing first makes Optimize run on a newly opened connection rather than a reused one.
    auto optimize = [&] {
        dao::ReleaseConnections();
        auto db = open();
        db.Optimize();
        db.Close();
    };
    optimize();
    // The second number is rows per distinct key, rounded up. 5004 over the 50 dates is 100.08, so
    // 101. 5004 over Izvor's ten values (which include the schema's 101 to 103) is 500.4, so 501.
    EXPECT_EQ(stat("Razgovori_Data"), "5004 101"); // every row read: 50 days, 100 calls each
    EXPECT_EQ(stat("Razgovori_Izvor"), "5004 501");
    // Made with this analysis: the next opening leaves them.
    {
        auto db = open();
        // A value set after the layer's own analysis, which the next Optimize must keep.
        db.Execute("UPDATE sqlite_stat1 SET stat = '5004 7' WHERE idx = 'Razgovori_Data'");
        db.Close();
    }
    optimize();
    EXPECT_EQ(stat("Razgovori_Data"), "5004 7");
}

// Statistics of every row, made again when a table has changed by more
// than a tenth (and by more than a thousand rows) since, also a table that
// was empty then.
TEST_F(Dao, StatisticsFollowTheGrowthOfTheTables) {
    make();
    // Each call adds n rows on one date, with Izvor given by the SQL expression code, through a
    // connection closed again at once.
    auto add = [&](int n, const char *code) {
        auto db = open();
        db.Execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                  "INSERT INTO Razgovori (Data, Izvor) SELECT '2026-01-01', %2 FROM n")
                       .arg(n)
                       .arg(QLatin1String(code)));
        db.Close();
    };
    // Returns the Razgovori_Izvor statistics after an Optimize on a new connection, or an empty
    // string when there are none.
    auto rowsAnalysed = [&] {
        dao::ReleaseConnections();
        auto db = open();
        db.Optimize();
        auto rs = db.OpenRecordset("SELECT stat FROM sqlite_stat1 WHERE idx = 'Razgovori_Izvor'", dao::dbOpenSnapshot);
        const QString stat = rs.Eof() ? QString() : rs.Value("stat").toString();
        rs.Close();
        db.Close();
        return stat;
    };
    {
        auto db = open();
        db.Execute("CREATE INDEX Razgovori_Izvor ON Razgovori (Izvor)");
        db.Close();
    }
    // 4 rows over three Izvor values, 101, 102 and 103: 4/3 rounded up is 2.
    EXPECT_EQ(rowsAnalysed(), "4 2");              // the file's four calls
    add(20000, "''");                              // a year of calls from no extension ...
    add(20000, "'A' || (i % 200)");                // ... and from 200
    // There are 204 distinct values: '', A0 to A199 and the three from the schema. 40,004 / 204 is
    // 196.1, so 197.
    EXPECT_EQ(rowsAnalysed(), "40004 197");        // every row: 40,004 calls over 203 numbers
    add(900, "''");
    // 900 rows is below a thousand and below a tenth of 40,004, so the statistics stay.
    EXPECT_EQ(rowsAnalysed(), "40004 197");        // a small change
    // 3500 more make 4,400 since the last analysis, above both a tenth of 40,004 and a thousand.
    // 44,404 / 204 is 217.7, so 218.
    add(3500, "''");                               // grown by a tenth
    EXPECT_EQ(rowsAnalysed(), "44404 218");
}

TEST_F(Dao, LinkedTablesKeepNoPassword) {
    make("main.mdb");
    make("calls.mdb");
    {
        auto m = open("main.mdb");
        m.Execute("CREATE TABLE Telefonski_imenik (Broj TEXT(32), Opis TEXT(50))");
        m.Execute("INSERT INTO Telefonski_imenik VALUES ('070123456', 'Mobile of the boss')");
    }
    {
        auto db = open("calls.mdb");
        // The link's connect string carries the source file and its password.
        dao::TableDef link = db.CreateTableDef("Telefonski_imenik_linked");
        link.Connect = ";DATABASE=" + path("main.mdb") + ";PWD=secret";
        link.SourceTableName = "Telefonski_imenik";
        db.TableDefs_().Append(link);
        try {
            // Appending a second link of the same name must throw.
            db.TableDefs_().Append(link);
            ADD_FAILURE() << "a second link of the same name was accepted";
        } catch (const dao::Error &e) {
            EXPECT_EQ(e.Number, dao::errObjectExists);
            EXPECT_EQ(e.Description, "Object 'Telefonski_imenik_linked' already exists.");
        }
    }
    // Releasing the idle connections makes the next open start anew, so the link must be attached
    // again from what the file keeps.
    dao::ReleaseConnections();
    {
        // Opened again: the link is attached again and serves the join.
        auto db = open("calls.mdb");
        auto rs = db.OpenRecordset("SELECT Razgovori.Dialed, Telefonski_imenik_linked.Opis FROM Razgovori LEFT JOIN "
                                   "Telefonski_imenik_linked ON Razgovori.Dialed = Telefonski_imenik_linked.Broj "
                                   "WHERE Telefonski_imenik_linked.Opis Is Not Null");
        ASSERT_FALSE(rs.Eof());
        EXPECT_EQ(rs.Value("Opis").toString(), "Mobile of the boss");
        // Item finds the link by its name in any case.
        EXPECT_EQ(db.TableDefs_().Item("telefonski_imenik_linked").SourceTableName, "Telefonski_imenik");
        // The stored connect string carries no password, and the raw file holds no password text
        // either.
        EXPECT_FALSE(db.TableDefs_().Item("Telefonski_imenik_linked").Connect.contains("PWD"));
    }
    dao::ReleaseConnections();
    QFile f(path("calls.mdb"));
    f.open(QIODevice::ReadOnly);
    EXPECT_FALSE(f.readAll().contains("secret"));
    {
        auto db = open("calls.mdb");
        db.TableDefs_().Delete("Telefonski_imenik_linked");
        // A second delete of the same link and a query on it both fail.
        EXPECT_EQ(errorOf([&] { db.TableDefs_().Delete("Telefonski_imenik_linked"); }), dao::errItemNotFound);
        EXPECT_EQ(errorOf([&] { db.OpenRecordset("Telefonski_imenik_linked"); }), dao::errNoSuchTable);
    }
}

TEST_F(Dao, WriteLockHeldElsewhereIsError3261) {
    make();
    // 200 ms, so the blocked Update fails quickly instead of waiting.
    dao::SetBusyTimeout(200);
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(path().toUtf8().constData(), &other), SQLITE_OK);
    // Another connection takes the write lock and keeps it with an uncommitted insert.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO Lokali VALUES ('9','x');", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        auto db = open();
        // Readers are not blocked by the writer.
        auto rs = db.OpenRecordset("SELECT * FROM Razgovori");
        EXPECT_FALSE(rs.Eof());
        rs.AddNew();
        rs.Fields("Izvor") = QString("200");
        try {
            rs.Update();
            ADD_FAILURE() << "the write went through a held lock";
        } catch (const dao::Error &e) {
            EXPECT_EQ(e.Number, dao::errTableLocked);
            EXPECT_TRUE(e.Description.startsWith("Table 'Razgovori' is exclusively locked by user 'Admin'")) << qPrintable(e.Description);
        }
        // The failed record is dropped; once the other connection commits, a fresh AddNew goes
        // through.
        rs.CancelUpdate();
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        rs.AddNew();
        rs.Fields("Izvor") = QString("200");
        rs.Update(); // goes through once the lock is gone
    }
    sqlite3_close(other);
    // TearDown does not reset the busy timeout, so it is set to 3000 here by hand.
    dao::SetBusyTimeout(3000);
}

TEST_F(Dao, DataVersionMovesWithOtherConnectionsCommits) {
    make();
    auto db = open();
    // The first database is still open, so this one gets a connection of its own.
    auto pooled = open(); // another connection of this process
    const qint64 v0 = db.DataVersion();
    EXPECT_EQ(db.DataVersion(), v0);
    // Its own writes leave it.
    db.Execute("INSERT INTO Lokali VALUES ('1', 'a')");
    EXPECT_EQ(db.DataVersion(), v0);
    // Another pooled connection's commit moves it.
    pooled.Execute("INSERT INTO Lokali VALUES ('2', 'b')");
    const qint64 v1 = db.DataVersion();
    EXPECT_NE(v1, v0);
    // So does a commit of a handle outside the layer.
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(path().toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "INSERT INTO Lokali VALUES ('3','c');", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_NE(db.DataVersion(), v1);
    db.Close();
    // A closed database has no connection left to ask.
    EXPECT_THROW(db.DataVersion(), dao::Error);
}

// A file without SQLite's header is refused by every opening and by the
// repair as it is: no byte written, no mode narrowed, no log made beside it.
TEST_F(Dao, FilesThatAreNoDatabaseAreRefusedUntouched) {
    // Four files, none with a full SQLite header: an empty one, a text one, the start of the
    // header alone, and 8192 zero bytes.
    struct Case { QString name; QByteArray bytes; } cases[] = {
        {"empty.mdb", QByteArray()},
        {"text.mdb", "[Kolvex]\r\nbaza=log.mdb\r\n"},
        {"short.mdb", "SQLite format"},
        {"zeroed.mdb", QByteArray(8192, '\0')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QFile f(path(c.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        // A known mode, so any narrowing would show in the check below.
        ASSERT_EQ(::chmod(QFile::encodeName(path(c.name)).constData(), 0644), 0);
        // Both openings, the repair and the compaction are each tried on every file, and each must
        // refuse it with errUnrecognizedFormat.
        const std::function<void()> steps[] = {
            [&] { dao::OpenDatabase(path(c.name), false, false, ";PWD=secret"); },
            [&] { dao::OpenDatabase(path(c.name), false, true, ""); },
            [&] { dao::RepairDatabase(path(c.name)); },
            [&] { dao::CompactDatabase(path(c.name), path("rep.mdb"), ";PWD=secret"); },
        };
        for (const auto &step : steps) EXPECT_EQ(errorOf(step), dao::errUnrecognizedFormat);
        // f is reopened to compare its bytes with those written.
        f.open(QIODevice::ReadOnly);
        EXPECT_EQ(f.readAll(), c.bytes);
        EXPECT_EQ(fixture::FileMode(path(c.name)), 0644);
        for (const char *suffix : {"-wal", "-shm", "-journal"}) EXPECT_FALSE(QFile::exists(path(c.name) + suffix)) << suffix;
        EXPECT_FALSE(QFile::exists(path("rep.mdb")));
    }
}

// The copy taken before a repair is told from a file the repair mended, and
// from any other change.
TEST_F(Dao, AFileTheRepairMendedDiffersFromItsCopyOnlyInTheHeader) {
    make();
    // No connection may hold the file while its bytes are changed.
    dao::ReleaseConnections();
    const auto writeAt = [&](qint64 offset, const QByteArray &bytes) {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(offset);
        f.write(bytes);
    };
    // Header bytes are changed before the copy is taken, so the repair has something to mend.
    writeAt(21, QByteArray(3, '\0'));
    ASSERT_TRUE(QFile::copy(path(), path("before.mdb")));
    dao::RepairDatabase(path());
    QFile mended(path()), before(path("before.mdb"));
    ASSERT_TRUE(mended.open(QIODevice::ReadOnly) && before.open(QIODevice::ReadOnly));
    EXPECT_NE(mended.readAll(), before.readAll());
    // The repaired file and its copy differ, but only in what the repair mends; a file compared
    // with itself also passes.
    EXPECT_TRUE(dao::DiffersOnlyInMendedHeader(path("before.mdb"), path()));
    EXPECT_TRUE(dao::DiffersOnlyInMendedHeader(path(), path()));
    writeAt(24, "\x7F"); // the change counter: no field of the repair
    EXPECT_FALSE(dao::DiffersOnlyInMendedHeader(path("before.mdb"), path()));
    // One byte appended makes the sizes differ.
    writeAt(QFile(path()).size(), "x");
    EXPECT_FALSE(dao::DiffersOnlyInMendedHeader(path("before.mdb"), path()));
    // A missing file never passes.
    EXPECT_FALSE(dao::DiffersOnlyInMendedHeader(path("before.mdb"), path("missing.mdb")));
}

TEST_F(Dao, RepairSalvagesTheReadableRowsOfADamagedFile) {
    make();
    // 3000 rows, each with a 200-character Memo, spread the calls over many pages, so one damaged
    // page loses only part of them.
    const int rows = 3000;
    {
        auto db = open();
        db.BeginTrans();
        for (int i = 0; i < rows; ++i)
            db.Execute(QString("INSERT INTO Razgovori (Data, Izvor, Memo) VALUES ('2026-01-01', '%1', '%2')")
                           .arg(i % 1000)
                           .arg(QString(200, QChar('a' + i % 26))));
        db.CommitTrans();
    }
    dao::ReleaseConnections(); // the log is folded into the file when the last connection closes
    // Damage: the header and one page in the middle of the calls.
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 size = f.size();
    // The fixed fields the repair mends (format versions, payload fractions).
    f.seek(18);
    f.write(QByteArray("\x07\x07", 2));
    f.seek(21);
    f.write(QByteArray(3, '\xFF'));
    // A 4096-byte block at a multiple of 4096 near the middle. For example, a size of 1,000,000
    // gives 244, then 122, then offset 499,712.
    f.seek((size / 4096 / 2) * 4096);
    f.write(QByteArray(4096, '\xA5'));
    f.close();
    // The damaged bytes are kept aside for the busy case below.
    QFile::copy(path(), path("damaged-copy"));

    // The damaged file is refused as unrecognized before any repair.
    EXPECT_EQ(errorOf([&] { open(); }), dao::errUnrecognizedFormat);

    {
        // A repair needs the file to itself.
        sqlite3 *other = nullptr;
        // The copy is repaired first so an outside connection can open it. That connection's open
        // read transaction keeps FileLock from being taken.
        QFile::copy(path("damaged-copy"), path("busy.mdb"));
        dao::RepairDatabase(path("busy.mdb"));
        ASSERT_EQ(sqlite3_open(path("busy.mdb").toUtf8().constData(), &other), SQLITE_OK);
        sqlite3_exec(other, "BEGIN; SELECT count(*) FROM Lokali;", nullptr, nullptr, nullptr);
        EXPECT_EQ(errorOf([&] { dao::FileLock lock(path("busy.mdb")); }), dao::errFileInUse);
        sqlite3_close(other);
        EXPECT_EQ(errorOf([&] { dao::FileLock lock(path("busy.mdb")); }), 0);
    }

    {
        // The lock is held across the repair and the compaction, and a compaction with a wrong
        // password is refused.
        dao::FileLock lock(path());
        dao::RepairDatabase(path());
        EXPECT_EQ(errorOf([&] { dao::CompactDatabase(path(), path("rep.mdb"), ";PWD=wrong"); }), dao::errNotValidPassword);
        dao::CompactDatabase(path(), path("rep.mdb"), ";PWD=secret");
    }
    auto db = dao::OpenDatabase(path("rep.mdb"), false, false, ";PWD=secret");
    auto rs = db.OpenRecordset("SELECT count(*) AS n, min(Indeks) AS lo, max(Indeks) AS hi FROM Razgovori");
    const int n = rs.Value("n").toInt();
    // rows + 4 is 3004: the schema's four calls and the 3000 added.
    EXPECT_LT(n, rows + 4);        // the damaged page is lost
    EXPECT_GT(n, rows + 4 - 40);   // and nothing more than about one page of rows
    EXPECT_EQ(rs.Value("lo").toInt(), 1);
    // The first and last Indeks survive, so the lost rows lie inside the range.
    EXPECT_EQ(rs.Value("hi").toInt(), rows + 4);
    EXPECT_EQ(db.OpenRecordset("SELECT count(*) AS n FROM Poraki").Value("n").toInt(), 4);
    // The AutoNumber goes on after the highest one.
    auto add = db.OpenRecordset("Razgovori", dao::dbOpenTable);
    add.AddNew();
    // 3005, one past the highest surviving Indeks.
    EXPECT_EQ(add.Fields("Indeks").Value().toInt(), rows + 5);
    add.CancelUpdate();
    // The index on Data serves again.
    auto seek = db.OpenRecordset("Razgovori", dao::dbOpenTable);
    seek.setIndex("Data");
    seek.Seek("=", QDate(2026, 1, 1));
    EXPECT_FALSE(seek.NoMatch());
}

} // namespace

namespace {

// Numeric columns take what their Jet type holds: Currency is rounded to
// ten-thousandths, and a value a column cannot hold (not finite, out of
// range) is refused with 3421 and nothing is stored.
TEST_F(Dao, NumericColumnsStoreWhatTheirTypeHolds) {
    make();
    auto db = open();
    db.Execute("CREATE TABLE Pari (Id INTEGER PRIMARY KEY AUTOINCREMENT, Iznos CURRENCY, Mal SMALLINT, Bajt TINYINT, "
               "Dolg INTEGER, Edinecen FLOAT, Dvoen DOUBLE)");
    auto rs = db.OpenRecordset("Pari", dao::dbOpenTable);
    rs.AddNew();
    // 5.31f widened to double is near 5.31 but not equal to it. The BETWEEN below finds the row
    // only because the stored value was rounded to 5.31.
    rs.Fields("Iznos") = double(5.31f); // a price read as single precision
    // The lower limit of SMALLINT, the upper limit of TINYINT, and INTEGER's upper limit given as
    // text.
    rs.Fields("Mal") = -32768;
    rs.Fields("Bajt") = 255;
    rs.Fields("Dolg") = QString("2147483647");
    rs.Fields("Dvoen") = 1e300;
    rs.Update();
    EXPECT_EQ(db.OpenRecordset("SELECT count(*) AS n FROM Pari WHERE Iznos BETWEEN 5.31 AND 5.31").Value("n").toInt(), 1);
    // Worked limits: 0.00005 is accepted because it rounds, and -32768.4 rounds to -32768. 2^31 is
    // one past INTEGER's top, and '1e10' exceeds it as well. 3e38 fits a single-precision float
    // and 4e38 does not.
    struct Case { const char *field; QVariant value; long error; } cases[] = {
        {"Iznos", 0.00005, 0},
        {"Iznos", 922337203685477.0, 0},
        {"Iznos", 1e16, dao::errTypeConversion},
        {"Iznos", std::nan(""), dao::errTypeConversion},
        {"Mal", 32767, 0},
        {"Mal", 32768, dao::errTypeConversion},
        {"Mal", -32768.4, 0},
        {"Bajt", -1, dao::errTypeConversion},
        {"Bajt", 256, dao::errTypeConversion},
        {"Dolg", qlonglong(1) << 31, dao::errTypeConversion},
        {"Dolg", std::numeric_limits<double>::infinity(), dao::errTypeConversion},
        {"Dolg", QString("1e10"), dao::errTypeConversion},
        {"Edinecen", 3e38, 0},
        {"Edinecen", 4e38, dao::errTypeConversion},
        {"Dvoen", -std::numeric_limits<double>::infinity(), dao::errTypeConversion},
        {"Dvoen", QString("nan"), dao::errTypeConversion},
    };
    // The failing cases go into one new record that CancelUpdate drops, so the count at the end is
    // still 1.
    rs.AddNew();
    for (const Case &c : cases)
        EXPECT_EQ(errorOf([&] { rs.Fields(c.field) = c.value; }), c.error) << c.field << " = " << qPrintable(c.value.toString());
    rs.CancelUpdate();
    rs.MoveFirst();
    rs.Edit();
    rs.Fields("Iznos") = 2.00005;   // halves go away from zero
    rs.Update();
    EXPECT_DOUBLE_EQ(rs.Value("Iznos").toDouble(), 2.0001);
    EXPECT_EQ(db.OpenRecordset("SELECT count(*) AS n FROM Pari").Value("n").toInt(), 1);
}

// A CURRENCY column reads as exact money and is stored as a number, so older
// builds and the sqlite3 shell still read the file; every kind of value a
// field or a prepared command is given arrives as the same amount.
TEST_F(Dao, CurrencyFieldsRoundTripExactlyAndStayReal) {
    make();
    auto db = open();
    db.Execute("CREATE TABLE Pari (Id INTEGER PRIMARY KEY, Iznos CURRENCY)");
    using platform::Currency;
    // Units are ten-thousandths. 0.1 is 1000 units, and 0.00145 is 14.5 units, rounded away from
    // zero to 15. The padded text is 123456789012.5 units, rounded to 123456789013. 7 is 70000,
    // true is -1 and so -10000, and Null stays Null.
    struct Case { QVariant given; QVariant expected; } cases[] = {
        {0.1, QVariant::fromValue(Currency::FromUnits(1000))},
        {0.00145, QVariant::fromValue(Currency::FromUnits(15))},
        {QString(" 12345678.90125 "), QVariant::fromValue(Currency::FromUnits(123456789013))},
        {QVariant::fromValue(Currency::FromUnits(-98765432100001)), QVariant::fromValue(Currency::FromUnits(-98765432100001))},
        {7, QVariant::fromValue(Currency::FromUnits(70000))},
        {true, QVariant::fromValue(Currency::FromUnits(-10000))},
        {QVariant(), QVariant()},
    };
    auto rs = db.OpenRecordset("Pari", dao::dbOpenTable);
    int id = 0;
    for (const Case &c : cases) {
        rs.AddNew();
        rs.Fields("Id") = ++id;
        rs.Fields("Iznos") = c.given;
        EXPECT_EQ(rs.Value("Iznos"), c.expected) << qPrintable(c.given.toString()); // while adding, too
        rs.Update();
    }
    // Through a prepared command the amount is bound as its REAL.
    auto cmd = db.Prepare("INSERT INTO Pari (Id, Iznos) VALUES (?, ?)");
    // Id 8 gets the same amount as the third case, bound directly.
    cmd.Execute({++id, QVariant::fromValue(Currency::FromUnits(123456789013))});
    auto back = db.OpenRecordset("SELECT Id, Iznos, typeof(Iznos) AS t FROM Pari ORDER BY Id", dao::dbOpenSnapshot);
    for (const Case &c : cases) {
        EXPECT_EQ(back.Value("Iznos"), c.expected) << back.Value("Id").toInt();
        // A number, never text (the column's numeric affinity keeps whole amounts as integers).
        EXPECT_EQ(back.Value("t").toString(), !c.expected.isValid() ? "null" : c.expected.toDouble() == std::trunc(c.expected.toDouble()) ? "integer" : "real");
        back.MoveNext();
    }
    // After the loop, back stands on Id 8, the row of the prepared insert.
    EXPECT_EQ(back.Value("Iznos"), cases[2].expected);
    EXPECT_EQ(back.Value("t").toString(), "real");
    // A whole number put there by other means reads as whole units.
    db.Execute("INSERT INTO Pari (Id, Iznos) VALUES (100, 42)");
    EXPECT_EQ(db.OpenRecordset("SELECT Iznos FROM Pari WHERE Id = 100").Value("Iznos"),
              QVariant::fromValue(Currency::FromUnits(420000)));
    // Ids 3 and 8 both hold 12345678.9013, so a plain SQL comparison with the REAL finds both.
    EXPECT_EQ(db.OpenRecordset("SELECT count(*) AS n FROM Pari WHERE Iznos = 12345678.9013").Value("n").toInt(), 2);
}

// SumCurrency adds whole ten-thousandths in 64 bits: exact whatever the
// number of values, NULL over no values, an error past the range.
TEST_F(Dao, SumCurrencyAddsExactly) {
    make();
    auto db = open();
    db.Execute("CREATE TABLE Pari (Iznos CURRENCY)");
    db.Execute("CREATE TABLE Cifri (n INTEGER)");
    db.Execute("INSERT INTO Cifri VALUES (0), (1), (2), (3), (4), (5), (6), (7), (8), (9)");
    auto sum = [&](const QString &where = QString()) {
        return db.OpenRecordset("SELECT SumCurrency(Iznos) AS s FROM Pari" + where, dao::dbOpenSnapshot).Value("s");
    };
    EXPECT_FALSE(sum().isValid()); // no rows
    db.Execute("INSERT INTO Pari VALUES (NULL)");
    EXPECT_FALSE(sum().isValid()); // NULLs only
    // A million prices of 0.01: 10,000.00 exactly.
    db.Execute("INSERT INTO Pari (Iznos) SELECT 0.01 FROM Cifri AS a, Cifri AS b, Cifri AS c, Cifri AS d, Cifri AS e, Cifri AS f");
    EXPECT_EQ(sum().toLongLong(), 10000LL * 10000);
    db.Execute("DELETE FROM Pari");
    // 9,876,543.21 a thousand times, and whole numbers counted as units.
    db.Execute("INSERT INTO Pari (Iznos) SELECT 9876543.21 FROM Cifri AS a, Cifri AS b, Cifri AS c");
    EXPECT_EQ(sum().toLongLong(), 98765432100000LL);
    // 7 adds 70000 units, -0.0001 takes one away, and NULL adds nothing.
    db.Execute("INSERT INTO Pari VALUES (7), (-0.0001), (NULL)");
    EXPECT_EQ(sum().toLongLong(), 98765432100000LL + 70000 - 1);
    // Only 7 and -0.0001 are below 8, which gives 69999.
    EXPECT_EQ(sum(" WHERE Iznos < 8").toLongLong(), 69999);
    // Past Jet's range the query fails; nothing wraps around.
    db.Execute("INSERT INTO Pari VALUES (900000000000000), (900000000000000)");
    EXPECT_NE(errorOf([&] { sum(); }), 0);
}

// Values stored before rounding was done are rounded once per file.
TEST_F(Dao, StoredCurrencyIsRoundedOnce) {
    make();
    auto db = open();
    db.Execute("CREATE TABLE Limiti (Iznos CURRENCY, Cena DOUBLE)");
    // The rows hold an unrounded 5.31, a whole 7, Nulls, and -0.00005, which rounds away from zero
    // to -0.0001. Only the first and last change, hence 2.
    db.Execute("INSERT INTO Limiti VALUES (5.309999942779541, 5.309999942779541), (7, 1.25), (NULL, NULL), (-0.00005, 0)");
    EXPECT_EQ(dao::RoundCurrencyColumns(db), 2);
    auto rs = db.OpenRecordset("SELECT Iznos, Cena FROM Limiti");
    EXPECT_DOUBLE_EQ(rs.Value("Iznos").toDouble(), 5.31);
    EXPECT_DOUBLE_EQ(rs.Value("Cena").toDouble(), 5.309999942779541); // not money: left alone
    rs.MoveLast();
    EXPECT_DOUBLE_EQ(rs.Value("Iznos").toDouble(), -0.0001);
    // A new unrounded value; the second call changes nothing, since the rounding is done once.
    db.Execute("UPDATE Limiti SET Iznos = 1.23456 WHERE Iznos = 7");
    EXPECT_EQ(dao::RoundCurrencyColumns(db), 0); // done once for this file
    // The once-per-file mark outlives the release of every idle connection.
    dao::ReleaseConnections();
    auto again = open();
    EXPECT_EQ(dao::RoundCurrencyColumns(again), 0);
}

} // namespace
