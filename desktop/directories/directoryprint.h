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
    bool figure = false; // a column of figures (never cut)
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
// each column, laid out as the call lists' (Rasporedi_Sirini_na_Koloni):
// each column as wide as its widest value (widest, in characters) or its
// caption on at most two lines, and a space, when that fits; else, when
// textsGiveWay, the figures so and the text columns sharing the rest, a
// leading one by its share, the last one the rest of the line. The captions
// stand on one or two lines laid out as the rows are. fits is false when
// the columns were not laid out.
struct PrintedHeader {
    QStringList lines;
    QVector<int> widths;
    bool fits = true;
};
PrintedHeader DirectoryHeader(const QStringList &captions, const QVector<bool> &figures, const QVector<int> &widest,
                              double share, int charactersPerLine, bool textsGiveWay = true);
// The cells of one row: each leading value padded to its width after at
// least one space, the last one as it is; a value too long is cut and ends
// with the cut mark. Each is printed on its own (platform::Cell).
QStringList DirectoryRow(const QStringList &values, const QVector<int> &widths);

// Asks for the printer and prints the rows of rs from its first; rs is left
// past its last row. Every failure is handled inside. alive, when given,
// tells after each step whether the window still stands (its dialog and its
// boxes let a close in): once it is false the document is abandoned.
void PrintDirectory(const Printout &printout, dao::Recordset rs, const std::function<bool()> &alive = {});

} // namespace kolvex
