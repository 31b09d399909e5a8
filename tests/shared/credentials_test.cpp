// The suite's credential check: program users by their scrambled login and
// hashed password, and the master login read from MASTER.INI.
#include "common/fixture.h"
#include "platform/crypto.h"
#include "platform/dao.h"
#include "shared/credentials.h"
#include "shared/scramble.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace kvshared;

namespace {

// The master login of these tests, not the delivered one.
const QString kMasterName = "Chief";
const QString kMasterPassword = "Boss-Key";

// Each test gets a fresh program folder with its own calls database, a MASTER.INI written from the
// test master login, and six program users whose logins are stored scrambled and whose passwords
// are hashed.
class Credentials : public ::testing::Test {
protected:
    fixture::ProgramFolder pf;
    dao::Database db;

    void SetUp() override {
        db = dao::OpenDatabase(pf.makeCallsDb(), false, false, ";PWD=" + fixture::CallsPassword());
        pf.writeMaster(kMasterName, kMasterPassword);
        addUser("admin", "Secret5", 5);
        addUser("clerk", "Secret4", 4);
        addUser("chief", "own-pw", 2); // a program user named like the master
        addUser("o'neil", "q'pw", 5);
        // A login whose scrambled form holds a single quote (њ is 0x9C in
        // Windows-1251).
        addUser(QString("x") + QChar(0x045A) + "y", "pw9c", 5);
        // A Cyrillic login, stored and found in scrambled form.
        addUser(QString::fromUtf8("петар"), QString::fromUtf8("Лозинка1"), 3);
    }
    void TearDown() override { db.Close(); }

