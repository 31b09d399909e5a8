// Folders that refuse files, for the drills of files written whole: a
// file-size limit (a full disk for this process, SIGXFSZ ignored), a small
// file system that is full, and a folder the program may not write in; and
// the listing of a folder with its hidden files.
#pragma once

#include "platform/errors.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <csignal>
#include <cstring>
#include <optional>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace file_faults {

// The run-time error a step ends in, if any.
template <class F> std::optional<platform::RuntimeError> errorOf(F &&f) {
    try {
        f();
    } catch (const platform::RuntimeError &e) {
        return e;
    }
    return std::nullopt;
}

// Every entry of folder, hidden ones included.
inline QStringList entries(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

inline QByteArray contentOf(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The process's file-size limit while it lives.
struct FileLimit {
    rlimit old{};
    explicit FileLimit(qint64 bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old);
        const rlimit r{rlim_t(bytes), old.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileLimit() { ::setrlimit(RLIMIT_FSIZE, &old); }
    FileLimit(const FileLimit &) = delete;
    FileLimit &operator=(const FileLimit &) = delete;
};

// A folder that refuses new files: a small file system filled up (kind
// Full), or one that is read-only (kind ReadOnly); made in folder with the
// given files in it first. Needs mounting (root); otherwise a read-only
// folder is made by its permissions and a full one is not available.
class RefusingFolder {
public:
    enum Kind { Full, ReadOnly };
    RefusingFolder(const QString &folder, Kind kind, const QList<std::pair<QString, QByteArray>> &files) : path_(folder) {
        QDir().mkpath(path_);
        const QByteArray p = QFile::encodeName(path_);
        mounted_ = ::mount("tmpfs", p.constData(), "tmpfs", 0, "size=256k") == 0;
        if (!mounted_ && (kind == Full || ::geteuid() == 0))
            return;
        for (const auto &[name, bytes] : files)
            writeFile(path_ + "/" + name, bytes);
        if (kind == Full) {
            // Filled to the last block.
            QFile filler(path_ + "/filler");
            if (filler.open(QIODevice::WriteOnly)) {
                const QByteArray block(4096, 'x');
                while (filler.write(block) == block.size() && filler.flush()) {}
            }
        } else if (mounted_) {
            ::mount("tmpfs", p.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=256k");
        } else {
            ::chmod(p.constData(), 0555);
        }
        ready_ = true;
    }
    ~RefusingFolder() {
        const QByteArray p = QFile::encodeName(path_);
        if (mounted_)
            ::umount2(p.constData(), MNT_DETACH);
        else
            ::chmod(p.constData(), 0755);
    }
    RefusingFolder(const RefusingFolder &) = delete;
    RefusingFolder &operator=(const RefusingFolder &) = delete;
    bool ready() const { return ready_; }
    QString path() const { return path_; }
    // The entries less the filler.
    QStringList entries() const {
        QStringList e = file_faults::entries(path_);
        e.removeAll(QStringLiteral("filler"));
        return e;
    }

private:
    QString path_;
    bool mounted_ = false;
    bool ready_ = false;
};

// A folder made read-only as it stands, with what it holds: by its
// permissions (and those of its files) where they bind this user, else,
// where the test may mount (root), by binding it read-only onto itself.
// ready() is false where neither is possible.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString &folder) : path_(QFile::encodeName(folder)) {
        for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
            files_ << QFile::encodeName(folder + "/" + name);
            ::chmod(files_.back().constData(), 0444);
        }
        ::chmod(path_.constData(), 0555);
        if (!writable()) {
            ready_ = true;
            return;
        }
        mounted_ = ::mount(path_.constData(), path_.constData(), nullptr, MS_BIND, nullptr) == 0;
        if (mounted_)
            ::mount(nullptr, path_.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
        ready_ = mounted_ && !writable();
    }
    ~ReadOnlyFolder() {
        if (mounted_) ::umount2(path_.constData(), MNT_DETACH);
        ::chmod(path_.constData(), 0700);
        for (const QByteArray &f : files_) ::chmod(f.constData(), 0600);
    }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;
    bool ready() const { return ready_; }
    bool mounted() const { return mounted_; }

private:
    bool writable() const {
        if (::access(path_.constData(), W_OK) == 0) return true;
        for (const QByteArray &f : files_)
            if (::access(f.constData(), W_OK) == 0) return true;
        return false;
    }
    QByteArray path_;
    QList<QByteArray> files_;
    bool mounted_ = false;
    bool ready_ = false;
};

// The ways a folder refuses a file, each with the error that names it: the
// table the tests of whole files go through.
enum Fault { SizeLimit, FullDisk, ReadOnly };
struct FaultCase {
    const char *what;
    Fault fault;
    long number;
};
inline const FaultCase kFaultCases[] = {
    {"a file-size limit", SizeLimit, platform::errDiskFull},
    {"a full file system", FullDisk, platform::errDiskFull},
    {"a read-only folder", ReadOnly, platform::errPermissionDenied},
};

// What `readlink -f` names for path: the file the system reaches.
inline QString readlinkF(const QString &path) {
    QProcess p;
    p.start(QStringLiteral("readlink"), {QStringLiteral("-f"), QStringLiteral("--"), path});
    p.waitForFinished(-1);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// Every regular file under folder (links not followed) with its content, and
// every link with its text: what a write may change.
inline QMap<QString, QByteArray> treeOf(const QString &folder) {
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        if (info.isSymLink()) out.insert(path, "-> " + QFile::encodeName(info.symLinkTarget()));
        else if (info.isFile()) out.insert(path, contentOf(path));
    }
    return out;
}

inline bool link(const QString &target, const QString &name) {
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(name).constData()) == 0;
}

// The two ways a link reaches a file through a folder link and "..":
// home/reports links to srv/share/reports, where current.<suffix> links to
// ../archive/2026.<suffix>; and l.<suffix> links to sub/../report.<suffix>
// with sub a link to deep/inner. A file beside each wrong answer (the
// text folded as text) holds "unrelated". Each case's chosen name and the
// file that holds "old".
struct LinkCase {
    const char *what;
    QString chosen;
};
inline QList<LinkCase> makeLinkTree(const QString &root, const QString &suffix) {
    QDir().mkpath(root + "/srv/share/reports");
    QDir().mkpath(root + "/srv/share/archive");
    QDir().mkpath(root + "/home/archive");
    QDir().mkpath(root + "/deep/inner");
    writeFile(root + "/srv/share/archive/2026" + suffix, "old");
    writeFile(root + "/home/archive/2026" + suffix, "unrelated");
    link("../srv/share/reports", root + "/home/reports");
    link("../archive/2026" + suffix, root + "/srv/share/reports/current" + suffix);
    writeFile(root + "/deep/report" + suffix, "old");
    writeFile(root + "/report" + suffix, "unrelated");
    link(root + "/deep/inner", root + "/sub");
    link("sub/../report" + suffix, root + "/l" + suffix);
    // A chosen name with ".." after a folder link, and a link to a file not
    // yet there in a folder reached through one.
    link("../../home/reports/../archive/new" + suffix, root + "/deep/inner/fresh" + suffix);
    return {{"a link holding .. under a folder link", root + "/home/reports/current" + suffix},
            {"a link through a folder link and ..", root + "/l" + suffix},
            {"a chosen name with .. after a folder link", root + "/sub/../report" + suffix},
            {"a link to a new file", root + "/sub/fresh" + suffix}};
}

// Names that reach no file that may be replaced, each made in folder as
// name: a loop of links, a FIFO, a socket, a device (root only), a folder,
// and a link into a folder that is not there; with the error each is
// refused with. make answers false where the thing cannot be made here.
struct NotAFileCase {
    const char *what;
    long number;
    bool (*make)(const QString &folder, const QString &name);
};
inline const NotAFileCase kNotAFileCases[] = {
    {"a loop of links", platform::errPathFileAccess,
     [](const QString &folder, const QString &name) {
         return link("b-" + name, folder + "/" + name) && link(name, folder + "/b-" + name);
     }},
    {"a FIFO", platform::errPathFileAccess,
     [](const QString &folder, const QString &name) {
         return ::mkfifo(QFile::encodeName(folder + "/" + name).constData(), 0644) == 0;
     }},
    {"a socket", platform::errPathFileAccess,
     [](const QString &folder, const QString &name) {
         sockaddr_un a{};
         a.sun_family = AF_UNIX;
         const QByteArray path = QFile::encodeName(folder + "/" + name);
         if (size_t(path.size()) >= sizeof a.sun_path) return false;
         std::memcpy(a.sun_path, path.constData(), size_t(path.size()));
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         const bool made = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
         if (fd >= 0) ::close(fd);
         return made;
     }},
    {"a device", platform::errPathFileAccess,
     [](const QString &folder, const QString &name) {
         // A character device with the numbers of /dev/null.
         return ::geteuid() == 0 &&
                ::mknod(QFile::encodeName(folder + "/" + name).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
     }},
    {"a folder", platform::errPathFileAccess,
     [](const QString &folder, const QString &name) { return QDir().mkpath(folder + "/" + name); }},
    {"a link into a folder that is not there", platform::errPathNotFound,
     [](const QString &folder, const QString &name) { return link("gone/" + name, folder + "/" + name); }},
};

// What a name is: its file type and a link's text.
inline QString kindOf(const QString &path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return QStringLiteral("missing");
    return QString::number(st.st_mode & S_IFMT, 8) + QLatin1Char(' ') + QFileInfo(path).symLinkTarget();
}

} // namespace file_faults
