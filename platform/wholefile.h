// Files written whole or not at all.
//
// A file the user gets is made under a temporary name of the program's own
// in the target's folder, then synced, renamed over the target and the
// folder synced: at every moment the target is either its old content or the
// new one, whole. The temporary name is hidden and recognisable
// (".kolvex-print-XXXXXX.pdf", ".workbook-XXXXXX.xlsx"); while its file is
// being written the process holds a lock on it, so that a run which finds
// such a file unlocked knows that a killed run left it, and removes it.
//
//     platform::WholeFile f(folder, ".kolvex-print-", ".pdf"); // leftovers go, the temporary is made
//     f.Write(bytes.constData(), bytes.size());                // 61, 70, 75 by their cause
//     f.Commit(target, true);                                  // synced, in place
//
// A WholeFile that goes uncommitted removes its temporary file.
// A replaced file keeps what it was: its permission bits (and its owner and
// group where the process may set them); a new file gets 0666 less the
// umask. A target that is a symbolic link stays a link: the file it names
// (ResolvedTarget) gets the new content, so the temporary file belongs in
// that file's folder. Messages name the file the user chose, never the
// temporary name.
// All members are to be called from one thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

// The run-time error number of a failed file operation by its errno: 61 for
// a full disk or a file-size limit, 70 for a refused permission or a
// read-only file system, 76 for a missing folder, 75 otherwise.
long FileErrorNumber(int err, const QString &folder);
// Raises that error, its text naming the path and the system's reason.
[[noreturn]] void RaiseFileError(int err, const QString &path, const QString &folder);

// Removes from folder the files named prefix + six letters or digits +
// suffix that no live process holds: files a killed run left.
void RemoveLeftovers(const QString &folder, const QString &prefix, const QString &suffix);

// Gives a finished file (open as fd) what the file it is to replace was:
// its owner and group where the process may set them, and its permission
// bits (without set-id bits when the owner or group could not be kept).
// Where there is no such file it gets what a newly created file of the
// program gets (0666 less the umask), not a temporary file's 0600.
void TakeIdentity(int fd, const QString &replaced);

// Syncs the folder that holds file, so that a rename in it is durable.
void SyncFolder(const QString &file);

// The files of a set that exist now, in order.
QStringList ExistingFiles(const QStringList &files);

// A path as the user chose it, made absolute (the current folder before a
// relative one) with nothing folded: "x/.." stays, for x may be a link.
QString ChosenPath(const QString &path);

// The file a path names as the system reaches it: its folder part resolved
// with realpath, then each symbolic link read and taken from the folder the
// system reached (never ".." folded as text), so the answer is what
// `readlink -f` names (also for a link to a file not yet there). That file's
// content is what a replacement changes. Refused with the chosen path in the
// message: a loop or more than 40 links (75), a name that is there and is no
// regular file, a FIFO, a device, a socket or a folder (75), a folder that
// is not there (76, also for a link into one), and a folder that may not be
// searched (70).
QString ResolvedTarget(const QString &path);

// Refuses a name under which no file can be written because it names a
// folder: one that ends in a separator, or names a folder that is there
// (75, the chosen path in the message, as ResolvedTarget says it).
void RefuseFolderName(const QString &path);

// The name a file the user chose (a printout's PDF file, a workbook) is
// written under, checked before anything is asked or written: the chosen
// name with suffix (".pdf", ".xlsx") added when it does not end with it, in
// any case. Refused where the chosen name is a folder's (RefuseFolderName),
// and where the completed one reaches no file that may be written
// (ResolvedTarget: a folder, a loop, a FIFO, a folder that is not there).
QString FileNameToWrite(const QString &chosen, const QString &suffix);

class WholeFile {
public:
    // Removes leftovers of the same pattern in folder and makes the
    // temporary file there; raises by the cause when it cannot. target,
    // when known, is the file the user chose: the one messages name.
    WholeFile(const QString &folder, const QString &prefix, const QString &suffix, const QString &target = QString());
    ~WholeFile(); // removes an uncommitted temporary file; never throws
    WholeFile(const WholeFile &) = delete;
    WholeFile &operator=(const WholeFile &) = delete;

    QString folder() const { return folder_; }
    QString tempPath() const { return temp_; }
    // The open temporary file (for a writer that writes through it).
    int fd() const { return fd_; }

    // Appends bytes; raises by the cause (the temporary file is removed).
    void Write(const char *data, qint64 size);
    // Raises the error of a write that failed elsewhere with err, removing
    // the temporary file.
    [[noreturn]] void Fail(int err);
    // Syncs the file and puts it in place of target (the file a link there
    // names): replacing an existing target only when replace is true (58 otherwise, and the temporary file
    // stays for another try). A target on another file system gets a
    // temporary file of its own in its folder first. The folders are synced
    // after. Any other failure raises by its cause and leaves the target as
    // it was; the temporary file stays for another try unless the failure
    // was in its own writing (a full disk), which removes it.
    void Commit(const QString &target, bool replace);
    bool committed() const { return temp_.isEmpty(); }
    // Removes the temporary file.
    void Discard() noexcept;

private:
    // The name a failure gives: the chosen file, else the folder.
    QString named() const { return target_.isEmpty() ? folder_ : target_; }

    QString folder_;
    QString target_; // the file the user chose, as chosen
    QString prefix_, suffix_;
    QString temp_;
    int fd_ = -1;
};

} // namespace platform
