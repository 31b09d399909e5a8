// The key preview of a window (a form's KeyPreview): a key the window system
// delivers while the window or any control in it has the focus, also a
// control made later (a grid's cell editor, a tree's label editor), reaches
// the window's key procedures before the control does. The keys are taken
// where the window system hands them to the program's top-level window,
// before Qt offers them to the focused control, so a control that keeps a
// key to itself (an open cell editor) cannot hold it back.
//
// A procedure that sets the code to 0 takes the key: the control does not
// see it. Otherwise the control gets the key as usual.
//
// The window does not get:
// - Delete while the focus is in a control that edits text (a text box, a
//   cell or label editor, a spin box, an editable combo box): the key edits
//   the text there, in every window;
// - a key that has no code (KeyCode gives 0) in KeyDown and KeyUp, and the
//   release of a key held down (auto-repeat) in KeyUp: a key held gives
//   KeyDown again and again and one KeyUp;
// - in KeyPress, what types no character: Tab and Shift+Tab (they move the
//   focus) and Delete. Enter gives 13, Backspace 8, Esc 27.
// Keys sent to a widget by the program itself (QCoreApplication::sendEvent)
// pass no window system and reach no preview.
//
// When windows with a preview lie one inside the other, the innermost one
// around the focus has the keys. All member functions are for the GUI
// thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QKeyEvent;
class QWidget;

namespace platform {

class KeyPreview : public QObject {
    Q_OBJECT
public:
    // The preview of a window; it goes with the window.
    explicit KeyPreview(QWidget *window);
    ~KeyPreview() override;

    // Form_KeyDown and Form_KeyUp: the key code (platform::KeyCode) and the
    // shift state (platform::ShiftState); Form_KeyPress: the character's
    // code. Each by reference: 0 takes the key.
    std::function<void(int &keyCode, int shift)> KeyDown, KeyUp;
    std::function<void(int &keyAscii)> KeyPress;

    QWidget *Window() const { return window_; }

    // The preview around a control: its window's, or that of the nearest
    // window around it that has one; nullptr for none.
    static KeyPreview *Of(const QWidget *control);

    // Whether a key pressed in a control stays with it because it edits the
    // control's text (Delete in a text box that is not read-only).
    static bool EditsText(const QWidget *control, int keyCode);

    // Gives a key event that goes to control to the window's procedures;
    // true when one of them took it.
    bool Preview(QWidget *control, QKeyEvent *event);

private:
    QPointer<QWidget> window_;
};

} // namespace platform
