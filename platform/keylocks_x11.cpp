// The keyboard's lock indicators from XKB, where the display server is X11.
// Kept apart from keylocks.cpp: Xlib's macros (KeyPress, None, Bool ...)
// clash with Qt's names.
#include <QGuiApplication>

#if defined(SUITE_HAVE_X11) && QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <X11/XKBlib.h>
#endif

namespace platform {

bool ReadDisplayLocks(bool &caps, bool &num) {
#if defined(SUITE_HAVE_X11) && QT_CONFIG(xcb)
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    auto *x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
    if (!display) return false;
    auto indicator = [display](const char *name, bool &on) {
        const Atom atom = XInternAtom(display, name, True);
        if (atom == 0) return false;
        int lit = 0;
        if (!XkbGetNamedIndicator(display, atom, nullptr, &lit, nullptr, nullptr)) return false;
        on = lit != 0;
        return true;
    };
    bool c = false, n = false;
    if (!indicator("Caps Lock", c) || !indicator("Num Lock", n)) return false;
    caps = c;
    num = n;
    return true;
#else
    Q_UNUSED(caps);
    Q_UNUSED(num);
    return false;
#endif
}

} // namespace platform
