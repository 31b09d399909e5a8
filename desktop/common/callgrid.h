// The pieces every window with a grid of calls shares: the grid's set-up,
// the call it highlights, standing the grid and its rows on one call, the
// neighbour of a call about to go, and the body size of the printed lists.
#pragma once

#include "platform/boundgrid.h"
#include "platform/dao.h"

#include <QString>

namespace kolvex {

// A body size as the options window writes it: a number with a decimal
// comma or point ("8,5" or "8.5"); 0 for a text that holds none.
double BodySizeFromText(const QString &text);

// The body font size of the printed lists: message 533 when it is a size
// from 4 to 12 points (read as the options window writes it), else 8.5.
double PrintBodySize();

// Where a call stands in a call grid: its row (-1: none) and its index
// (0: none).
struct CallPlace {
    long position = -1;
    qint64 rowIndex = 0;
};

// The index of the call a row of the grid shows; 0 for no such row, or a
// row that shows no call (a call deleted since it was read).
qint64 CallInRow(const platform::DBGrid &grid, long row);

// The call the grid highlights: its current row and the index that row
// shows; no index without a current row, or on a row that shows no call.
CallPlace HighlightedCall(const platform::DBGrid &grid);

// The row of a recordset in the grid's order that holds the call of
// place.rowIndex (looked for at place.position first, else by its index),
// the recordset left on it; -1 when the recordset does not hold it, or
// place names no call.
long RowOfCall(dao::Recordset &rs, const CallPlace &place);

// Puts the grid's current row and the current record of its rows (its data
// control's recordset) on one call: the call of place.rowIndex when the rows
// hold it (looked for at place.position first), else the row now at
// place.position (the neighbour that took its place in the grid's order;
// the last row when it is past the end), else none: no current row, and
// the recordset before its first record. A call or a position that went
// elsewhere is passed over without an error.
void StandOnCall(platform::DBGrid &grid, const CallPlace &place);

// The neighbour of the call at place in the grid's order: the next row's
// call, else the previous row's; its index 0 when there is neither. Its
// position is place's, the row the neighbour takes once that call went.
CallPlace NeighbourOf(platform::DBGrid &grid, const CallPlace &place);

// A read-only call grid over its rows: cells in Arial 9, rows as high as
// that font, columns as narrow as the program sets them.
void SetUpCallGrid(platform::DBGrid &grid, platform::DataControl *rowCount);

} // namespace kolvex
