// Files written whole or not at all (see wholefile.h).
#include "platform/wholefile.h"

#include "platform/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int RandomLetters = 6; // mkstemps' XXXXXX

QByteArray encoded(const QString &path) { return QFile::encodeName(path); }

// Whether fd is still the file at path (a cleaner may have removed it
// between its making and its lock).
bool sameFile(int fd, const QByteArray &path) {
    struct stat a, b;
    return ::fstat(fd, &a) == 0 && ::lstat(path.constData(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool ourName(const QString &name, const QString &prefix, const QString &suffix) {
    if (name.size() != prefix.size() + RandomLetters + suffix.size() || !name.startsWith(prefix) || !name.endsWith(suffix))
        return false;
    for (qsizetype i = prefix.size(); i < prefix.size() + RandomLetters; ++i)
        if (!name[i].isLetterOrNumber() || name[i].unicode() > 127)
            return false;
    return true;
}

// Moves a finished file within a file system: replacing atomically, or
// failing with EEXIST when the target exists and may not be replaced.
// Returns 0 or the errno.
int moveWithin(const QByteArray &from, const QByteArray &to, bool replace) {
    if (replace)
        return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return 0;
    }
    const int err = errno;
    if (err != EPERM && err != ENOTSUP && err != EMLINK) // a file system without hard links
        return err;
    struct stat st;
    if (::lstat(to.constData(), &st) == 0)
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

bool writeAll(int fd, const char *data, qint64 size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

void TakeIdentity(int fd, const QString &replacedFile) {
    const QByteArray replaced = encoded(replacedFile);
    struct stat old;
    if (::stat(replaced.constData(), &old) != 0 || !S_ISREG(old.st_mode)) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
        return;
    }
    mode_t mode = old.st_mode & 07777;
    struct stat now;
    if (::fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid)) {
        // Each alone: a user may give the group of a file to one of his
        // groups without being able to give the file away.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, uid_t(-1), old.st_gid) != 0)
            mode &= ~mode_t(S_ISUID | S_ISGID);
        if (::fstat(fd, &now) != 0 || now.st_uid != old.st_uid || now.st_gid != old.st_gid)
            mode &= ~mode_t(S_ISUID | S_ISGID);
    }
    ::fchmod(fd, mode);
}

long FileErrorNumber(int err, const QString &folder) {
    switch (err) {
    case ENOSPC: case EFBIG: case EDQUOT: return errDiskFull;
    case EACCES: case EPERM: case EROFS: return errPermissionDenied;
    case ENOENT: case ENOTDIR: return QFileInfo(folder).isDir() ? errPathFileAccess : errPathNotFound;
    default: return errPathFileAccess;
    }
}

void RaiseFileError(int err, const QString &path, const QString &folder) {
    const long number = FileErrorNumber(err, folder);
    Raise(number, ErrorText(number) + QStringLiteral(": ") + QDir::toNativeSeparators(path) + QStringLiteral(" (") +
                      QString::fromLocal8Bit(std::strerror(err)) + QLatin1Char(')'));
}

void RemoveLeftovers(const QString &folder, const QString &prefix, const QString &suffix) {
    const QStringList names = QDir(folder).entryList({prefix + QLatin1Char('*') + suffix}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!ourName(name, prefix, suffix))
            continue;
        const QByteArray path = encoded(folder + QLatin1Char('/') + name);
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        // A file its writer still holds is not a leftover.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, path))
            ::unlink(path.constData());
        ::close(fd);
    }
}

void SyncFolder(const QString &file) {
    const int fd = ::open(encoded(QFileInfo(file).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QStringList ExistingFiles(const QStringList &files) {
    QStringList out;
    for (const QString &f : files) {
        struct stat st;
        if (::lstat(encoded(f).constData(), &st) == 0)
            out << f;
    }
    return out;
}

namespace {

// The most links one resolution follows, as the system's own limit.
constexpr int MostLinks = 40;

// The folder part and the last name of a path, as text.
std::pair<QString, QString> splitLast(const QString &path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash <= 0 ? QStringLiteral("/") : path.left(slash);
    return {folder, path.mid(slash + 1)};
}

[[noreturn]] void raiseNotAFile(const QString &chosen, const QString &reason) {
    Raise(errPathFileAccess, ErrorText(errPathFileAccess) + QStringLiteral(": ") + QDir::toNativeSeparators(chosen) +
                                 QStringLiteral(" (") + reason + QLatin1Char(')'));
}

} // namespace

QString ChosenPath(const QString &path) {
    if (path.startsWith(QLatin1Char('/')))
        return path;
    return QDir::currentPath() + QLatin1Char('/') + path;
}

QString ResolvedTarget(const QString &path) {
    const QString chosen = ChosenPath(path);
    QString at = chosen;
    for (int hops = 0; hops <= MostLinks; ++hops) {
        // The folder as the system reaches it, its links and ".." followed.
        const auto [folder, name] = splitLast(at);
        char *real = ::realpath(encoded(folder).constData(), nullptr);
        if (!real)
            RaiseFileError(errno, chosen, folder);
        const QString reached = QFile::decodeName(real);
        std::free(real);
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
            raiseNotAFile(chosen, QString::fromLocal8Bit(std::strerror(EISDIR)));
        at = (reached == QLatin1String("/") ? QString() : reached) + QLatin1Char('/') + name;
        const QByteArray file = encoded(at);
        struct stat st;
        if (::lstat(file.constData(), &st) != 0) {
            if (errno == ENOENT)
                return at; // a new file in a folder that is there
            RaiseFileError(errno, chosen, reached);
        }
        if (S_ISREG(st.st_mode))
            return at;
        if (S_ISDIR(st.st_mode))
            raiseNotAFile(chosen, QString::fromLocal8Bit(std::strerror(EISDIR)));
        if (!S_ISLNK(st.st_mode))
            raiseNotAFile(chosen, QStringLiteral("not a regular file"));
        // The link's text is taken from the folder it lies in.
        QByteArray link(qsizetype(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
        const ssize_t n = ::readlink(file.constData(), link.data(), size_t(link.size()));
        if (n < 0)
            RaiseFileError(errno, chosen, reached);
        if (n >= link.size())
            RaiseFileError(ENAMETOOLONG, chosen, reached);
        link.truncate(n);
        const QString next = QFile::decodeName(link);
        if (next.isEmpty())
            RaiseFileError(ENOENT, chosen, reached);
        at = next.startsWith(QLatin1Char('/')) ? next : reached + QLatin1Char('/') + next;
    }
    RaiseFileError(ELOOP, chosen, QString());
}

WholeFile::WholeFile(const QString &folder, const QString &prefix, const QString &suffix, const QString &target)
    : folder_(QDir::cleanPath(QFileInfo(folder).absoluteFilePath())),
      target_(target.isEmpty() ? QString() : ChosenPath(target)), prefix_(prefix), suffix_(suffix) {
    if (!QFileInfo(folder_).isDir())
        RaiseFileError(ENOENT, named(), folder_);
    RemoveLeftovers(folder_, prefix, suffix);
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = encoded(folder_ + QLatin1Char('/') + prefix + QString(RandomLetters, QLatin1Char('X')) + suffix);
        const int fd = ::mkstemps(name.data(), int(encoded(suffix).size()));
        if (fd < 0)
            RaiseFileError(errno, named(), folder_);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, name)) {
            fd_ = fd;
            temp_ = QFile::decodeName(name);
            return;
        }
        // Another run took it for a leftover in the instant before the lock.
        ::close(fd);
    }
    RaiseFileError(EEXIST, folder_, folder_);
}

WholeFile::~WholeFile() { Discard(); }

void WholeFile::Discard() noexcept {
    if (!temp_.isEmpty())
        ::unlink(encoded(temp_).constData());
    temp_.clear();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void WholeFile::Fail(int err) {
    Discard();
    RaiseFileError(err, named(), folder_);
}

void WholeFile::Write(const char *data, qint64 size) {
    if (fd_ < 0)
        Raise(errInvalidCall);
    if (!writeAll(fd_, data, size))
        Fail(errno);
}

void WholeFile::Commit(const QString &target, bool replace) {
    if (fd_ < 0)
        Raise(errInvalidCall);
    // Messages name the file as chosen; the content goes to the file it names.
    const QString chosen = ChosenPath(target);
    target_ = chosen;
    const QString to = ResolvedTarget(chosen);
    const QString toFolder = QFileInfo(to).absolutePath();
    if (!replace && !ExistingFiles({chosen, to}).isEmpty())
        Raise(58, ErrorText(58) + QStringLiteral(": ") + QDir::toNativeSeparators(chosen));
    // The temporary file's size may still be unwritten: a full disk shows here.
    if (::fsync(fd_) != 0)
        Fail(errno);
    TakeIdentity(fd_, to);
    int err = moveWithin(encoded(temp_), encoded(to), replace);
    if (err == EXDEV) {
        // Another file system: a copy beside the target first, then the move.
        WholeFile there(toFolder, prefix_, suffix_, chosen);
        if (::lseek(fd_, 0, SEEK_SET) != 0)
            Fail(errno);
        char buffer[1 << 16];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                Fail(errno);
            if (n == 0)
                break;
            there.Write(buffer, n);
        }
        there.Commit(chosen, replace);
        Discard();
        return;
    }
    if (err == EEXIST)
        Raise(58, ErrorText(58) + QStringLiteral(": ") + QDir::toNativeSeparators(chosen));
    if (err != 0)
        RaiseFileError(err, chosen, toFolder);
    temp_.clear(); // in place: nothing to remove
    Discard();
    SyncFolder(to);
    if (toFolder != folder_)
        SyncFolder(folder_ + QStringLiteral("/."));
}

void RefuseFolderName(const QString &path) {
    if (path.endsWith(QLatin1Char('/')) || QFileInfo(path).isDir())
        raiseNotAFile(ChosenPath(path), QString::fromLocal8Bit(std::strerror(EISDIR)));
}

QString FileNameToWrite(const QString &chosen, const QString &suffix) {
    RefuseFolderName(chosen);
    const QString completed = chosen.endsWith(suffix, Qt::CaseInsensitive) ? chosen : chosen + suffix;
    ResolvedTarget(completed);
    return completed;
}

} // namespace platform
