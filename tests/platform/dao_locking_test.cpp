// Writes through a recordset check that the row is still the one read:
// another program's change, deletion, or a new row under the same row id is
// refused with Jet's errors and nothing is written.
#include "calls_sample.h"
#include "platform/dao.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using sample::errorOf;

// Three kinds of identity: a unique key index, the row id as the key, no key.
// Boris is the last row of each, so a row inserted after his deletion takes
// his row id (SQLite gives max(rowid) + 1).
const char *kSchema = R"(
CREATE TABLE Korisnici (Access_code TEXT(15), Ime TEXT(30), Zabeleska TEXT(50));
CREATE UNIQUE INDEX Korisnici_PrimaryKey ON Korisnici (Access_code);
CREATE TABLE Sektori (Sifra INTEGER PRIMARY KEY AUTOINCREMENT, Ime TEXT(50), Zabeleska TEXT(50));
CREATE TABLE Tarifi (Broj TEXT(50), Ime TEXT(50), Zabeleska TEXT(50), Sekundi_impuls DOUBLE);
INSERT INTO Korisnici VALUES ('A1', 'Ana', ''), ('B2', 'Boris', '');
INSERT INTO Sektori (Ime, Zabeleska) VALUES ('Ana', ''), ('Boris', '');
INSERT INTO Tarifi VALUES ('070', 'Ana', '', 1.5), ('071', 'Boris', '', 1.5);
)";

