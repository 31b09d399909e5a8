#include "platform/typeahead.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <vector>

namespace platform {


// Keys Qt has read before the box shows, held as events; other input for
// the windows dropped meanwhile (the box would drop it).
struct HoldKeys::Held : QObject {
    std::vector<std::pair<QPointer<QWindow>, std::unique_ptr<QEvent>>> keys;
    std::unique_ptr<ServerKeys> server;

    bool eventFilter(QObject *watched, QEvent *e) override {
        if (!e->spontaneous()) return false;
        switch (e->type()) {
        case QEvent::ShortcutOverride:
            // A key is a key: no shortcut of the window acts on it now.
            if (!watched->isWindowType()) return false;
            e->accept();
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (!watched->isWindowType()) return false;
            keys.emplace_back(static_cast<QWindow *>(watched), std::unique_ptr<QEvent>(e->clone()));
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::Close:
        case QEvent::TabletPress:
        case QEvent::TouchBegin:
            return true;
        default: return false;
        }
    }
};

HoldKeys::HoldKeys() : held_(std::make_unique<Held>()) {
    if (!QCoreApplication::instance()) return;
    // What has come so far, while no window is blocked yet. (Once the box
    // shows, Qt gives a key for a window it blocks to no one: the server's
    // keys are held before that.)
    QCoreApplication::instance()->installEventFilter(held_.get());
    QCoreApplication::processEvents();
    QCoreApplication::instance()->removeEventFilter(held_.get());
}

void HoldKeys::Box(QWidget *box) {
    if (QCoreApplication::instance()) held_->server = ServerKeys::Hold(box);
}

HoldKeys::~HoldKeys() {
    if (held_->keys.empty() && !held_->server) return;
    // Once the event loop runs again (the procedure that showed the box has
    // gone on): first the keys Qt had read, then those the server held.
    std::shared_ptr<Held> later(held_.release());
    QTimer::singleShot(0, QCoreApplication::instance(), [later] {
        for (auto &[window, key] : later->keys)
            if (window) QCoreApplication::sendEvent(window, key.get());
        if (later->server) later->server->SendBack();
    });
}

} // namespace platform
