// Locating, choosing, opening and repairing the call database, and the
// phone-book link.
#include "common/calls_fixture.h"
#include "common/fixture.h"
#include "platform/dao.h"
#include "platform/forms.h"
#include "shared/catalogue.h"
#include "shared/config.h"
#include "shared/databases.h"
#include "shared/scramble.h"

#include <QFile>
#include <QProcess>
#include <QWidget>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

using namespace kvshared;

namespace {

using calls_fixture::CallDatabase;

TEST_F(CallDatabase, OpensTheConfiguredFile) {
    platform::ScriptedResponder ui;
    dao::Database db = Otvori_Baza_na_Razgovori();
    ASSERT_TRUE(db.isValid());
    EXPECT_TRUE(db.HasTable("Razgovori"));
    EXPECT_EQ(kvshared::state().Pateka_Baza_na_Razgovori, calls);
    EXPECT_TRUE(ui.prompts().isEmpty());
}

// Without a chooser installed nothing is asked: a missing file ends the
// program after its message.
TEST_F(CallDatabase, EmptyDatabaseWithoutAChooserEndsAfterItsMessages) {
    writeIni("");
    const QString m510 = msg(510), m180 = msg(180), m181 = msg(181), m95 = msg(95);
    platform::ScriptedResponder ui;
    ui.thenOk(2);
    EXPECT_EQ(fixture::EndCode([] { Otvori_Baza_na_Razgovori(); }), platform::ExitFatal);
    EXPECT_EQ(ui.texts(), (QStringList{m510, m180 + "\r" + m181}));
    EXPECT_EQ(ui.titles()[1], m95);
}

// The program's chooser is asked through the hook and its choice read back.
TEST_F(CallDatabase, AMissingFileAsksTheInstalledChooser) {
    const QString other = pf.makeCallsDb("other.mdb");
    writeIni(pf.file("deleted.mdb"));
    const QString m511 = msg(511);
    int asked = 0;
    kvshared::state().AskForCallDatabase = [&] {
        ++asked;
        Snimi("baza", other, kvshared::state().Pateka_INI);
        return kvshared::CallDatabaseChoice::Chosen;
    };
    platform::ScriptedResponder ui;
    ui.thenOk();
    dao::Database db = Otvori_Baza_na_Razgovori();
    ASSERT_TRUE(db.isValid());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ui.texts(), QStringList{m511});
    EXPECT_EQ(kvshared::state().Pateka_Baza_na_Razgovori, other);
}

// Damages the fixed fields of a database's header (format versions, payload
// fractions; SQLite's magic text stays) and `length` bytes from `offset`
// (from the end when negative).
void damageAt(const QString &path, qint64 offset, qint64 length) {
    dao::ReleaseConnections();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(18);
    f.write(QByteArray("\x7F\x7F", 2));
    f.seek(21);
    f.write(QByteArray(3, '\0'));
    f.seek(offset < 0 ? f.size() + offset : offset);
    f.write(QByteArray(length, '\x5A'));
}

// Damages a database: its header and one page in the middle of the calls.
void damage(const QString &path) { damageAt(path, -3 * 4096, 4096); }

void addCalls(const QString &path, int n) {
    auto db = dao::OpenDatabase(path, false, false, ";PWD=" + fixture::CallsPassword());
    db.BeginTrans();
    for (int i = 0; i < n; ++i)
        db.Execute(QString("INSERT INTO Razgovori (Data, Vreme, Izvor, Destinacija, Traenje, Charge, Dialed) VALUES "
                           "(#1/5/2026#, #10:00:00#, '%1', '701', %2, True, '070%3')").arg(100 + i % 50).arg(i).arg(i, 6, 10, QChar('0')));
    db.CommitTrans();
    db.Close();
    dao::ReleaseConnections();
}

