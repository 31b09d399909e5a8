// The character layout of a printed call list: how many characters of the
// body font a line holds, how they are shared among the printed columns
// (Rasporedi_Sirini_na_Koloni, also used by the interactive view's
// printout), and the header and row cells laid out in those widths. Pure
// functions over the print column model (desktop/callmodel/columns.h): they
// show nothing and draw nothing.
#pragma once

#include "desktop/callmodel/columns.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

namespace kolvex {

// The characters a line holds: one less than the largest count of spaces
// (1 to 500) whose width is not above the printable width; 499 when even
// 500 spaces fit. The width of a text comes from textWidth, in the unit of
// printableWidth.
int CharactersPerLine(const std::function<double(const QString &)> &textWidth, double printableWidth);

// The printouts' body font: fixed pitch, laid out in characters.
inline const QString kBodyFont = QStringLiteral("Courier New");

// A stored text as one printed line: each line break, tab or other control
// character a space, and each mark that sets the direction of what follows
// (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) nothing, so
// that a value never starts a line of its own, nor reverses or moves what
// follows it under another heading.
QString OneLine(QString text);
// The characters a text takes printed as one line in the body font
// (platform::TextCharacters): a letter with its combining marks one, a
// symbol drawn wider as many as it covers. Every width below counts so.
int PrintedLength(const QString &text);

// A text in at most width characters (as one line: OneLine), cut by the
// printouts' rule (platform::CutToWidth): as it is when it fits, else as
// many of its first grapheme clusters as take at most width - 1
// characters, and the cut mark.
QString CutText(const QString &text, int width);
// A cell of width characters: the text and at least one space (the spaces
// before it when right), or the text cut to width - 1 characters and
// spaces to the width; nothing below 2.
QString CellText(const QString &text, int width, bool right = false);
// The narrowest text column: a character, the cut mark and a space.
inline constexpr int kNarrowestText = 3;

// The characters a column's heading needs: its whole length, or, broken
// between words onto two lines, the longer of the two.
int HeadingWidth(const QString &title);
// A heading in a column of width characters (a space after it): one line
// when it fits, else two broken between words, each line cut (CutText)
// when even that does not fit.
QStringList HeadingLines(const QString &title, int width);
// The characters a column of the printout needs for what it prints whole:
// its widest value (Widest, measured over the rows it prints) or its
// heading (HeadingWidth), and a space.
int NaturalWidth(const PrintColumn &column);

// Writes each column's printed width (WidthTwips) in a line of
// charactersPerLine characters. When the natural widths fit, every column
// gets its own and the text columns share what is left of the line by
// their weights (the last column takes the rest when there is no text
// column); true. Otherwise, when textsGiveWay, the figures keep their
// natural widths and the text columns share the rest by their weights,
// each between its least (its minimum, at least 3: a character, the cut
// mark and a space, and at most its natural width) and its natural width,
// the last text column taking what is left; true when those fit. False,
// and the widths are not to be used, otherwise.
bool Rasporedi_Sirini_na_Koloni(QVector<PrintColumn> &columns, int charactersPerLine, bool textsGiveWay = true);

// The column captions laid out in their printed widths, on one line or two
// (HeadingLines; a caption on one line stands on the first): each padded
// with spaces (before it for the price column, after it for the others).
QStringList PrintHeaderLines(const QVector<PrintColumn> &columns);

// A value as a column prints it, before it is padded or cut: its format's
// text, the plain text without one, a yes/no value "True" or "False"; a
// Null value nothing.
QString PrintedValue(const PrintColumn &column, const QVariant &value);

// One cell of a call line: a Null value as many spaces as the column is
// wide; otherwise its PrintedValue padded to the width (on the left for
// right-aligned columns), or cut (CutText) to width - 1 characters and a
// space, or nothing in a column narrower than 2. A figure column is laid
// out wide enough for every value it prints.
QString PrintCell(const PrintColumn &column, const QVariant &value);

// The smallest body size a printout steps down to, and the smallest at
// which every column is laid out at its natural width or text columns give
// way (below it, only for the figures).
inline constexpr double kSmallestBodySize = 4;
inline constexpr double kSmallestTextSize = 7;
// The message of a printout whose figures do not fit the page at that size.
inline constexpr long kMsgFiguresDoNotFit = 603;
// The largest body size from size down by half points to the smallest at
// which fitsAt (which sets the size and lays out the columns) answers true;
// 0 when there is none.
double FittingBodySize(double size, const std::function<bool(double)> &fitsAt);

} // namespace kolvex
