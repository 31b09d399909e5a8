#include "capture/instance.h"

#include "platform/forms.h"
#include "platform/paths.h"

#include <QFile>
#include <QGuiApplication>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace sentrel {

namespace {

// Whether a box would reach a person: not on the platforms without a
// screen (offscreen, minimal), where nobody could answer it, unless a
// responder answers in their place.
bool boxCanBeAnswered() {
    if (platform::CurrentResponder()) return true;
    const QString name = QGuiApplication::platformName();
    return !name.isEmpty() && name != QLatin1String("offscreen") && !name.startsWith(QLatin1String("minimal"));
}

} // namespace

bool TakeFolderLock(const QString &folder) {
    const QByteArray path = QFile::encodeName(platform::JoinPath(folder, LockFileName));
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return error != EWOULDBLOCK;
    }
    // Kept open, and so locked, until the process ends, however it ends.
    return true;
}

QString AlreadyRunningText(const QString &folder) {
    return QStringLiteral("Sentrel is already running in %1.").arg(folder);
}

void OnlyServiceInFolder() {
    const QString folder = platform::AppPath();
    if (TakeFolderLock(folder)) return;
    const QString text = AlreadyRunningText(folder);
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    if (boxCanBeAnswered()) platform::MsgBox(text, platform::vbOKOnly);
    platform::EndProgram(platform::ExitFatal);
}

} // namespace sentrel
