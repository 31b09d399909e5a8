#include "platform/keypreview.h"

#include "platform/keys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <QWindow>

namespace platform {

namespace {

// The windows that have a preview.
QHash<const QWidget *, KeyPreview *> &previews() {
    static QHash<const QWidget *, KeyPreview *> windows;
    return windows;
}

// Takes the key events where the window system hands them to a top-level
// window, once each, before Qt looks for the control they go to (the one the
// window's focus is on, as Qt's own delivery finds it).
class Dispatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        const QEvent::Type type = event->type();
        if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !watched->isWindowType()) return false;
        // A grab or an open popup takes the keys before any window.
        if (QWidget::keyboardGrabber() || QApplication::activePopupWidget()) return false;
        auto *control = qobject_cast<QWidget *>(static_cast<QWindow *>(watched)->focusObject());
        KeyPreview *preview = KeyPreview::Of(control);
        return preview && preview->Preview(control, static_cast<QKeyEvent *>(event));
    }
};

void installDispatcher() {
    static QPointer<Dispatcher> dispatcher;
    if (dispatcher || !QCoreApplication::instance()) return;
    dispatcher = new Dispatcher(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(dispatcher);
}

// What types a character in KeyPress: a key with a text, except those that
// move the focus (Tab, Shift+Tab) and Delete, which types none.
bool typesCharacter(const QKeyEvent *k) {
    return !k->text().isEmpty() && k->key() != Qt::Key_Tab && k->key() != Qt::Key_Backtab && k->key() != Qt::Key_Delete;
}

} // namespace

KeyPreview::KeyPreview(QWidget *window) : QObject(window), window_(window) {
    installDispatcher();
    previews().insert(window, this);
}

KeyPreview::~KeyPreview() {
    for (auto it = previews().begin(); it != previews().end();) {
        if (it.value() == this) it = previews().erase(it);
        else ++it;
    }
}

KeyPreview *KeyPreview::Of(const QWidget *control) {
    for (const QWidget *w = control; w; w = w->parentWidget()) {
        if (KeyPreview *p = previews().value(w)) return p;
        if (w->isWindow()) break;
    }
    return nullptr;
}

bool KeyPreview::EditsText(const QWidget *control, int keyCode) {
    if (keyCode != vbKeyDelete) return false;
    for (const QWidget *w = control; w; w = w->parentWidget()) {
        if (const auto *e = qobject_cast<const QLineEdit *>(w)) return !e->isReadOnly();
        if (const auto *s = qobject_cast<const QAbstractSpinBox *>(w)) return !s->isReadOnly();
        if (const auto *c = qobject_cast<const QComboBox *>(w)) return c->isEditable();
        if (const auto *t = qobject_cast<const QTextEdit *>(w)) return !t->isReadOnly();
        if (const auto *t = qobject_cast<const QPlainTextEdit *>(w)) return !t->isReadOnly();
        if (w->isWindow()) break;
    }
    return false;
}

bool KeyPreview::Preview(QWidget *control, QKeyEvent *event) {
    const int code = KeyCode(event->key(), event->modifiers());
    const int shift = ShiftState(event->modifiers());
    const bool seen = code != 0 && !EditsText(control, code);
    // The procedures are copied before they run: one may end the window,
    // and this preview with it; the key then goes no further.
    QPointer<KeyPreview> self(this);
    if (event->type() == QEvent::KeyPress) {
        if (seen && KeyDown) {
            const auto down = KeyDown;
            int keyCode = code;
            down(keyCode, shift);
            if (keyCode == 0 || !self) return true;
        }
        if (!KeyPress || !typesCharacter(event)) return false;
        const auto press = KeyPress;
        bool taken = true;
        for (const QChar c : event->text()) {
            int keyAscii = c.unicode();
            press(keyAscii);
            taken = taken && keyAscii == 0;
            if (!self) return true;
        }
        return taken;
    }
    if (!seen || event->isAutoRepeat() || !KeyUp) return false;
    const auto up = KeyUp;
    int keyCode = code;
    up(keyCode, shift);
    return keyCode == 0 || !self;
}

} // namespace platform
