/*
 * Test support for program tests. ResetStates clears shared state, then runs each callback a
 * StateReset registered, in the order they registered. ProgramFolder points platform::AppPath() at
 * a temporary folder and lowers the password hash count, restoring both when it is destroyed, and
 * builds databases and configuration files in that folder. Pty gives a raw pseudo-terminal pair
 * whose master end the test writes to and polls.
 */
#include "common/fixture.h"

#include "platform/clock.h"
#include "platform/crypto.h"
#include "platform/dao.h"
#include "platform/forms.h"
#include "platform/paths.h"
#include "platform/print.h"
#include "shared/state.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTest>
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace fixture {

// A function-local static, so a StateReset at namespace scope in another file finds the list
// already built, whatever order static objects start in.
static std::vector<std::function<void()>> &stateResets() {
    static std::vector<std::function<void()>> resets;
    return resets;
}

StateReset::StateReset(std::function<void()> reset) { stateResets().push_back(std::move(reset)); }

void ResetStates() {
    kvshared::state().reset();
    platform::ReleaseClock();
    platform::Printer().Reset();
    for (const auto &reset : stateResets()) reset();
}

int FileMode(const QString &path) {
    struct stat sb;
    return ::stat(QFile::encodeName(path).constData(), &sb) == 0 ? int(sb.st_mode & 07777) : -1;
}

// Only platform::ProgramEnded is caught, so any other exception leaves this function.
int EndCode(const std::function<void()> &call) {
    try {
        call();
    } catch (const platform::ProgramEnded &e) {
        return e.code;
    }
    return -1;
}

// Reads the whole file and returns what follows the first trimmed line that starts with the key
// and '='. For key MainPassword, a line MainPasswordOld=x does not match. A missing file or key
// gives an empty string.
static QString delivered(const QString &key) {
    QFile f(QStringLiteral(DATA_DIR "/delivered.ini"));
    if (!f.open(QIODevice::ReadOnly)) return QString();
    for (const QByteArray &line : f.readAll().split('\n')) {
        QString s = QString::fromUtf8(line).trimmed();
        if (s.startsWith(key + "=")) return s.mid(key.size() + 1);
    }
    return QString();
}

QString MainPassword() { return delivered("MainPassword"); }
QString CallsPassword() { return delivered("CallsPassword"); }

QStringList Scripts(const QString &kind) {
    QStringList files;
    for (const char *part : {"-schema.sql", "-content.sql", "-poraki.sql"})
        files << QStringLiteral(DATA_DIR "/") + kind + part;
    return files;
}

// People's passwords are hashed at a low count while a folder lives, the
// count the fixtures' own hashes are made at, so logins neither wait on the
// real count nor rehash. A test of the real count sets it back itself.
constexpr int kFolderHashIterations = 1000;

// Members start in declaration order, so dir_ exists and the old path and hash count are saved
// before AppPath moves to the new folder.
ProgramFolder::ProgramFolder()
    : oldAppPath_(platform::AppPath()),
      oldHashIterations_(platform::SetPasswordHashIterationsForTests(kFolderHashIterations)) {
    platform::SetAppPath(dir_.path());
}
ProgramFolder::ProgramFolder(const QString &parent)
    : dir_(parent + "/folder-XXXXXX"), oldAppPath_(platform::AppPath()),
      oldHashIterations_(platform::SetPasswordHashIterationsForTests(kFolderHashIterations)) {
    platform::SetAppPath(dir_.path());
}
// Connections are released while the folder still exists; dir_ is removed only after this body,
// when members are destroyed.
ProgramFolder::~ProgramFolder() {
    dao::ReleaseConnections();
    platform::SetAppPath(oldAppPath_);
    platform::SetPasswordHashIterationsForTests(oldHashIterations_);
}

QString ProgramFolder::file(const QString &name) const { return dir_.path() + "/" + name; }

QString ProgramFolder::makeMainDb(const QString &name, const QString &password) {
    dao::CreateDatabase(file(name), Scripts("main"), password);
    return file(name);
}

QString ProgramFolder::makeCallsDb(const QString &name, const QString &password) {
    dao::CreateDatabase(file(name), Scripts("calls"), password);
    return file(name);
}

QString ProgramFolder::writeIni(const QString &name, const std::vector<std::pair<QString, QString>> &keys) {
    // Each pair becomes one line, e.g. Port and COM1 give Port=COM1 and CR LF; toLatin1 turns
    // characters outside Latin-1 into '?'.
    QByteArray bytes = "[Konfiguracija]\r\n";
    for (const auto &[k, v] : keys) bytes += (k + "=" + v).toLatin1() + "\r\n";
    return writeFile(name, bytes);
}

QString ProgramFolder::writeFile(const QString &name, const QByteArray &bytes) {
    QFile f(file(name));
    // Truncate, so a shorter rewrite leaves no old tail; an empty string means the file could not
    // be opened, while a short write goes unnoticed.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QString();
    f.write(bytes);
    return file(name);
}

QByteArray ProgramFolder::readFile(const QString &name) const {
    QFile f(file(name));
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return f.readAll();
}

QString ProgramFolder::writeMaster() {
    QFile f(QStringLiteral(DATA_DIR "/master.ini"));
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return writeFile(QStringLiteral("MASTER.INI"), f.readAll());
}

// The name is lowered before hashing, so Admin and admin give the same MasterName; both hashes use
// 1000, the count kFolderHashIterations sets.
QString ProgramFolder::writeMaster(const QString &name, const QString &password) {
    const QByteArray bytes = "MasterName=" + platform::HashSecret(name.toLower(), 1000).toLatin1() +
                             "\r\nMasterPassword=" + platform::HashSecret(password, 1000).toLatin1() + "\r\n";
    return writeFile(QStringLiteral("MASTER.INI"), bytes);
}

Pty::Pty() {
    char name[256] = {};
    // On failure master and slave stay -1 and slavePath stays empty.
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
    termios t;
    for (int fd : {master, slave}) {
        ::tcgetattr(fd, &t);
        ::cfmakeraw(&t); // no echo of early bytes before the port sets the line
        ::tcsetattr(fd, TCSANOW, &t);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    // A program the test starts must not inherit them: closing the master
    // is how a test pulls the cable.
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    slavePath = QString::fromLocal8Bit(name);
}

Pty::~Pty() { close(); }

void Pty::close() {
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
    // Both are set to -1, so a later close, such as the destructor's after an explicit one, closes
    // nothing twice.
    slave = master = -1;
}

bool Pty::write(const QByteArray &bytes) const {
    // True only when one write call takes every byte; a short write or -1 gives false.
    return ::write(master, bytes.constData(), size_t(bytes.size())) == bytes.size();
}

QByteArray Pty::read(int waitMs) const {
    QByteArray out;
    char buf[512];
    // Each pass drains whatever the non-blocking master holds, and returns once anything has
    // arrived or the deadline has passed. Otherwise qWait lets events run for 10 ms so the program
    // can write. A waitMs of 0 makes one pass only, since that deadline has already expired.
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        ssize_t n;
        while ((n = ::read(master, buf, sizeof buf)) > 0) out.append(buf, int(n));
        if (!out.isEmpty() || deadline.hasExpired()) return out;
        QTest::qWait(10);
    }
}

} // namespace fixture
