/*
 * Sends keys through a control's top-level window rather than straight to the widget, so the
 * window system's route and any key preview see them. Down, Up, Click and Type first move the
 * focus to the control, or to the end of its focus-proxy chain, and check that it arrived;
 * ClickFocused leaves the focus where it is.
 */
#include "common/windowkeys.h"

#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace windowkeys {

namespace {

// The window of a control, with the control holding its focus.
QWindow *focusedIn(QWidget *control) {
    QWidget *want = control;
    while (want->focusProxy()) want = want->focusProxy();
    QWidget *top = control->window();
    // winId creates the native window, without which windowHandle below gives null.
    top->winId(); // the window exists on the window system's side
    if (top->focusWidget() != want) control->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(top->focusWidget(), want) << "the focus did not go to " << control->objectName().toStdString();
    return top->windowHandle();
}

} // namespace

void Down(QWidget *control, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyPress(focusedIn(control), key, modifiers);
}

void Up(QWidget *control, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyRelease(focusedIn(control), key, modifiers);
}

void Click(QWidget *control, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(focusedIn(control), key, modifiers);
}

void ClickFocused(QWidget *inWindow, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget *top = inWindow->window();
    top->winId();
    QTest::keyClick(top->windowHandle(), key, modifiers);
}

void Type(QWidget *control, const QString &text) {
    QWindow *window = focusedIn(control);
    // Each character is its own key click, so a grid can open its editor on the first one.
    for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
}

} // namespace windowkeys
