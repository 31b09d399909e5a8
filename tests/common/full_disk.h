// A disk of a test's own that it fills and frees: a small tmpfs mounted
// over a folder (which needs root; a test skips without it).
#pragma once

#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace full_disk {

class Disk {
public:
    // Mounts the disk over folder (empty as yet); false, with the reason in
    // why, when it cannot.
    bool mount(const QString &folder, std::string *why) {
        folder_ = folder;
        mounted_ = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=80m,mode=0700") == 0;
        if (!mounted_) *why = std::string("a disk of its own is a tmpfs mount, which needs root: ") + std::strerror(errno);
        return mounted_;
    }
    ~Disk() {
        if (mounted_) ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
    }
    // Takes the disk's free space but `room` bytes (again: what was freed
    // since is taken too).
    bool fill(qint64 room) {
        struct statvfs v {};
        if (::statvfs(QFile::encodeName(folder_).constData(), &v) != 0) return false;
        const qint64 free = qint64(v.f_bavail) * qint64(v.f_frsize);
        if (free <= room) return true;
        const int fd = ::open(QFile::encodeName(filler()).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        struct stat sb {};
        const bool ok = ::fstat(fd, &sb) == 0 && ::posix_fallocate(fd, sb.st_size, free - room) == 0;
        ::close(fd);
        return ok;
    }
    // Space returns.
    void free() { QFile::remove(filler()); }

private:
    QString filler() const { return folder_ + "/filler"; }
    QString folder_;
    bool mounted_ = false;
};

// A call database's log written back and emptied: a write to the database
// then needs room on its disk.
inline bool EmptyTheDatabaseLog(const QString &path) {
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) return false;
    sqlite3_busy_timeout(db, 5000);
    const bool ok = sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

} // namespace full_disk
