// The find window: moves the current row of the active call list to the
// next call (or, with Ctrl held, the first call) that matches the typed
// date, extension, outgoing line, dialled number and duration; filled-in
// boxes are combined, empty ones ignored. One modeless instance for the
// program; each activation takes the main window's active child as its
// target.
//
// A call list is searched in its full result (Data2), which carries the
// call's extension number Izvor besides the sixteen columns, in the list's
// own order from the grid's current row, and its grid then moves to the
// found call. Another child with a full result Data2 (the interactive view)
// is searched there. The typed date is read in the regional short date
// form's order only; the duration is the number the text starts with. An
// error of the search is reported, and the current row stays.
#pragma once

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace kolvex {

class MainWindow;

class Form13 : public QDialog {
    Q_OBJECT
public:
    explicit Form13(MainWindow *mainWindow, QWidget *parent = nullptr);

    // Shows the one instance modeless beside the main window's children
    // (loading it first), and brings it to the front.
    static Form13 *ShowWindow(MainWindow *mainWindow);
    // The instance while it is loaded (nullptr otherwise).
    static Form13 *Instance();

    // Controls.
    QGroupBox *Frame1;
    QLabel *Label6;                                  // the frame's heading
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5;
    QLineEdit *Text1, *Text2, *Text3, *Text4, *Text5; // date, extension, line, dialled, duration (s)
    QPushButton *Command1, *Command2;                // find (next / first), close

    // The window searched: the main window's active child at the last activation.
    QPointer<QWidget> Target;

    void Form_Load();
    void Form_Activate();
    void Form_KeyDown(int KeyCode, int Shift);
    void Form_KeyUp(int KeyCode, int Shift);
    void Command1_Click();
    void Command2_Click();

    // The search's criteria from the boxes, in the order date, extension,
    // line, dialled number, duration, joined by " and " ("" when every box
    // is empty). A duration too large for a number raises 6 (Overflow).
    QString Criterion() const;

    void reject() override { Command2_Click(); } // Esc and the frame's close box

protected:
    bool event(QEvent *e) override;

private:
    void applyLanguageFont();
    QPointer<MainWindow> main_;
};

} // namespace kolvex
