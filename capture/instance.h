// One capture service per program folder. Two services in one folder would
// share the queue file, its numbering and the call database, and write
// recording periods over each other's; the second one is refused before it
// touches any of them.
#pragma once

#include <QString>

namespace sentrel {

// The file whose lock the running service holds, in the program folder.
inline const QString LockFileName = QStringLiteral("sentrel.lock");

// Takes the lock of `folder` for the rest of the process's life: an
// exclusive lock the kernel keeps on the open lock file (created when
// missing), so a killed service leaves none behind. False, and nothing kept,
// while another process holds it. A lock file that cannot be opened, or a
// file system without locks, is no refusal: the service starts as it would
// without this check.
bool TakeFolderLock(const QString &folder);

// The text that refuses a second service in `folder`.
QString AlreadyRunningText(const QString &folder);

// Called first at start, before anything in the program folder is read or
// written: when another service holds the folder, says so in one line on
// stderr and, where a box can be answered (a display, or a responder a test
// installed), in a box with the program's title, and ends the program with
// ExitFatal.
void OnlyServiceInFolder();

} // namespace sentrel