    // Inserts a row the way CheckLogin looks it up: Login is encode() of the login as given,
    // Password a PasswordHash of the password, and Nivo the level.
    void addUser(const QString &login, const QString &password, int level) {
        auto rs = db.OpenRecordset("SELECT * FROM Programski_Korisnici");
        rs.AddNew();
        rs.Fields("Login") = encode(login);
        rs.Fields("Password") = PasswordHash(password);
        rs.Fields("Nivo") = level;
        rs.Update();
        rs.Close();
    }
};

TEST_F(Credentials, AcceptsAndRefusesByTheRules) {
    // This asserts that encode() really yields a quote for this login; without that, the quote
    // case below would not test quoting.
    ASSERT_TRUE(encode(QString("x") + QChar(0x045A) + "y").contains('\''));
    // The master name matches in any case, but its password must match exactly. While MASTER.INI
    // names a master chief, the program user chief is refused even with its own password, though
    // Found and Nivo still show its row. An unknown name gives Found false and level 0.
    const struct {
        const char *what;
        QString login, password;
        bool accepted, master, found;
        short level;
    } cases[] = {
        {"master name in other case", "CHIEF", kMasterPassword, true, true, true, 5},
        {"master password in wrong case", "chief", "boss-key", false, false, true, 2},
        {"user named like the master, own password", "chief", "own-pw", false, false, true, 2},
        {"level-5 user, name in capitals", "Admin", "Secret5", true, false, true, 5},
        {"level-5 user, password in wrong case", "admin", "secret5", false, false, true, 5},
        {"level-4 user", "clerk", "Secret4", true, false, true, 4},
        {"user with the master password", "admin", kMasterPassword, false, false, true, 5},
        {"unknown user", "nobody", "Secret5", false, false, false, 0},
        {"unknown user with the master password", "nobody", kMasterPassword, false, false, false, 0},
        {"quote in the typed name", "O'Neil", "q'pw", true, false, true, 5},
        {"quote in the scrambled name", QString("X") + QChar(0x040A) + "Y", "pw9c", true, false, true, 5},
        {"Cyrillic name in capitals", QString::fromUtf8("ПЕТАР"), QString::fromUtf8("Лозинка1"), true, false, true, 3},
        {"Cyrillic name, wrong password", QString::fromUtf8("петар"), QString::fromUtf8("лозинка1"), false, false, true, 3},
        {"Cyrillic name of nobody", QString::fromUtf8("петра"), QString::fromUtf8("Лозинка1"), false, false, false, 0},
        {"a condition smuggled in the name", "x' or 'a'='a", "Secret5", false, false, false, 0},
        {"control character in the name", "ad\tmin", "Secret5", false, false, false, 0},
        {"name with a character outside Windows-1251", QString::fromUtf8("ад密н"), "Secret5", false, false, false, 0},
        {"empty name and password", "", "", false, false, false, 0},
    };
    // Every case must return Login as the lower-cased typed name and must never call the reporter,
    // quotes, tabs and unencodable characters included.
    for (const auto &c : cases) {
        int reports = 0;
        const LoginName n = CheckLogin(db, c.login, c.password, [&](const platform::RuntimeError &) { ++reports; });
        EXPECT_EQ(n.Accepted, c.accepted) << c.what;
        EXPECT_EQ(n.Master, c.master) << c.what;
        EXPECT_EQ(n.Found, c.found) << c.what;
        EXPECT_EQ(n.Nivo, c.level) << c.what;
        EXPECT_EQ(n.Login, c.login.toLower()) << c.what;
        EXPECT_EQ(reports, 0) << c.what;
    }
    // MasterLogin looks only at MASTER.INI: the master name in capitals passes, and the program
    // user's own password does not.
    EXPECT_TRUE(MasterLogin("CHIEF", kMasterPassword));
    EXPECT_FALSE(MasterLogin("chief", "own-pw"));
}

TEST_F(Credentials, TheMasterLoginIsTheSettingsFile) {
    // Without the file (or with an empty or malformed key) there is no master
    // login, and the program user of that name logs in as any other.
    const QByteArray variants[] = {
        QByteArray(),
        "MasterName=\r\nMasterPassword=" + platform::HashSecret(kMasterPassword, 1000).toLatin1() + "\r\n",
        "MasterName=" + platform::HashSecret("chief", 1000).toLatin1() + "\r\nMasterPassword=Boss-Key\r\n",
    };
    for (const QByteArray &content : variants) {
        if (content.isEmpty()) QFile::remove(pf.file("MASTER.INI"));
        else pf.writeFile("MASTER.INI", content);
        EXPECT_FALSE(CheckLogin(db, kMasterName, kMasterPassword).Accepted) << content.toStdString();
        const LoginName own = CheckLogin(db, "chief", "own-pw");
        EXPECT_TRUE(own.Accepted && !own.Master && own.Nivo == 2) << content.toStdString();
    }
    // A changed file counts at the next check; LF line ends, blanks and
    // comments are read too.
    pf.writeFile("MASTER.INI", "; installer's master login\n[Master]\n MasterName = " +
                                   platform::HashSecret("warden", 1000).toLatin1() + " \nMasterPassword=" +
                                   platform::HashSecret("Gate 7", 1000).toLatin1() + "\n");
    // Spaces around key and value are ignored and the name matches in any case, while the former
    // Chief login stops working at once.
    EXPECT_TRUE(CheckLogin(db, "Warden", "Gate 7").Master);
    EXPECT_FALSE(CheckLogin(db, kMasterName, kMasterPassword).Accepted);
}

// With the users table dropped, a user login is refused and the master login still succeeds. Both
// checks pass errNoSuchTable to the reporter instead of stopping.
TEST_F(Credentials, UnreadableUsersLeaveOnlyTheMasterLogin) {
    db.Execute("DROP TABLE Programski_Korisnici");
    QList<long> reported;
    const auto report = [&](const platform::RuntimeError &e) { reported << e.Number; };
    EXPECT_FALSE(CheckLogin(db, "admin", "Secret5", report).Accepted);
    const LoginName master = CheckLogin(db, kMasterName, kMasterPassword, report);
    EXPECT_TRUE(master.Accepted && master.Master);
    EXPECT_EQ(reported, (QList<long>{dao::errNoSuchTable, dao::errNoSuchTable}));
    // Without a reporter the failure goes to the caller.
    EXPECT_THROW(CheckLogin(db, "admin", "Secret5"), platform::RuntimeError);

    // A database that did not open: error 91, and still the master login.
    dao::Database none;
    reported.clear();
    EXPECT_TRUE(CheckLogin(none, kMasterName, kMasterPassword, report).Master);
    EXPECT_EQ(reported, QList<long>{91});
}

// With no program users the master still logs in at level 5, and Found stays false because no row
// backs it.
TEST_F(Credentials, MasterNeedsNoProgramUsers) {
    db.Execute("DELETE FROM Programski_Korisnici");
    const LoginName n = CheckLogin(db, kMasterName, kMasterPassword);
    EXPECT_TRUE(n.Accepted && n.Master && !n.Found);
    EXPECT_EQ(n.Nivo, 5);
}

// PasswordHash salts every call, so two hashes of one password differ and neither holds the
// password. The delivered MASTER.INI, read with blank and ';' lines skipped, must hold exactly the
// two keys, each a salted hash.
TEST(CredentialsStored, PasswordsAndTheDeliveredMasterAreSaltedHashes) {
    const QString a = PasswordHash("Secret5"), b = PasswordHash("Secret5");
    EXPECT_TRUE(platform::IsSecretHash(a));
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.contains("Secret5"));

