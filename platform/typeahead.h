// Keys typed while a box is up. The window system hands a key to the
// window that has the focus when the key is pressed, and Qt drops a key
// that comes for a window a modal box blocks: keys typed ahead of a box
// (read before it showed, or pressed before it took the focus) would be
// lost without a word. While a box of this program is up such keys are
// held; when it closes they are handed, in their order, to the window they
// were typed into, as soon as the event loop runs again: the control with
// the focus there gets them, through its window's key preview. The keys
// the box itself gets are its own (Enter, Esc, its buttons'). Other input
// aimed at the blocked windows (a click) is dropped, as the box drops it.
//
// Keys Qt has read go back as key events to their window; keys pressed
// before the box took the focus are held where the display server hands
// them over (on X11: the connection's events) and sent back to the window
// by the server, so they come as they came. All member functions are for
// the GUI thread only.
#pragma once

#include <memory>

class QWidget;

namespace platform {

class HoldKeys {
public:
    // Before the box is made: reads what input has come (the keys held,
    // other input for the windows dropped), then holds until it goes.
    HoldKeys();
    // The box, made and about to show: its own keys are its own.
    void Box(QWidget *box);
    ~HoldKeys(); // hands the held keys back
    HoldKeys(const HoldKeys &) = delete;
    HoldKeys &operator=(const HoldKeys &) = delete;

    struct Held;

private:
    std::unique_ptr<Held> held_;
};

// Where the display server hands keys over (X11): a filter that holds, while
// `box` is up, the keys that come for this program's other windows, and
// sends them back to their windows. Nothing elsewhere.
class ServerKeys {
public:
    virtual ~ServerKeys() = default;
    virtual void SendBack() = 0;
    static std::unique_ptr<ServerKeys> Hold(QWidget *box);
};

} // namespace platform
