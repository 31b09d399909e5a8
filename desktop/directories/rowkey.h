// The key of a directory grid's row: the extension number, the phone-book
// number, the access code, the outgoing line, the tariff prefix. A row is
// stored only with its key, and where the table's key is unique a key that
// another row has is refused; both are told the same way in every grid, the
// column named as the grid heads it.
#pragma once

#include "platform/boundgrid.h"

namespace kolvex {

// In a grid's BeforeUpdate: whether the row about to be written has no key
// (its key column Null, empty or nothing but spaces). The user is then told,
// and the handler refuses the write: nothing is stored.
bool RowWithoutKey(platform::DBGrid *grid, int keyColumn);

// Tells that another row has the key typed into the key column (its value
// quoted); the row keeps what is stored.
void TellTakenKey(platform::DBGrid *grid, int keyColumn, const QString &value);

// In a grid's Error handler for a value its column's type refuses (a text
// in a column of numbers): tells it in the interface language, the column
// named as the grid heads it and the value quoted; the row keeps what is
// stored.
void TellRefusedValue(platform::DBGrid *grid);

} // namespace kolvex
