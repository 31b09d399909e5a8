// The confirmation asked before one stored call is deleted: one window for
// the whole program, hidden (not unloaded) after each answer, which it hands
// back in its Tag ("1" yes, "0" no).
#pragma once

#include "platform/dao.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace kolvex {

class Form18 : public QDialog {
    Q_OBJECT
public:
    explicit Form18(QWidget *parent = nullptr);

    QFrame *Frame1;
    QLabel *Image1, *Label1, *Label2, *Label3; // Label3: the call the question is about
    QPushButton *OKButton, *CancelButton;
    QString Tag;

    void Form_Load();
    void OKButton_Click();
    void CancelButton_Click();

    void reject() override { CancelButton_Click(); } // Esc and the frame's close are "no"

    // The one instance (loaded at its first use).
    static Form18 *Instance();
    bool Loaded() const { return loaded_; }

private:
    bool loaded_ = false;
};

// The caller's side: shows the confirmation modeless, naming the call
// (date, time, extension, number; "" names none), and lets the message loop
// run until it is answered. True only for "yes". When the caller goes or is
// closed while it waits the answer is "no" and the window is hidden. A
// second question while one waits is refused with message 190 ("no"). The
// caller must hold no transaction open across this call.
bool ConfirmDeletion(QWidget *caller, const QString &call = QString());
// A call as the confirmation names it: its date, time, extension and
// dialled number, those it has, joined by blanks.
QString DescribeCall(dao::Recordset &rs);

} // namespace kolvex
