// What the stop authorisation and the terminal's authorisation share: the
// check of a typed name and password against the call database, the
// debug-log block of an accepted authorisation, and the controls of their
// windows.
#pragma once

#include "platform/errors.h"
#include "platform/forms.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace sentrel {

// The outcome of an authorisation.
struct Avtorizacija {
    enum Outcome {
        Allowed,     // a program user of level 5 or more, or the master login
        Refused,     // unknown name or wrong password
        LowLevel,    // name and password right, level below 5
    };
    Outcome outcome = Refused;
    // The user the debug log names: the lower-case login, or "master login".
    QString user;
};

// The report of a run-time error in an authorisation's button: a box with
// procedure + ". Error number " + n + LF + description.
platform::ResumeNext::Handler ReportError(const QString &procedure);

// Checks a typed name and password for the stop or the terminal: opens the
// call database, checks through the suite's credential check and closes the
// database. A run-time error is shown as procedure + ". Error number " + n +
// LF + description, and the check goes on (an unreadable user table lets only
// the master login pass).
Avtorizacija Authorize(const QString &nameText, const QString &lozinka, const QString &procedure);

// In debug mode, the five lines of an accepted authorisation in LOG.TXT:
// a line of 57 `character`, eventObject + date + ", " + time, "Authorization by user <"
// + user + ">", the line of 57 again, and an empty line.
void WriteAuthorization(QChar character, const QString &eventObject, const QString &user);


// The controls both authorisation windows have, connected to the window's
// event procedures: the user-name and password rows from `top` (twips) down,
// OK and Cancel below them (Enter presses a focused button), and the timer
// of 30 seconds, not yet started.
template <class Window> void MakeLogin(Window *w, int top) {
    w->Label10 = new QLabel(w);
    platform::Place(w->Label10, 720, top + 45, 1545, 255); // to just before the box
    w->Text16 = platform::LoginBox(w, platform::Echo::Plain);
    platform::Place(w->Text16, 2280, top, 3000, 315);
    w->Label11 = new QLabel(w);
    platform::Place(w->Label11, 720, top + 465, 1545, 255);
    w->Text1 = platform::LoginBox(w, platform::Echo::Password);
    platform::Place(w->Text1, 2280, top + 420, 3000, 315);
    w->OKButton = new QPushButton(w);
    platform::Place(w->OKButton, 2280, top + 975, 1395, 375);
    w->CancelButton = new QPushButton(w);
    platform::Place(w->CancelButton, 3885, top + 975, 1395, 375);
    w->OKButton->setAutoDefault(true);
    w->CancelButton->setAutoDefault(true);
    QWidget::setTabOrder(w->Text16, w->Text1);
    QWidget::setTabOrder(w->Text1, w->OKButton);
    QWidget::setTabOrder(w->OKButton, w->CancelButton);
    w->Timer1 = new QTimer(w);
    w->Timer1->setInterval(30000);
    QObject::connect(w->Timer1, &QTimer::timeout, w, &Window::Timer1_Timer);
    QObject::connect(w->OKButton, &QPushButton::clicked, w, &Window::OKButton_Click);
    QObject::connect(w->CancelButton, &QPushButton::clicked, w, &Window::CancelButton_Click);
}

// A key on an authorisation window that none of its controls took (a
// focused button takes Enter itself): Enter presses OK and, where the
// window has a cancel button, Esc presses Cancel. True when it was taken.
template <class Window> bool LoginKey(Window *w, const QKeyEvent *e, bool escapeCancels) {
    if (e->modifiers() != Qt::NoModifier && e->modifiers() != Qt::KeypadModifier) return false;
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        w->OKButton_Click();
        return true;
    }
    if (escapeCancels && e->key() == Qt::Key_Escape) {
        w->CancelButton_Click();
        return true;
    }
    return false;
}

} // namespace sentrel
