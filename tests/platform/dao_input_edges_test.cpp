// Texts with control characters in the Jet text of a query are their own
// values; a link of the process's own is read in place of the link a file
// defines, without writing it, and reads as an empty table while its file
// cannot be read.
#include "calls_sample.h"
#include "common/file_faults.h"
#include "platform/dao.h"

#include <QFile>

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

// Another program's link in the call file, to its own phone book (another
// desk at another path), as that program writes it.
void writeForeignLink(const QString &calls, const QString &target) {
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(calls).constData(), &raw), SQLITE_OK);
    const QByteArray sql = "CREATE TABLE IF NOT EXISTS dao_links (name TEXT PRIMARY KEY COLLATE NOCASE, dbpath TEXT NOT "
                           "NULL, source TEXT NOT NULL); INSERT OR REPLACE INTO dao_links VALUES "
                           "('Telefonski_imenik_linked', " + quoted(target).toUtf8() + ", 'Telefonski_imenik')";
    EXPECT_EQ(sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    sqlite3_close(raw);
}

int linksInFile(const QString &calls) {
    sqlite3 *raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(calls).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    int n = -1;
    if (sqlite3_prepare_v2(raw, "SELECT count(*) FROM dao_links", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(raw);
    return n;
}

const QString kJoin = "SELECT Razgovori.Indeks, Telefonski_imenik_linked.Opis FROM Razgovori LEFT JOIN "
                      "Telefonski_imenik_linked ON Razgovori.Dialed = Telefonski_imenik_linked.Broj ORDER BY Indeks";
const QStringList kPhoneBookColumns{"Broj TEXT(32)", "Opis TEXT(50) COLLATE JET"};

dao::TableDef phoneBook(const QString &file, const QString &password = "secret") {
    dao::TableDef link("Telefonski_imenik_linked");
    link.Connect = ";DATABASE=" + file + ";PWD=" + password;
    link.SourceTableName = "Telefonski_imenik";
    return link;
}

class OwnLinks : public DaoInputEdges {
protected:
    QTemporaryDir otherDir;
    QString other;
    void SetUp() override {
        DaoInputEdges::SetUp();
        // Another desk's phone book: a byte copy of this one's at another
        // path, then names of its own.
        {
            auto c = open(calls);
            c.Execute("INSERT INTO Razgovori VALUES (1, '070')");
            c.Execute("INSERT INTO Razgovori VALUES (2, '071')");
            c.Execute("INSERT INTO Razgovori VALUES (3, '2123')");
        }
        dao::ReleaseConnections();
        other = otherDir.filePath("t.mdb");
        ASSERT_TRUE(QFile::copy(main, other));
        {
            auto m = open(main);
            m.Execute("INSERT INTO Telefonski_imenik VALUES ('070', 'Boss')");
            m.Execute("INSERT INTO Telefonski_imenik VALUES ('071', 'Ana')");
            auto o = open(other);
            o.Execute("INSERT INTO Telefonski_imenik VALUES ('070', 'Not ours')");
        }
        dao::ReleaseConnections();
    }
    // Each call's name, "-" for none.
    static QStringList names(dao::Database &db) {
        QStringList out;
        for (dao::Recordset rs = db.OpenRecordset(kJoin, dao::dbOpenSnapshot); !rs.Eof(); rs.MoveNext())
            out << (rs.Value("Opis").isNull() ? QStringLiteral("-") : rs.Value("Opis").toString());
        return out;
    }
};

TEST_F(OwnLinks, EveryConnectionReadsTheProcesssOwnFileWhateverTheFilesLinkNames) {
    writeForeignLink(calls, other);
    // The file's link alone reads the other phone book (its password known
    // here, as for a byte copy of this one).
    {
        auto db = open(calls);
        EXPECT_EQ(names(db), QStringList({"Not ours", "-", "-"}));
    }
    dao::SetOwnLink(calls, phoneBook(main), kPhoneBookColumns);
    // The idle connection as well as new ones, writable or read-only.
    for (bool readOnly : {false, true, false}) {
        auto db = open(calls, readOnly);
        EXPECT_EQ(names(db), QStringList({"Boss", "Ana", "-"})) << readOnly;
        EXPECT_FALSE(dao::OwnLinkFailure(calls, "telefonski_imenik_linked"));
        if (readOnly) dao::ReleaseConnections();
    }
    // The file keeps what it defines; the own link is no member of it.
    {
        auto db = open(calls);
        EXPECT_TRUE(db.TableDefs_().Item("Telefonski_imenik_linked").Connect.contains(other));
        // The file's link deleted, another one appended: the own link stays.
        db.TableDefs_().Delete("Telefonski_imenik_linked");
        EXPECT_FALSE(db.TableDefs_().Contains("Telefonski_imenik_linked"));
        EXPECT_EQ(names(db), QStringList({"Boss", "Ana", "-"}));
        db.TableDefs_().Append(phoneBook(other));
        EXPECT_EQ(names(db), QStringList({"Boss", "Ana", "-"}));
        EXPECT_EQ(linksInFile(calls), 1);
        db.TableDefs_().Delete("Telefonski_imenik_linked");
    }
    dao::ReleaseConnections();
    EXPECT_EQ(linksInFile(calls), 0);
    {
        auto db = open(calls);
        EXPECT_EQ(names(db), QStringList({"Boss", "Ana", "-"}));
        // Given again: nothing read anew.
        const qint64 version = db.DataVersion();
        dao::SetOwnLink(calls, phoneBook(main), kPhoneBookColumns);
        EXPECT_EQ(db.DataVersion(), version);
    }
}

TEST_F(OwnLinks, ATableOfTheFilesOwnKeepsItsName) {
    {
        auto db = open(calls);
        db.Execute("CREATE TABLE Telefonski_imenik_linked (Broj TEXT(32), Opis TEXT(50))");
        db.Execute("INSERT INTO Telefonski_imenik_linked VALUES ('2123', 'Local')");
    }
    dao::SetOwnLink(calls, phoneBook(main), kPhoneBookColumns);
    auto db = open(calls);
    EXPECT_EQ(names(db), QStringList({"-", "-", "Local"}));
}

// Where the process's own file cannot be read, the link reads as an empty
// phone book: every call listed, no names, the reason kept; once the file
// reads, a new opening reads it.
TEST_F(OwnLinks, AnUnreadableFileReadsAsAnEmptyTableUntilItCanBeRead) {
    struct Case {
        const char *what;
        long number;
    };
    const Case cases[] = {{"a missing file", dao::errFileNotFound},
                          {"a file on read-only media", dao::errCannotOpenFile},
                          {"a file refusing the password", dao::errNotValidPassword}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString file = folder.filePath("RIRA_ZO.MDB");
        std::optional<file_faults::ReadOnlyFolder> readOnly;
        QString password = "secret";
        if (c.number != dao::errFileNotFound) {
            ASSERT_TRUE(QFile::copy(main, file));
        }
        if (c.number == dao::errCannotOpenFile) {
            readOnly.emplace(folder.path());
            if (!readOnly->ready()) {
                ADD_FAILURE() << "no read-only folder can be made here";
                continue;
            }
        }
        if (c.number == dao::errNotValidPassword) password = "wrong";
        writeForeignLink(calls, other);
        dao::SetOwnLink(calls, phoneBook(file, password), kPhoneBookColumns);
        {
            auto db = open(calls);
            EXPECT_EQ(names(db), QStringList({"-", "-", "-"}));
            EXPECT_TRUE(db.TableDefs_().Attached("Telefonski_imenik_linked"));
            const std::optional<dao::Error> failure = dao::OwnLinkFailure(calls, "Telefonski_imenik_linked");
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->Number, c.number);
            if (c.number != dao::errNotValidPassword) {
                EXPECT_TRUE(failure->Description.contains(file)) << failure->Description.toStdString();
            }
            // A name searched for: found nowhere, without an error.
            auto named = db.OpenRecordset("SELECT Razgovori.Indeks FROM Razgovori INNER JOIN Telefonski_imenik_linked ON "
                                          "Razgovori.Dialed = Telefonski_imenik_linked.Broj WHERE "
                                          "Telefonski_imenik_linked.Opis Like 'B*'");
            EXPECT_TRUE(named.Eof());
        }
        // The file comes back (mounted, copied back, its password given).
        readOnly.reset();
        if (c.number == dao::errFileNotFound) {
            ASSERT_TRUE(QFile::copy(main, file));
        }
        dao::SetOwnLink(calls, phoneBook(file), kPhoneBookColumns);
        {
            auto db = open(calls);
            EXPECT_EQ(names(db), QStringList({"Boss", "Ana", "-"}));
            EXPECT_FALSE(dao::OwnLinkFailure(calls, "Telefonski_imenik_linked"));
        }
        dao::ReleaseConnections();
    }
}

} // namespace
