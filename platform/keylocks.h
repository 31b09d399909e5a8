// The keyboard's lock states (Caps Lock, Num Lock) and the Insert mode, which
// Qt does not give. Caps Lock and Num Lock are read from the display server
// where it tells them (XKB on X11); elsewhere, and for Insert always, they
// follow the key presses the program sees, starting "off" until a press is
// seen. Changed() is emitted whenever a state may have changed.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace platform {

class KeyboardLocks : public QObject {
    Q_OBJECT
public:
    explicit KeyboardLocks(QObject *parent = nullptr); // watches the application's key events
    ~KeyboardLocks() override;

    bool CapsLock() const { return caps_; }
    bool NumLock() const { return num_; }
    bool Insert() const { return insert_; }
    // Whether Caps Lock and Num Lock come from the display server.
    bool FromDisplay() const { return fromDisplay_; }

    // Reads the display server again (nothing where it tells nothing).
    void Refresh();

signals:
    void Changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool caps_ = false, num_ = false, insert_ = false;
    bool fromDisplay_ = false;
    const QEvent *lastEvent_ = nullptr; // the key event last seen, and its widget
    QPointer<QWidget> lastWidget_;
};

} // namespace platform
