// The pieces every window with a grid of calls shares: the grid's set-up,
// moving it to a call, remembering the neighbour of a call about to go, and
// the body size of the printed lists.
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

// Moves a grid to the call with this index, which its rows hold at the
// position given (-1: not known): the row at that position when it is that
// call, else the row found by its index; no move when no row has it.
void ShowCallInGrid(platform::DBGrid &grid, dao::Recordset rows, long position, qint64 rowIndex);

// A read-only call grid over its rows: cells in Arial 9, rows as high as
// that font, columns as narrow as the program sets them.
void SetUpCallGrid(platform::DBGrid &grid, platform::DataControl *rowCount);
// Remembers the index of the call after the current one of rows, or of the
// one before it at the last row (kept when there is neither); the current
// record moves. Errors other than no current record are reported under the
// procedure's name.
void RememberNeighbour(dao::Recordset rows, qint64 &rowIndex, const QString &procedure);

} // namespace kolvex
