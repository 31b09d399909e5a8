// Keys as the window system delivers them, for tests on any platform (the
// offscreen one too): the control takes the focus of its window, and the key
// goes to that window, which hands it to the control the way a desktop
// does; a window's key preview (platform::KeyPreview) sees it first. A key
// sent straight to a widget (QTest::keyClick on the widget) passes no
// window system and no preview.
#pragma once

#include <Qt>

class QString;
class QWidget;

namespace windowkeys {

void Down(QWidget *control, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void Up(QWidget *control, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Pressed and released.
void Click(QWidget *control, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Pressed and released into whatever has the focus in the window of
// `inWindow` (a cell editor a grid opened, say): the focus stays where it is.
void ClickFocused(QWidget *inWindow, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The control takes the focus, then each character is pressed and released
// into the focus of its window (a grid opens its cell editor at the first
// one, which takes the rest). Latin-1 text.
void Type(QWidget *control, const QString &text);

} // namespace windowkeys
