// The printed lists of the directory windows (the phone book, the
// extensions): two title lines, the column header between dash rules, one
// line per row of the window's recordset and the footer, in the page set-up
// and with the error handling of the call lists' printout. The two lists
// differ only in their Printout description.
#pragma once

#include "platform/dao.h"

#include <QString>
#include <QVector>
#include <functional>

namespace kolvex {

struct PrintedColumn {
    long caption; // message number
    QString field;
    int figure = 0; // the characters of its widest figure; 0 for a text
};

struct Printout {
    QString procedure;              // "Imenik.Pecati": the prefix of its error messages
    long title;                     // message of the first title line
    QVector<PrintedColumn> columns; // the leading columns, then the last one
    double share;                   // of the texts' room, for each leading text column
};

Printout PhoneBookPrintout();
Printout ExtensionsPrintout();

// The header of a list at a number of characters per line, and the width of
// each column: a figure column its widest figure (or its caption when that
// is wider) and a space, so that no
// figure is cut; the text columns share the rest, a leading one its share
// of it (rounded half to even, at least kNarrowestText), the last column
// what is left of the line. The captions are laid out as the rows are.
// fits is false when the figures and the narrowest texts do not fit.
struct PrintedHeader {
    QString text;
    QVector<int> widths;
    bool fits = true;
};
PrintedHeader DirectoryHeader(const QStringList &captions, const QVector<int> &figures, double share,
                              int charactersPerLine);
// One row: each leading value padded to its width after at least one space,
// the last one as it is; a value too long is cut and ends with the cut mark.
QString DirectoryRow(const QStringList &values, const QVector<int> &widths);

// Asks for the printer and prints the rows of rs from its first; rs is left
// past its last row. Every failure is handled inside. alive, when given,
// tells after each step whether the window still stands (its dialog and its
// boxes let a close in): once it is false the document is abandoned.
void PrintDirectory(const Printout &printout, dao::Recordset rs, const std::function<bool()> &alive = {});

} // namespace kolvex