// A damaged file is repaired: the backup holds it as it was, the repaired
// file replaces it with its calls, its password and the mode, owner and
// group the users gave it (a file shared with a group stays shared),
// whatever the program's umask.
TEST_F(CallDatabase, DamagedFileIsRepairedAndKeptAsBackup) {
    addCalls(calls, 2000);
    const QByteArray name = QFile::encodeName(calls);
    ASSERT_EQ(::chmod(name.constData(), 0660), 0);
    // Another owner and group, where the test may give them.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(name.constData(), 4321, 4322), 0);
    }
    struct stat before;
    ASSERT_EQ(::stat(name.constData(), &before), 0);
    damage(calls);
    const QByteArray damaged = pf.readFile("log.mdb");
    pf.writeFile("log_backup.mdb", "stale backup of an earlier repair");
    platform::ScriptedResponder ui;
    const mode_t umask = ::umask(077);
    dao::Database db = Otvori_Baza_na_Razgovori();
    ::umask(umask);
    ASSERT_TRUE(db.isValid());
    EXPECT_TRUE(ui.prompts().isEmpty());
    struct stat after;
    ASSERT_EQ(::stat(name.constData(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino); // replaced
    EXPECT_EQ(after.st_mode & 07777, 0660u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(kvshared::state().Broj_Popravki, 0);
    EXPECT_EQ(pf.readFile("log_backup.mdb"), damaged);
    EXPECT_FALSE(QFile::exists(pf.file("log_rep.mdb")));
    const int n = db.OpenRecordset("SELECT count(*) AS n FROM Razgovori").Value("n").toInt();
    EXPECT_GT(n, 1900);
    EXPECT_LE(n, 2000);
    // The catalogue and the password come through too.
    EXPECT_GT(db.OpenRecordset("SELECT count(*) AS n FROM Poraki").Value("n").toInt(), 10);
    db.Close();
    EXPECT_THROW(dao::OpenDatabase(calls, false, false, ";PWD=wrong"), dao::Error);

    // The counter went back to 0, so the next damage is repaired again.
    damage(calls);
    EXPECT_TRUE(Otvori_Baza_na_Razgovori().isValid());
}

TEST_F(CallDatabase, RepairRefusedWhileAnotherProgramUsesTheFile) {
    dao::ReleaseConnections();
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(calls.toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN; SELECT count(*) FROM Poraki;", nullptr, nullptr, nullptr), SQLITE_OK);
    // Damaged by another process: closing a descriptor of this process would
    // drop the other connection's locks.
    ASSERT_EQ(QProcess::execute("dd", {"if=/dev/zero", "of=" + calls, "bs=16", "count=1", "conv=notrunc", "status=none"}), 0);
    // Read through another process too, for the same reason.
    auto contents = [&] {
        QProcess cat;
        cat.start("cat", {calls});
        cat.waitForFinished();
        return cat.readAllStandardOutput();
    };
    const QByteArray before = contents();
    platform::ScriptedResponder ui;
    ui.thenOk();
    for (int attempt = 1; attempt <= 2; ++attempt) {
        try {
            Otvori_Baza_na_Razgovori();
            ADD_FAILURE() << "a file in use was replaced";
        } catch (const dao::Error &e) {
            EXPECT_EQ(e.Number, dao::errFileInUse); // to the caller's handler
        }
        EXPECT_EQ(kvshared::state().Broj_Popravki, attempt);
        EXPECT_EQ(contents(), before); // nothing deleted
    }
    EXPECT_EQ(fixture::EndCode([] { Otvori_Baza_na_Razgovori(); }), platform::ExitFatal);
    EXPECT_EQ(ui.texts().last(), "Database repair unsuccessful! Contact Orvel for technical support.");
    EXPECT_EQ(kvshared::state().Broj_Popravki, 0);
    sqlite3_close(other);
}

// Files that are no database (a text file, an empty file) named by `baza`:
// every repair attempt refuses them as they are, the backup holds their
// bytes, and after two attempts the program ends with the repair's message.
TEST_F(CallDatabase, FilesThatAreNoDatabaseStayUntouchedThroughTheRepairs) {
    struct Case { QString name; QByteArray bytes; } cases[] = {
        {"notes.mdb", "baza=C:\\log.mdb\r\nplain text, no database at all\r\n"},
        {"empty.mdb", QByteArray()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString file = pf.writeFile(c.name, c.bytes);
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
        pf.writeFile("log_backup.mdb", "stale backup of an earlier repair");
        writeIni(file);
        platform::ScriptedResponder ui;
        ui.thenOk();
        for (int attempt = 1; attempt <= 2; ++attempt) {
            try {
                Otvori_Baza_na_Razgovori();
                ADD_FAILURE() << "no database was accepted";
            } catch (const dao::Error &e) {
                EXPECT_EQ(e.Number, dao::errUnrecognizedFormat); // to the caller's handler
            }
            EXPECT_EQ(kvshared::state().Broj_Popravki, attempt);
            EXPECT_EQ(pf.readFile(c.name), c.bytes);
            EXPECT_EQ(fixture::FileMode(file), 0644);
            EXPECT_EQ(pf.readFile("log_backup.mdb"), c.bytes);
            for (const char *left : {"log_rep.mdb", "log_rep.mdb.salvage"})
                EXPECT_FALSE(QFile::exists(pf.file(left))) << left;
            for (const char *suffix : {"-wal", "-shm", ".repaired"}) EXPECT_FALSE(QFile::exists(file + suffix)) << suffix;
        }
        EXPECT_EQ(fixture::EndCode([] { Otvori_Baza_na_Razgovori(); }), platform::ExitFatal);
        EXPECT_EQ(ui.texts(), QStringList{"Database repair unsuccessful! Contact Orvel for technical support."});
        EXPECT_EQ(pf.readFile(c.name), c.bytes);
        EXPECT_EQ(fixture::FileMode(file), 0644);
    }
}

// A repair that mended the header in place and then failed leaves a changed
// file: the next attempt keeps the backup of the original, which a stale
// backup of an earlier repair does not hold.
TEST_F(CallDatabase, ARepairThatChangedTheFileKeepsTheBackupOfTheOriginal) {
    addCalls(calls, 200);
    damageAt(calls, 100, 4096 - 100); // the header and the schema page: nothing to salvage
    const QByteArray original = pf.readFile("log.mdb");
    pf.writeFile("log_backup.mdb", "stale backup of an earlier repair");
    platform::ScriptedResponder ui;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        EXPECT_THROW(Otvori_Baza_na_Razgovori(), dao::Error);
        EXPECT_EQ(kvshared::state().Broj_Popravki, attempt);
        EXPECT_EQ(pf.readFile("log_backup.mdb"), original);
        EXPECT_EQ(pf.readFile("log.mdb").size(), original.size());
    }
    EXPECT_NE(pf.readFile("log.mdb"), original); // the first attempt mended the header
    EXPECT_TRUE(ui.prompts().isEmpty());
}

TEST_F(CallDatabase, PhoneBookLinkIsMadeAgainAndNeverKeepsThePassword) {
    {
        auto m = dao::OpenDatabase(kvshared::state().Pateka_Glavna_Baza, false, false, ";PWD=" + fixture::MainPassword());
        m.Execute("INSERT INTO Telefonski_imenik (Broj, Opis) VALUES ('070000007', 'Boss')");
    }
    addCalls(calls, 10);
    platform::ScriptedResponder ui;
    Definiraj_Linkovi_kon_Tabeli();
    Definiraj_Linkovi_kon_Tabeli(); // again: the old link is replaced
    EXPECT_TRUE(ui.prompts().isEmpty()) << qPrintable(ui.texts().join(" | "));
    dao::ReleaseConnections();
    {
        dao::Database db = Otvori_Baza_na_Razgovori();
        auto rs = db.OpenRecordset("SELECT Telefonski_imenik_linked.Opis FROM Razgovori INNER JOIN Telefonski_imenik_linked "
                                   "ON Razgovori.Dialed = Telefonski_imenik_linked.Broj");
        ASSERT_FALSE(rs.Eof());
        EXPECT_EQ(rs.Value("Opis").toString(), "Boss");
        // Creating it while it exists fails with the text the handler passes over.
        try {
            Kreiraj_Link_kon_Tabela(db, LinkName, ";DATABASE=" + kvshared::state().Pateka_Glavna_Baza + ";PWD=" + fixture::MainPassword(),
                                    "Telefonski_imenik");
            ADD_FAILURE() << "a second link was made";
        } catch (const dao::Error &e) {
            EXPECT_EQ(e.Number, dao::errObjectExists);
            EXPECT_EQ(e.Description, "Object 'Telefonski_imenik_linked' already exists.");
        }
    }
    EXPECT_FALSE(pf.readFile("log.mdb").contains(fixture::MainPassword().toUtf8()));
    dao::Database db = Otvori_Baza_na_Razgovori();
    Izbrisi_Tabela_od_Baza(db, LinkName);
    Izbrisi_Tabela_od_Baza(db, LinkName); // missing: silent
    EXPECT_TRUE(ui.prompts().isEmpty());
    // Gone from the file; this program's openings read their own phone book.
    EXPECT_FALSE(db.TableDefs_().Contains(LinkName));
}

// The main database gone while the program runs (its phone book read in
// the call database through idle connections until then): every later
// opening, new connections included, reads the calls with no names, and the
// reason is told once, also where the link is made again (File > Open).
TEST_F(CallDatabase, AMainDatabaseGoneIsToldOnceAndTheCallsStillRead) {
    addCalls(calls, 3);
    {
        platform::ScriptedResponder ui;
        Definiraj_Linkovi_kon_Tabeli();
        EXPECT_TRUE(ui.texts().isEmpty()) << qPrintable(ui.texts().join(" | "));
    }
    dao::ReleaseConnections();
    ASSERT_TRUE(QFile::remove(kvshared::state().Pateka_Glavna_Baza));
    platform::ScriptedResponder ui;
    ui.thenOk();
    std::vector<dao::Database> held; // each opening after the first on a new connection
    for (int i = 0; i < 3; ++i) {
        held.push_back(Otvori_Baza_na_Razgovori());
        ASSERT_TRUE(held.back().isValid());
        auto rs = held.back().OpenRecordset("SELECT Razgovori.Dialed, Telefonski_imenik_linked.Opis FROM Razgovori LEFT "
                                            "JOIN Telefonski_imenik_linked ON Razgovori.Dialed = "
                                            "Telefonski_imenik_linked.Broj");
        int rows = 0;
        for (; !rs.Eof(); rs.MoveNext(), ++rows) EXPECT_TRUE(rs.Value("Opis").isNull());
        EXPECT_EQ(rows, 3);
    }
    Definiraj_Linkovi_kon_Tabeli();
    ASSERT_EQ(ui.texts().size(), 1);
    EXPECT_EQ(ui.texts()[0], "Definiraj_Linkovi_kon_Tabeli. Greska broj 3024. Could not find file '" +
                                 kvshared::state().Pateka_Glavna_Baza + "'.");
}

// The names of both files sort in Jet's order: the delivered schemas give it
// to exactly the listed columns, a file made before gets it at its opening,
// and the keys keep the byte order their indexes serve ranges in.
TEST_F(CallDatabase, NameColumnsGetJetOrderAndKeysKeepTheirIndexes) {
    auto raw = [](const QString &file, const QString &sql) {
        sqlite3 *h = nullptr;
        EXPECT_EQ(sqlite3_open_v2(file.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr), SQLITE_OK) << sql.toStdString();
        QString out;
        while (sqlite3_step(st) == SQLITE_ROW) out += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 3 < sqlite3_column_count(st) ? 3 : 0))) + "\n";
        sqlite3_finalize(st);
        sqlite3_close(h);
        return out;
    };
    auto collated = [&](const QString &file) {
        return raw(file, "SELECT sql FROM sqlite_master WHERE type = 'table'").count("COLLATE JET");
    };
    const QString mainDb = kvshared::state().Pateka_Glavna_Baza;
    EXPECT_EQ(collated(calls) + collated(mainDb), NameColumns().size());
    for (const auto &[file, password] : {std::pair(calls, fixture::CallsPassword()), std::pair(mainDb, fixture::MainPassword())}) {
        dao::Database db = dao::OpenDatabase(file, false, false, ";PWD=" + password);
        EXPECT_EQ(dao::UseJetTextOrder(db, NameColumns()), 0) << file.toStdString();
    }
    dao::ReleaseConnections();

    // A call database made before, without the collation.
    QFile schema(QStringLiteral(DATA_DIR "/calls-schema.sql"));
    ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
    const QString old = pf.writeFile("old-schema.sql", schema.readAll().replace(" COLLATE JET", ""));
    QStringList scripts = fixture::Scripts("calls");
    scripts[0] = old;
    QFile::remove(calls);
    dao::CreateDatabase(calls, scripts, fixture::CallsPassword());
    ASSERT_EQ(collated(calls), 0);
    platform::ScriptedResponder ui;
    dao::Database db = Otvori_Baza_na_Razgovori();
    ASSERT_TRUE(db.isValid());
    EXPECT_EQ(collated(calls), 10);
    db.Execute("INSERT INTO Korisnici (Access_code, Ime) VALUES ('1', 'ана'), ('2', 'Boris'), ('3', 'Ѓоко'), ('4', 'zoran'), ('5', 'Ана')");
    QStringList names;
    for (auto rs = db.OpenRecordset("SELECT Ime FROM Korisnici ORDER BY Ime"); !rs.Eof(); rs.MoveNext()) names << rs.Value("Ime").toString();
    EXPECT_EQ(names, QStringList({"Boris", "zoran", "ана", "Ана", "Ѓоко"}));
    const QString prefix = dao::TranslateJet("SELECT * FROM Razgovori WHERE [Dialed] like '07*'",
                                             [](const QString &, const QString &c) { return c == "Dialed"; });
    EXPECT_TRUE(raw(calls, "EXPLAIN QUERY PLAN " + prefix).contains("USING INDEX Razgovori_Dialed"));
    EXPECT_TRUE(ui.prompts().isEmpty());
}

} // namespace
