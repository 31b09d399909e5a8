// The character layout of a printed call list: how many characters of the
// body font a line holds, how they are shared among the printed columns
// (Rasporedi_Sirini_na_Koloni, also used by the interactive view's
// printout), and the header and row cells laid out in those widths. Pure
// functions over the print column model (desktop/callmodel/columns.h).
#pragma once

#include "desktop/callmodel/columns.h"

#include "platform/errors.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>

namespace kolvex {

// The characters a line holds: one less than the largest count of spaces
// (1 to 500) whose width is not above the printable width; 499 when even
// 500 spaces fit. The width of a text comes from textWidth, in the unit of
// printableWidth.
int CharactersPerLine(const std::function<double(const QString &)> &textWidth, double printableWidth);

// Shares charactersPerLine among the columns by their weights, each within
// its minimum and maximum width, and writes each column's printed width
// (Sirina). The widths then add up to charactersPerLine; a column whose
// share rounds to 0 keeps 0 (left out of every line). Nothing happens to an
// empty table.
void Rasporedi_Sirini_na_Koloni(QVector<KolonaPecatenje> &columns, int charactersPerLine);
// The same on the program's table of printed columns, built just before.
void Rasporedi_Sirini_na_Koloni(const short &Znaci);

// The column captions laid out in their printed widths: a caption shorter
// than its width padded with spaces (before it for the price column, after
// it for the others), a longer one cut to width - 1 characters and a space.
QString PrintHeaderLine(const QVector<KolonaPecatenje> &columns);

// One cell of a call line: a Null value as many spaces as the column is
// wide; otherwise the value formatted with the column's format (its plain
// text without one; a yes/no value "True" or "False"), padded to the width
// (on the left for right-aligned columns), or cut to width - 1 characters
// and a space, or nothing in a column narrower than 2.
QString PrintCell(const KolonaPecatenje &column, const QVariant &value);

// A printout's answer to an error in one of its steps: true when the
// printout ends there. A cancelled dialog ends it silently, a printer that
// gives no information lets it go on, a printer error ends it after a
// "Critical Error" box; a file that cannot be written (a full disk, no
// permission, no folder) ends it after the procedure's report of its cause;
// any other error is reported as the procedure's and the printout goes on
// with its next step.
bool PrintoutEndsAt(const QString &procedure, const platform::RuntimeError &e);

} // namespace kolvex
