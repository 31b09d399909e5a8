// The width rule (platform/widthrule.h) on views: what a view's column
// needs, measured in the font its cells take, with the heading as the
// view's header sizes it; fitting a flex grid's columns to its rows; the
// room a view's columns have, and widening a dialog for them; the width a
// tree needs for its nodes. A column without a heading (a margin) keeps the
// width it has.
#pragma once

#include "platform/format.h"
#include "platform/widthrule.h"

#include <QFont>
#include <QString>
#include <functional>

class QTableView;
class QTreeView;

namespace platform {

// The width a cell of a view needs to show a text whole in a font: the text
// between the delegate's margins, and the grid line beside it.
int CellWidth(const QTableView *view, const QFont &font, const QString &text);
// What a column of a view needs, from the widest value and the widest least
// shown (LeastShown) among its rows, in the cells' font; the heading as the
// view's header sizes it (on two lines where a GridHeader breaks it).
ColumnNeed NeedOf(const QTableView *view, int column, bool figure, const QFont &font, const QString &widest,
                  const QString &widestLeast);

// The width a view's columns have without a sideways scroll: the view's
// less its frame, its row headers and a vertical scroll bar.
int ColumnsRoom(const QTableView *view);

// Widens a view, and the dialog it stands in by as much, by what its
// visible columns take beyond its room, as far as the dialog's screen
// allows; returns the pixels added (the columns' room grows by as much;
// the caller moves what stands beside).
int WidenForColumns(QTableView *view);

// Fits the visible columns of a view whose rows are all in its model (a
// flex grid), whose widths a layout has just set, to every row: the budget
// is what the layout shared among them (the sum of their widths) unless one
// is given; figureOf tells which columns hold figures, fontOf (when given)
// the font a column's cells take (else the view's).
void FitColumns(QTableView *view, const std::function<Figure(int column)> &figureOf, int budget = -1,
                const std::function<QFont(int column)> &fontOf = {});

// The width in pixels a tree view needs to show every node whole, collapsed
// ones as well: the widest node with its indentation, the frame and a
// vertical scroll bar.
int TreeNeed(const QTreeView *tree);

} // namespace platform