    fixture::ProgramFolder pf;
    ASSERT_FALSE(pf.writeMaster().isEmpty());
    EXPECT_EQ(MasterPath(), pf.file("MASTER.INI"));
    QStringList keys, values;
    for (const QByteArray &line : pf.readFile("MASTER.INI").split('\n')) {
        const QString s = QString::fromLatin1(line).trimmed();
        if (s.isEmpty() || s.startsWith(';')) continue;
        keys << s.section('=', 0, 0);
        values << s.section('=', 1);
    }
    EXPECT_EQ(keys, (QStringList{"MasterName", "MasterPassword"}));
    ASSERT_EQ(values.size(), 2);
    EXPECT_TRUE(platform::IsSecretHash(values[0]) && platform::IsSecretHash(values[1]));
    EXPECT_NE(values[0].section('$', 2, 2), values[1].section('$', 2, 2)); // salts differ
    // An empty name and an empty password never match the delivered master.
    EXPECT_FALSE(MasterLogin("", ""));
}

} // namespace

namespace {

class OlderHashes : public Credentials {
protected:
    // These tests are about the programs' own count: the one the folder
    // lowered is set back for them.
    void SetUp() override {
        Credentials::SetUp();
        platform::SetPasswordHashIterationsForTests(platform::DefaultHashIterations);
    }
    // Looks up the row by the scrambled login, with single quotes doubled so that a quote produced
    // by scrambling stays inside the SQL literal.
    QString storedPassword(const QString &login) {
        auto rs = db.OpenRecordset("SELECT * FROM Programski_Korisnici WHERE Login = '" +
                                   encode(login).replace("'", "''") + "'");
        return rs.Value("Password").toString();
    }
    void setStoredPassword(const QString &login, const QString &hash) {
        db.Execute("UPDATE Programski_Korisnici SET [Password] = '" + hash + "' WHERE Login = '" +
                   encode(login).replace("'", "''") + "'");
    }
};

// A hash stored at 1000 iterations is upgraded only on success: the refused wrong-case password
// leaves the row alone, and the accepted one rewrites it at 600000 iterations so that it still
// verifies the same password.
TEST_F(OlderHashes, AUserAcceptedWithAnOlderCountIsStoredAtTheCurrentOne) {
    const QString old = platform::HashSecret("Secret4", 1000);
    setStoredPassword("clerk", old);
    // A refusal leaves the row alone.
    EXPECT_FALSE(CheckLogin(db, "clerk", "secret4").Accepted);
    EXPECT_EQ(storedPassword("clerk"), old);
    EXPECT_TRUE(CheckLogin(db, "Clerk", "Secret4").Accepted);
    const QString now = storedPassword("clerk");
    EXPECT_TRUE(now.startsWith("pbkdf2-sha256$600000$")) << now.toStdString();
    EXPECT_TRUE(platform::VerifySecret(now, "Secret4"));
    // A login at the current count: one derivation at that count (no
    // second one for a new hash), and nothing is written.
    const qint64 before = platform::DerivedIterations();
    const LoginName n = CheckLogin(db, "clerk", "Secret4");
    // DerivedIterations is a running total, so a rise below twice the default allows at most one
    // full derivation.
    EXPECT_LT(platform::DerivedIterations() - before, 2 * platform::DefaultHashIterations);
    EXPECT_TRUE(n.Accepted);
    EXPECT_EQ(n.Nivo, 4);
    EXPECT_EQ(storedPassword("clerk"), now);
}

// For the master, a wrong password leaves MASTER.INI byte for byte, while a correct one rewrites
// MasterPassword at 600000 iterations. Afterwards only the master name passes MasterLogin, and the
// file grants no group or other access.
TEST_F(OlderHashes, TheMasterLoginAcceptedWithAnOlderCountIsStoredAtTheCurrentOne) {
    const QByteArray before = pf.readFile("MASTER.INI");
    // The fixture's MASTER.INI starts at 1000 iterations, which must hold for an upgrade to take
    // place.
    ASSERT_TRUE(before.contains("$1000$"));
    EXPECT_FALSE(CheckLogin(db, kMasterName, "wrong").Accepted);
    EXPECT_EQ(pf.readFile("MASTER.INI"), before);
    EXPECT_TRUE(CheckLogin(db, kMasterName, kMasterPassword).Master);
    const QByteArray after = pf.readFile("MASTER.INI");
    EXPECT_TRUE(after.contains("MasterPassword=pbkdf2-sha256$600000$"));
    EXPECT_TRUE(MasterLogin(kMasterName, kMasterPassword));
    EXPECT_FALSE(MasterLogin("admin", kMasterPassword));
    QFile::Permissions p = QFile::permissions(pf.file("MASTER.INI"));
    EXPECT_EQ(p & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), QFile::Permissions());
}

} // namespace
