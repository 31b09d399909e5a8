// The built programs started as a user would: without a display, and the
// setup tool's master-login commands.
#include "common/fixture.h"
#include "platform/forms.h"
#include "shared/credentials.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The defaults (code -1, CrashExit, no text) are what run returns when the program does not start,
// so a launch failure can never match the expected normal exit.
struct Outcome {
    int code = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString err;
};

// Runs a program with the environment given on top of a bare one (PATH and
// HOME only), feeding it input.
Outcome run(const QString &program, const QStringList &args, const QStringList &env, const QByteArray &input = {}) {
    QProcess p;
    QProcessEnvironment e;
    // Only PATH and HOME come from the test's own environment; DISPLAY, QT_QPA_PLATFORM and the
    // rest exist only if a case names them.
    for (const char *keep : {"PATH", "HOME"}) e.insert(keep, qEnvironmentVariable(keep));
    // Each entry splits at its first '=': "DISPLAY=:97" gives key DISPLAY and value ":97", and
    // later '=' characters stay in the value.
    for (const QString &kv : env) e.insert(kv.section('=', 0, 0), kv.section('=', 1));
    p.setProcessEnvironment(e);
    p.start(program, args);
    if (!p.waitForStarted(10000)) return {};
    // Closing the write channel after the input gives the program end of input, which the "input
    // ends" refusal relies on instead of a program left waiting for a line.
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(30000);
    return {p.exitCode(), p.exitStatus(), QString::fromLocal8Bit(p.readAllStandardError())};
}

TEST(Startup, WithoutADisplayEachProgramSaysSoInOneLineAndEndsWithAnError) {
    // Picks the first X display number from 97 to 199 with no socket under /tmp/.X11-unix, so
    // DISPLAY names a display no server listens on; ":199" stays if every number has one.
    QString unused = ":199";
    for (int n = 97; n < 200; ++n)
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) {
            unused = ":" + QString::number(n);
            break;
        }
    const struct {
        const char *what;
        QStringList env;
        QString problem;
    } cases[] = {
        {"no display at all", {}, "no display (DISPLAY is not set)"},
        {"X asked for", {"QT_QPA_PLATFORM=xcb"}, "no display (DISPLAY is not set)"},
        {"a display nobody serves", {"DISPLAY=" + unused}, "the X display \"" + unused + "\" cannot be reached"},
    };
    // Three programs by three cases gives nine runs; each must end normally with ExitFatal and one
    // stderr line naming its own file and the cause.
    for (const QString &program : {QStringLiteral(PRELIN_EXE), QStringLiteral(SENTREL_EXE), QStringLiteral(KOLVEX_EXE)}) {
        const QString name = QFileInfo(program).fileName();
        for (const auto &c : cases) {
            const Outcome r = run(program, {}, c.env);
            EXPECT_EQ(r.status, QProcess::NormalExit) << name.toStdString() << ", " << c.what;
            EXPECT_EQ(r.code, platform::ExitFatal) << name.toStdString() << ", " << c.what;
            EXPECT_EQ(r.err, name + ": cannot show its windows: " + c.problem +
                                 "; set QT_QPA_PLATFORM=offscreen to run it without a window.\n")
                << c.what;
        }
    }
}

// The tool copied into a program folder of its own, where MASTER.INI goes.
class MasterCommands : public ::testing::Test {
protected:
    fixture::ProgramFolder pf;
    QString prelin;
    void SetUp() override {
        prelin = pf.file("prelin");
        // The tool runs from a copy in the fixture's folder, so the MASTER.INI it writes lands
        // there and can be read, checked and removed.
        ASSERT_TRUE(QFile::copy(QStringLiteral(PRELIN_EXE), prelin));
        QFile::setPermissions(prelin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    Outcome master(const QString &command, const QByteArray &input = {}) { return run(prelin, {command}, {}, input); }
};

TEST_F(MasterCommands, SetMasterWritesTheLoginPrivatelyAndRemoveMasterTakesItAway) {
    // The input lines are the name, the password and the password again.
    const Outcome set = master("--set-master", "Warden\nGate 7 key\nGate 7 key\n");
    EXPECT_EQ(set.code, platform::ExitNormal) << set.err.toStdString();
    struct stat sb;
    ASSERT_EQ(::stat(QFile::encodeName(pf.file("MASTER.INI")).constData(), &sb), 0);
    // Only the owner's read and write bits may be set.
    EXPECT_EQ(sb.st_mode & 0777, 0600u);
    const QByteArray text = pf.readFile("MASTER.INI");
    // Neither the name, in either case, nor the password may appear in the file; the password is
    // stored as a pbkdf2-sha256 hash at count 600000.
    EXPECT_FALSE(text.contains("Warden") || text.contains("warden") || text.contains("Gate 7"));
    EXPECT_TRUE(text.contains("MasterPassword=pbkdf2-sha256$600000$"));
    // "WARDEN" logs in for "Warden" while a password differing only in case does not.
    EXPECT_TRUE(kvshared::MasterLogin("WARDEN", "Gate 7 key"));
    EXPECT_FALSE(kvshared::MasterLogin("warden", "gate 7 key"));
    EXPECT_FALSE(set.err.contains("Gate 7"));

    // Refusals leave the file as it was.
    const struct {
        const char *what;
        QByteArray input;
    } refused[] = {{"passwords differ", "other\npw one\npw two\n"},
                   {"empty password", "other\n\n\n"},
                   {"empty name", "\npw\npw\n"},
                   {"input ends", "other\npw\n"}};
    for (const auto &r : refused) {
        const Outcome run = master("--set-master", r.input);
        EXPECT_EQ(run.code, platform::ExitFatal) << r.what;
        EXPECT_TRUE(run.err.contains("MASTER.INI is unchanged")) << r.what;
        EXPECT_EQ(pf.readFile("MASTER.INI"), text) << r.what;
    }

    EXPECT_EQ(master("--remove-master").code, platform::ExitNormal);
    EXPECT_FALSE(QFile::exists(pf.file("MASTER.INI")));
    EXPECT_FALSE(kvshared::MasterLogin("warden", "Gate 7 key"));
    // Removing again when MASTER.INI is gone still ends normally.
    EXPECT_EQ(master("--remove-master").code, platform::ExitNormal); // nothing to remove
}

TEST(DeliveredMaster, IsStoredAtTheCurrentCount) {
    QFile f(QStringLiteral(DATA_DIR "/master.ini"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // The leading "\n" requires each key to begin a line other than the file's first.
    EXPECT_TRUE(text.contains("\nMasterPassword=pbkdf2-sha256$600000$"));
    EXPECT_TRUE(text.contains("\nMasterName=pbkdf2-sha256$"));
}

} // namespace
