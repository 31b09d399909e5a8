// The splash window: the product picture and notice while the main window
// comes up. Its timer shows the main window on the 3rd to the 10th tick once
// the start-up has finished, and ends the program on the 181st tick if the
// splash is still there.
#pragma once

#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace kolvex {

class Form4 : public QWidget {
    Q_OBJECT
public:
    explicit Form4(QWidget *parent = nullptr);

    QLabel *Image2, *Label1, *Label2, *Label3, *Label4;
    QTimer *Timer1;

    void Form_Load();
    void Timer1_Timer();
    void Form_Deactivate();
    // Unloads the window: the timer stops, the window goes; the object is
    // deleted once control is back in the event loop, so a tick that caused
    // the unload finishes safely.
    void Form_Unload();

    short Ticks() const { return ticks_; }
    bool Shown() const { return shown_; }
    bool Unloaded() const { return unloaded_; }

    // Shows a new splash window modeless (the start-up's hand-over).
    static Form4 *ShowWindow();

protected:
    bool event(QEvent *e) override;

private:
    short ticks_ = 0;
    bool shown_ = false;
    bool unloaded_ = false;
};

} // namespace kolvex
