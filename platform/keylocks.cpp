#include "platform/keylocks.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>


namespace platform {

bool ReadDisplayLocks(bool &caps, bool &num);

namespace {

// The lock states as the display server holds them (keylocks_x11.cpp);
// false where it tells nothing.
bool readDisplay(bool &caps, bool &num) { return ReadDisplayLocks(caps, num); }

} // namespace

KeyboardLocks::KeyboardLocks(QObject *parent) : QObject(parent) {
    if (QCoreApplication *app = QCoreApplication::instance()) app->installEventFilter(this);
    Refresh();
}

KeyboardLocks::~KeyboardLocks() {
    if (QCoreApplication *app = QCoreApplication::instance()) app->removeEventFilter(this);
}

void KeyboardLocks::Refresh() {
    fromDisplay_ = readDisplay(caps_, num_);
    emit Changed();
}

bool KeyboardLocks::eventFilter(QObject *watched, QEvent *event) {
    // A key event passes the filter once for its window and once for every
    // widget it is offered to on its way up to the window: only the first
    // widget counts.
    bool windowEvent = false;
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && watched && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        windowEvent = !(event == lastEvent_ && lastWidget_ && w->isAncestorOf(lastWidget_));
        lastEvent_ = event;
        lastWidget_ = w;
    }
    if (event->type() == QEvent::KeyPress && windowEvent) {
        const auto *k = static_cast<const QKeyEvent *>(event);
        if (!k->isAutoRepeat()) {
            if (k->key() == Qt::Key_Insert) {
                insert_ = !insert_;
                emit Changed();
            } else if (k->key() == Qt::Key_CapsLock || k->key() == Qt::Key_NumLock) {
                if (!fromDisplay_) {
                    if (k->key() == Qt::Key_CapsLock) caps_ = !caps_;
                    else num_ = !num_;
                    emit Changed();
                }
            }
        }
    } else if ((event->type() == QEvent::KeyRelease && windowEvent) || event->type() == QEvent::ApplicationActivate) {
        // The display server has the new state once the key is up, or after
        // the user worked in another program.
        if (fromDisplay_ || event->type() == QEvent::ApplicationActivate) {
            bool c = caps_, n = num_;
            if (readDisplay(c, n) && (c != caps_ || n != num_)) {
                caps_ = c;
                num_ = n;
                fromDisplay_ = true;
                emit Changed();
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace platform
