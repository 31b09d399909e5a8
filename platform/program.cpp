// The start of every program: the display check, private files and the
// window fonts.
#include "platform/program.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFont>
#include <QSocketNotifier>
#include <QStringList>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The platform list the program would start with: "-platform name" (or
// "--platform"), else QT_QPA_PLATFORM, else empty (the desktop's own).
QString requestedPlatform(int argc, char **argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "-platform" || arg == "--platform") return QString::fromLocal8Bit(argv[i + 1]);
    }
    return QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM"));
}

// Whether an X server takes a connection at the display named. The X
// client library is the one Qt's own X platform loads; when it is missing
// here the check is left to Qt.
bool xDisplayReachable(const QByteArray &display) {
    void *lib = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return true;
    using Connect = void *(*)(const char *, int *);
    using HasError = int (*)(void *);
    using Disconnect = void (*)(void *);
    const auto connect = reinterpret_cast<Connect>(dlsym(lib, "xcb_connect"));
    const auto hasError = reinterpret_cast<HasError>(dlsym(lib, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<Disconnect>(dlsym(lib, "xcb_disconnect"));
    bool reachable = true;
    if (connect && hasError && disconnect) {
        void *c = connect(display.constData(), nullptr);
        reachable = c && hasError(c) == 0;
        if (c) disconnect(c);
    }
    dlclose(lib);
    return reachable;
}

QString xProblem() {
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty()) return QStringLiteral("no display (DISPLAY is not set)");
    if (!xDisplayReachable(display))
        return QStringLiteral("the X display \"%1\" cannot be reached").arg(QString::fromLocal8Bit(display));
    return QString();
}

QString waylandProblem() {
    const QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (name.isEmpty()) return QStringLiteral("no Wayland display (WAYLAND_DISPLAY is not set)");
    const QString socket = name.startsWith('/')
                               ? QString::fromLocal8Bit(name)
                               : QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR")) + u'/' + QString::fromLocal8Bit(name);
    if (!QFileInfo::exists(socket))
        return QStringLiteral("the Wayland display \"%1\" cannot be reached").arg(QString::fromLocal8Bit(name));
    return QString();
}

// The problem of one platform of the list ("name:options").
QString platformProblem(const QString &entry) {
    const QString name = entry.section(u':', 0, 0).trimmed();
    if (name == QLatin1String("xcb")) return xProblem();
    if (name.startsWith(QLatin1String("wayland"))) return waylandProblem();
    return QString(); // no display needed, or a platform Qt judges itself
}

} // namespace

namespace {

// The signal handler's end of a socket pair; the event loop reads the other.
int signalWriteEnd = -1;

void onSignal(int signal) {
    const int saved = errno;
    const char number = char(signal);
    if (signalWriteEnd >= 0) (void)!::write(signalWriteEnd, &number, 1);
    errno = saved;
}

} // namespace

void OnTerminationSignal(std::function<void(int)> handler) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) return;
    signalWriteEnd = ends[1];
    auto *notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [fd = ends[0], handler = std::move(handler)] {
        static bool running = false;
        char numbers[16];
        const ssize_t n = ::read(fd, numbers, sizeof numbers);
        if (n <= 0 || running) return;
        running = true;
        handler(int(numbers[0]));
        running = false;
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

QString SignalName(int signal) {
    switch (signal) {
    case SIGTERM: return QStringLiteral("SIGTERM");
    case SIGINT: return QStringLiteral("SIGINT");
    case SIGHUP: return QStringLiteral("SIGHUP");
    default: return QString::number(signal);
    }
}

QString DisplayProblem(int argc, char **argv) {
    const QString requested = requestedPlatform(argc, argv);
    // Without a choice the desktop's platform is X11, which a Wayland
    // session also offers.
    const QStringList list = requested.trimmed().isEmpty() ? QStringList{QStringLiteral("xcb")}
                                                           : requested.split(u';', Qt::SkipEmptyParts);
    QString first;
    for (const QString &entry : list) {
        const QString problem = platformProblem(entry);
        if (problem.isEmpty()) return QString(); // Qt takes the first that works
        if (first.isEmpty()) first = problem;
    }
    return first;
}

QString DisplayProblemLine(const QString &program, const QString &problem) {
    return QStringLiteral("%1: cannot show its windows: %2; set QT_QPA_PLATFORM=offscreen to run it without a window.")
        .arg(program, problem);
}

void MapWindowFonts() {
    static const struct {
        const char *family, *installed;
    } map[] = {
        {"Tahoma", "Liberation Sans"},
        {"MS Sans Serif", "Liberation Sans"},
        {"Arial", "Liberation Sans"},
        {"Courier New", "Liberation Mono"},
    };
    for (const auto &m : map) QFont::insertSubstitution(QString::fromLatin1(m.family), QString::fromLatin1(m.installed));
}

void BeginProgram(int argc, char **argv) {
    const QString problem = DisplayProblem(argc, argv);
    if (!problem.isEmpty()) {
        const QString program = argc > 0 ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName() : QString();
        std::fprintf(stderr, "%s\n", DisplayProblemLine(program, problem).toLocal8Bit().constData());
        std::fflush(stderr);
        std::exit(ExitFatal);
    }
    // Databases, their journals, queues, logs and settings: the owner's only.
    ::umask(077);
    MapWindowFonts();
}

} // namespace platform
