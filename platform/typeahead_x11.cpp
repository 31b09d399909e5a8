// Keys held where an X server hands them over. Kept apart from
// typeahead.cpp: the X headers stay out of the rest.
#include "platform/typeahead.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <array>
#include <cstring>
#include <vector>

#if defined(SUITE_HAVE_XCB) && QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace platform {

#if defined(SUITE_HAVE_XCB) && QT_CONFIG(xcb)

namespace {

// The window of this program that an X window is, if Qt has made it.
QWindow *ours(xcb_window_t id) {
    const QWindowList windows = QGuiApplication::allWindows();
    for (QWindow *w : windows)
        if (w->handle() && w->winId() == id) return w;
    return nullptr;
}

class XKeys : public ServerKeys, public QAbstractNativeEventFilter {
public:
    XKeys(QWidget *box, xcb_connection_t *connection) : box_(box), connection_(connection) {
        QAbstractEventDispatcher::instance()->installNativeEventFilter(this);
    }
    ~XKeys() override {
        if (QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance()) d->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override {
        if (!holding_ || type != "xcb_generic_event_t") return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        const uint8_t kind = event->response_type & 0x7f;
        if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return false;
        const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
        // Held: a key for one of our windows that a box blocks (the box
        // shown last takes the keys; a window not ours is not ours to hold).
        const QWindow *modal = QGuiApplication::modalWindow();
        const QWindow *target = ours(key->event);
        if (!box_ || !box_->isVisible() || !modal || !target || target == modal) return false;
        std::array<char, sizeof(xcb_key_press_event_t)> copy;
        std::memcpy(copy.data(), key, copy.size());
        held_.push_back(copy);
        return true;
    }

    // Each held key sent to its window, from the server, as it came.
    void SendBack() override {
        holding_ = false;
        if (QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance()) d->removeNativeEventFilter(this);
        for (const auto &copy : held_) {
            xcb_key_press_event_t key;
            std::memcpy(&key, copy.data(), sizeof key);
            if (!ours(key.event)) continue; // its window went meanwhile
            xcb_send_event(connection_, 0, key.event, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&key));
        }
        held_.clear();
        xcb_flush(connection_);
    }

private:
    QPointer<QWidget> box_;
    xcb_connection_t *connection_;
    bool holding_ = true;
    std::vector<std::array<char, sizeof(xcb_key_press_event_t)>> held_;
};

} // namespace

std::unique_ptr<ServerKeys> ServerKeys::Hold(QWidget *box) {
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    auto *x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection || !QAbstractEventDispatcher::instance()) return nullptr;
    return std::make_unique<XKeys>(box, connection);
}

#else

std::unique_ptr<ServerKeys> ServerKeys::Hold(QWidget *) { return nullptr; }

#endif

} // namespace platform
