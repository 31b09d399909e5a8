// Widths by one rule: a column is as wide as what it shows. A column's
// natural width shows its heading and its widest value; a text column may
// give way down to its least: the heading and each value down to its first
// kLeastTextCharacters characters and the cut mark. A figure column's least
// is its natural width. ShareRoom shares room among columns, in pixels for
// the grids and in characters for the printouts. Pure functions over
// numbers and texts: the views' measuring is platform/viewwidths.h.
#pragma once

#include <QString>
#include <QVector>

namespace platform {

// What a column needs to show what it shows.
inline constexpr int kLeastTextCharacters = 12;
struct ColumnNeed {
    int natural = 0, least = 0;
    bool figure = false;
};

// Shares room among columns: each gets its least, and what is left goes to
// those below their most in proportion to their weights (each counted as
// at least 1), again while some is left and some can take more; what none
// can take goes to the last column. When the leasts take more than the
// room, the widths are the leasts.
QVector<int> ShareRoom(int room, const QVector<int> &weights, const QVector<int> &least, const QVector<int> &most);

// A value as a text column shows it at its least: whole up to
// kLeastTextCharacters characters, else those and the cut mark "…".
QString LeastShown(const QString &text);

// Widths from the widths a layout gave the columns (given: its shares),
// what each needs and the room (budget), by ShareRoom. When the natural
// widths fit every column gets its own and what is left of min(budget, sum
// of given) goes to the text columns in proportion to what they were given
// (to every column when there is no text column). When they do not fit the
// figures keep their natural widths and the text columns share what is left
// beyond their leasts in proportion to what they were given, up to their
// natural widths; what still lacks makes the columns wider than the budget,
// and the view scrolls sideways.
QVector<int> FitWidths(const QVector<int> &given, const QVector<ColumnNeed> &needs, int budget);

} // namespace platform
