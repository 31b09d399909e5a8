// What a person would see wrong in a shown window: text cut, controls on
// top of one another, controls out of reach.
#pragma once

#include <QStringList>

class QWidget;

namespace layout_check {

// What a person would see wrong in a shown window, one line per fault
// ("<objectName or class>: <what>"): a label, button, check box, radio
// button, tab caption, header section (on two lines, broken between words,
// where the header is high enough), spin/date box, combo box or text box
// showing less than its whole text; a figure cell (a number, date or time in
// a visible row of a table or tree view, also as text: digits with their
// separators, which takes in codes and numbers) narrower than its text; a
// text cell there narrower than its first 12 characters and the cut mark
// (its whole text when shorter; a picture before it counted); a cell's
// width is the part the view shows, cut at the view's edge (a table that
// scrolls sideways is looked at with each column scrolled into sight); two
// visible leaf
// controls overlapping; a visible control outside what its window shows
// (content of a scroll area counts where scrolling reaches it). Empty when
// all is well. The children of an MDI area are looked at as windows of
// their own, each inside the area's reach.
QStringList Faults(QWidget *window);

} // namespace layout_check