// Another program on the same file.
struct Other {
    sqlite3 *h = nullptr;
    explicit Other(const QString &file) { sqlite3_open(file.toUtf8().constData(), &h); }
    ~Other() { sqlite3_close(h); }
    void run(const char *sql) const { ASSERT_EQ(sqlite3_exec(h, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
    // Every row of a table with its row id, in row-id order.
    std::string dump(const QString &table) const {
        std::string out;
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(h, ("SELECT rowid, * FROM " + table + " ORDER BY rowid").toUtf8().constData(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const auto *t = sqlite3_column_text(st, i);
                out += t ? reinterpret_cast<const char *>(t) : "<null>";
                out += '|';
            }
            out += '\n';
        }
        sqlite3_finalize(st);
        return out;
    }
    QString value(const QString &table, qint64 rowid, const QString &column) const {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(h, ("SELECT " + column + " FROM " + table + " WHERE rowid = ?").toUtf8().constData(), -1, &st, nullptr);
        sqlite3_bind_int64(st, 1, rowid);
        QString v;
        if (sqlite3_step(st) == SQLITE_ROW) v = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return v;
    }
    qint64 rowidOf(const QString &table, const QString &nameText) const {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(h, ("SELECT rowid FROM " + table + " WHERE Ime = '" + nameText + "'").toUtf8().constData(), -1, &st, nullptr);
        const qint64 id = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        sqlite3_finalize(st);
        return id;
    }
};

class DaoLocking : public ::testing::Test {
protected:
    void TearDown() override { dao::ReleaseConnections(); }
};

struct Case {
    const char *name;
    const char *table;
    const char *other; // what the other program does to Boris's row
    long expected;
};

const Case kCases[] = {
    {"changed", "Korisnici", "UPDATE Korisnici SET Ime = 'Borislav' WHERE Access_code = 'B2'", dao::errDataChanged},
    {"case of a letter changed", "Korisnici", "UPDATE Korisnici SET Ime = 'BORIS' WHERE Access_code = 'B2'", dao::errDataChanged},
    {"deleted", "Korisnici", "DELETE FROM Korisnici WHERE Access_code = 'B2'", dao::errRecordDeleted},
    {"row id taken by another row", "Korisnici",
     "DELETE FROM Korisnici WHERE Access_code = 'B2'; INSERT INTO Korisnici VALUES ('C3', 'Cvetan', '')", dao::errRecordDeleted},
    {"same key again, another note", "Korisnici",
     "DELETE FROM Korisnici WHERE Access_code = 'B2'; INSERT INTO Korisnici VALUES ('B2', 'Boris', 'new')", dao::errDataChanged},
    {"changed, row id key", "Sektori", "UPDATE Sektori SET Zabeleska = 'x' WHERE Ime = 'Boris'", dao::errDataChanged},
    {"deleted, row id key", "Sektori", "DELETE FROM Sektori WHERE Ime = 'Boris'", dao::errRecordDeleted},
    {"number changed, no key", "Tarifi", "UPDATE Tarifi SET Sekundi_impuls = 1.25 WHERE Ime = 'Boris'", dao::errDataChanged},
    {"deleted, no key", "Tarifi", "DELETE FROM Tarifi WHERE Ime = 'Boris'", dao::errRecordDeleted},
    {"row id taken by another row, no key", "Tarifi",
     "DELETE FROM Tarifi WHERE Ime = 'Boris'; INSERT INTO Tarifi VALUES ('072', 'Cvetan', '', 2.5)", dao::errDataChanged},
};

TEST_F(DaoLocking, AWriteOfARowAnotherProgramChangedIsRefusedAndWritesNothing) {
    for (const Case &c : kCases)
        for (const bool deleting : {false, true})
            for (const bool inTransaction : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + (deleting ? ", Delete" : ", Update") + (inTransaction ? ", in BeginTrans" : ""));
                QTemporaryDir dir;
                const QString file = sample::CreateFromSchema(dir.path(), kSchema);
                Other other(file);
                const qint64 borisRowid = other.rowidOf(c.table, "Boris");
                auto db = dao::OpenDatabase(file, false, false, ";PWD=secret");
                auto rs = db.OpenRecordset(QStringLiteral("select * from %1").arg(c.table));
                rs.FindFirst("Ime = 'Boris'");
                ASSERT_FALSE(rs.NoMatch());
                if (!deleting) {
                    rs.Edit();
                    rs.Fields("Zabeleska") = QString("mine");
                }
                other.run(c.other);
                if (QString(c.name).startsWith("row id taken")) { ASSERT_EQ(other.rowidOf(c.table, "Cvetan"), borisRowid); }
                const std::string left = other.dump(c.table);
                if (inTransaction) db.BeginTrans();
                EXPECT_EQ(errorOf([&] { deleting ? rs.Delete() : rs.Update(); }), c.expected);
                EXPECT_EQ(rs.EditMode(), dao::dbEditNone);
                // The record shows what is stored: its new values, or deleted.
                if (c.expected == dao::errRecordDeleted) {
                    EXPECT_EQ(errorOf([&] { rs.Value("Ime"); }), dao::errRecordDeleted);
                } else {
                    for (const QString &f : rs.FieldNames())
                        EXPECT_EQ(rs.Value(f).toString(), other.value(c.table, borisRowid, f)) << qPrintable(f);
                    rs.Edit(); // what it shows now can be written
                    rs.Fields("Zabeleska") = QString("second try");
                    EXPECT_EQ(errorOf([&] { rs.Update(); }), 0);
                }
                // An untouched row still takes its write, in the same transaction.
                rs.FindFirst("Ime = 'Ana'");
                ASSERT_FALSE(rs.NoMatch());
                rs.Edit();
                rs.Fields("Zabeleska") = QString("Ana's");
                rs.Update();
                if (inTransaction) db.CommitTrans();
                std::string expected = left;
                expected.replace(expected.find("|Ana||"), 6, "|Ana|Ana's|");
                if (c.expected == dao::errDataChanged) {
                    // Boris's row as the other program left it, with the second try's note
                    // (the fourth field of each dump: row id, key or first column, Ime, Zabeleska).
                    const size_t line = expected.find("\n" + std::to_string(borisRowid) + "|") + 1;
                    size_t at = line;
                    for (int i = 0; i < 3; ++i) at = expected.find('|', at) + 1;
                    expected.replace(at, expected.find('|', at) - at, "second try");
                }
                EXPECT_EQ(other.dump(c.table), expected);
            }
}

TEST_F(DaoLocking, ARowNobodyElseTouchedIsWrittenWhileItsNeighboursChange) {
    QTemporaryDir dir;
    const QString file = sample::CreateFromSchema(dir.path(), kSchema);
    Other other(file);
    other.run("INSERT INTO Korisnici VALUES ('C3', 'Cvetan', '')");
    auto db = dao::OpenDatabase(file, false, false, ";PWD=secret");
    auto rs = db.OpenRecordset("select * from Korisnici");
    rs.MoveLast();
    // Every neighbour of Boris changes: one edited, one deleted, one added.
    other.run("UPDATE Korisnici SET Ime = 'Anna' WHERE Access_code = 'A1'; DELETE FROM Korisnici WHERE Access_code = 'C3';"
              "INSERT INTO Korisnici VALUES ('D4', 'Dragan', '')");
    rs.FindFirst("Access_code = 'B2'");
    ASSERT_FALSE(rs.NoMatch());
    rs.Edit();
    rs.Fields("Zabeleska") = QString("mine");
    rs.Update();
    rs.FindFirst("Access_code = 'B2'");
    rs.Delete(); // and then deleted, still unchanged by anyone else
    EXPECT_EQ(other.dump("Korisnici"), "1|A1|Anna||\n3|D4|Dragan||\n");
}

TEST_F(DaoLocking, TwinRowsOfATableWithoutAKeyAreWrittenOneAtATime) {
    QTemporaryDir dir;
    const QString file = sample::CreateFromSchema(dir.path(), kSchema);
    Other other(file);
    other.run("DELETE FROM Tarifi; INSERT INTO Tarifi VALUES ('070', 'Mobile', '', 1.5), ('070', 'Mobile', '', 1.5),"
              "('070', 'Mobile', '', 1.5)");
    auto db = dao::OpenDatabase(file, false, false, ";PWD=secret");
    auto rs = db.OpenRecordset("select * from Tarifi");
    rs.MoveFirst();
    rs.MoveNext();
    rs.Edit();
    rs.Fields("Sekundi_impuls") = 2.0;
    rs.Update();
    EXPECT_EQ(other.dump("Tarifi"), "1|070|Mobile||1.5|\n2|070|Mobile||2.0|\n3|070|Mobile||1.5|\n");
    // Another program changes the first twin: it is refused, the last one is not.
    other.run("UPDATE Tarifi SET Ime = 'x' WHERE rowid = 1");
    rs.MoveFirst();
    EXPECT_EQ(errorOf([&] { rs.Delete(); }), dao::errDataChanged);
    rs.MoveLast();
    rs.Delete();
    EXPECT_EQ(other.dump("Tarifi"), "1|070|x||1.5|\n2|070|Mobile||2.0|\n");
}

TEST_F(DaoLocking, AJoinChecksTheTableItWritesTo) {
    QTemporaryDir dir;
    const QString file = sample::CreateFromSchema(dir.path(), kSchema);
    Other other(file);
    auto db = dao::OpenDatabase(file, false, false, ";PWD=secret");
    auto rs = db.OpenRecordset("SELECT Sektori.Ime, Korisnici.Access_code, Korisnici.Zabeleska FROM Sektori "
                               "INNER JOIN Korisnici ON Sektori.Ime = Korisnici.Ime ORDER BY Sektori.Sifra");
    rs.MoveLast();
    // Only the row of the table a write touches counts.
    other.run("UPDATE Sektori SET Zabeleska = 'changed' WHERE Ime = 'Boris'");
    rs.Edit();
    rs.Fields("Zabeleska") = QString("mine");
    rs.Update();
    other.run("UPDATE Korisnici SET Access_code = 'B9' WHERE Access_code = 'B2'");
    rs.Edit();
    rs.Fields("Zabeleska") = QString("again");
    EXPECT_EQ(errorOf([&] { rs.Update(); }), dao::errRecordDeleted);
    EXPECT_EQ(other.dump("Korisnici"), "1|A1|Ana||\n2|B9|Boris|mine|\n");
}

} // namespace
