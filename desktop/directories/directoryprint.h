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
};

struct Printout {
    QString procedure;              // "Imenik.Pecati": the prefix of its error messages
    long title;                     // message of the first title line
    QVector<PrintedColumn> columns; // the leading columns, then the last one
    double share;                   // of the line, for each leading column
};

Printout PhoneBookPrintout();
Printout ExtensionsPrintout();

// The header of a list at a number of characters per line, and the width of
// each column: a leading caption followed by the spaces that fill its share
// (rounded half to even; none when the caption is as long), the last caption
// as it is, the last column the rest of the line.
struct PrintedHeader {
    QString text;
    QVector<int> widths;
};
PrintedHeader DirectoryHeader(const QStringList &captions, double share, int charactersPerLine);
// One row: each leading value cut and padded to its width, the last one cut.
QString DirectoryRow(const QStringList &values, const QVector<int> &widths);

// Asks for the printer and prints the rows of rs from its first; rs is left
// past its last row. Every failure is handled inside. alive, when given,
// tells after each step whether the window still stands (its dialog and its
// boxes let a close in): once it is false the document is abandoned.
void PrintDirectory(const Printout &printout, dao::Recordset rs, const std::function<bool()> &alive = {});

} // namespace kolvex
