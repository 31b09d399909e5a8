// Desks of several users over one call database, as the README tells an
// office to share it: the file and its folder given to a group of the users
// (the file 660, the folder 2770, or 770 without the set-group-ID bit),
// each desk a process of its own run as one of those users (setpriv), in a
// program folder of its own, with the programs' umask 077. The first desk
// holds a list of the shared file open (so its log and shared-memory files
// are there, made by it) while the second opens one: both lists hold every
// call and no box comes up; the log files are in the group with the file's
// bits; once both desks have ended the file has its owner, group and mode
// as before and no log is left beside it. The desks are this test program
// run again as those users (UsersDesk); making their processes needs root,
// so elsewhere the test skips.
#include "calllist_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The shared file a desk of this program run as another user opens; unset
// in a test run of its own.
constexpr const char *kSharedCalls = "KOLVEX_SHARED_CALLS";
// What a desk writes once its list is open; it then holds the list until
// its standard input ends.
constexpr const char *kHolding = "desk-holds-its-list";

// How long a state is waited for at most: a bound for a machine whose every
// core is busy, not a pace.
constexpr int kStateMs = 120000;

// A desk of another user: this program in its own folders, run by setpriv
// as the user, in the group that shares the file.
struct UserDesk {
    UserDesk(uid_t user, const QString &folder) : uid(user), group(user), home(folder) {}
    uid_t uid;
    gid_t group; // its own group, of its number
    QString home;
    QProcess program;
    QByteArray said;

    // The command line: setpriv with the user, its own group and the
    // shared one, then this program with its arguments.
    QStringList command(gid_t shared, const QStringList &arguments) const {
        return QStringList{QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(group),
                           QStringLiteral("--groups=%1").arg(shared), QStringLiteral("--inh-caps=-all"),
                           QCoreApplication::applicationFilePath()} +
               arguments;
    }
    // Its folders: the user's home for everything it keeps.
    QProcessEnvironment environment(const QString &calls) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *folder : {"HOME", "TMPDIR", "XDG_RUNTIME_DIR", "SUITE_SETTINGS_FOLDER"}) env.insert(folder, home);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert(kSharedCalls, calls);
        return env;
    }
    void run(QProcess &p, gid_t shared, const QString &calls, const QStringList &arguments) const {
        p.setProcessEnvironment(environment(calls));
        p.setWorkingDirectory(home);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("setpriv"), command(shared, arguments));
    }
    void start(gid_t shared, const QString &calls) { run(program, shared, calls, {"--gtest_filter=UsersDesk.*"}); }
    // Whether the desk said it holds its list (false once it ended first).
    bool holds() {
        return QTest::qWaitFor([&] {
            said += program.readAll();
            return said.contains(kHolding) || program.state() == QProcess::NotRunning;
        }, kStateMs) && said.contains(kHolding);
    }
    // Ends the desk (its input closed): true when its test passed.
    bool ends() {
        program.closeWriteChannel();
        const bool ended = program.waitForFinished(kStateMs);
        said += program.readAll();
        return ended && program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
    }
};

struct Owner {
    uid_t uid;
    gid_t gid;
    int mode;
    bool operator==(const Owner &o) const { return uid == o.uid && gid == o.gid && mode == o.mode; }
};
std::ostream &operator<<(std::ostream &os, const Owner &o) {
    return os << o.uid << ':' << o.gid << ' ' << QString::number(o.mode, 8).toStdString();
}
Owner ownerOf(const QString &path) {
    struct stat sb;
    if (::stat(QFile::encodeName(path).constData(), &sb) != 0) return {uid_t(-1), gid_t(-1), -1};
    return {sb.st_uid, sb.st_gid, int(sb.st_mode & 07777)};
}

class DesksOfUsers : public calllist_fixture::CallList {};

TEST_F(DesksOfUsers, ShareOneCallDatabaseThroughTheirGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "runs desks as other users (setpriv), which needs root";
    const gid_t shared = 64800;
    // A folder every user may pass through, for the users' homes and the
    // shared folder.
    QTemporaryDir base;
    ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
    UserDesk first(64801, base.filePath("first"));
    UserDesk second(64802, base.filePath("second"));
    for (UserDesk *d : {&first, &second}) {
        ASSERT_TRUE(QDir().mkpath(d->home));
        ASSERT_EQ(::chown(QFile::encodeName(d->home).constData(), d->uid, d->group), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(d->home).constData(), 0700), 0);
    }
    {
        // This program must be one the users may run from where it stands.
        QProcess probe;
        second.run(probe, shared, QString(), {"--gtest_list_tests", "--gtest_filter=UsersDesk.*"});
        if (!probe.waitForFinished(kStateMs) || probe.exitCode() != 0)
            GTEST_SKIP() << "the test program cannot be run as another user from " << QCoreApplication::applicationFilePath().toStdString();
    }
    dao::ReleaseConnections();
    const struct {
        const char *name;
        int folderMode;
    } folders[] = {{"a set-group-ID folder", 02770}, {"a folder of the group", 0770}};
    for (const auto &f : folders) {
        SCOPED_TRACE(f.name);
        const QString folder = base.filePath(QStringLiteral("shared-%1").arg(f.folderMode, 0, 8));
        const QString file = folder + "/log.mdb";
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), first.uid, shared), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), mode_t(f.folderMode)), 0);
        ASSERT_TRUE(QFile::copy(CallDatabase::calls, file));
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), first.uid, shared), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0660), 0);
        const Owner given = ownerOf(file);

        first.said.clear();
        second.said.clear();
        first.start(shared, file);
        ASSERT_TRUE(first.holds()) << first.said.toStdString();
        for (const char *suffix : {"-wal", "-shm"}) {
            SCOPED_TRACE(suffix);
            EXPECT_EQ(ownerOf(file + suffix), (Owner{first.uid, shared, 0660}));
        }
        second.start(shared, file);
        EXPECT_TRUE(second.holds()) << second.said.toStdString();
        EXPECT_TRUE(second.ends()) << second.said.toStdString();
        EXPECT_TRUE(first.ends()) << first.said.toStdString();
        EXPECT_EQ(ownerOf(file), given);
        for (const char *suffix : {"-wal", "-shm"}) EXPECT_FALSE(QFile::exists(file + suffix)) << suffix;
    }
}

// One desk of a user, run by the test above: the start's link to its own
// main database made in the shared file, then a list of every call of it,
// held open until the test closes the desk's input.
class UsersDesk : public calllist_fixture::CallList {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty(kSharedCalls)) GTEST_SKIP() << "a desk of DesksOfUsers, run by it as another user";
        // As every program's start.
        ::umask(077);
        CallList::SetUp();
    }
};

TEST_F(UsersDesk, ListsEveryCallOfTheSharedFile) {
    platform::ScriptedResponder ui; // any box fails the desk
    writeIni(qEnvironmentVariable(kSharedCalls));
    kvshared::Definiraj_Linkovi_kon_Tabeli();
    QPointer<kolvex::Form2> list = all();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->DBGrid1->boundModel()->records(), 6);
    EXPECT_EQ(list->Label9->text(), "6");
    std::printf("%s\n", kHolding);
    std::fflush(stdout);
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    EXPECT_TRUE(list);
    g->MdiArea->closeAllSubWindows();
}

} // namespace
