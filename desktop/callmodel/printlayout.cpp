/*
 * Turns call data into fixed-pitch text lines for a printout. CharactersPerLine measures a line in
 * characters. Rasporedi_Sirini_na_Koloni then writes each column's width from NaturalWidth, which
 * rests on HeadingWidth and PrintedLength. PrintHeaderLines and PrintCell lay captions and values
 * into those widths through CellText. Every text passes OneLine before it is measured or cut, so
 * widths and cells count the same characters. The widths must be written before headers or cells
 * are laid out, since a column of width 0 or less prints nothing.
 */
#include "desktop/callmodel/printlayout.h"

#include "platform/format.h"
#include "platform/print.h"
#include "platform/widthrule.h"

#include <algorithm>
#include <cmath>

namespace kolvex {

namespace {

// The most spaces CharactersPerLine measures, which caps its result at 499.
constexpr int kMostSpaces = 500;
// The field (Pole) whose caption PrintHeaderLines pads on the left.
const QString kPriceField = QStringLiteral("Cena");

// The narrowest text column: a character, the mark of a cut and a space.

// A text that takes drawn characters padded to width, the spaces before it
// when right.
QString padded(const QString &text, int drawn, int width, bool right) {
    const QString spaces(std::max(0, width - drawn), u' ');
    return right ? spaces + text : text + spaces;
}

// The marks that set the direction of the text after them: printed as
// nothing, so that no text reverses or moves what follows it.
bool directionControl(char16_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}
// A character OneLine prints as a space.
bool lineBreaking(QChar c) {
    const QChar::Category k = c.category();
    return k == QChar::Other_Control || k == QChar::Separator_Line || k == QChar::Separator_Paragraph;
}
// A quick first test: printable ASCII (U+0020 to U+007E) is never changed, so only characters
// outside it are checked further.
bool changedByOneLine(QChar c) {
    const char16_t u = c.unicode();
    return (u < 0x20 || u >= 0x7F) && (directionControl(u) || lineBreaking(c));
}


} // namespace

// Counts up until n spaces are wider than the line and returns n - 2: when 80 spaces fit and 81 do
// not, 79; without a break n ends at 501, giving 499.
int CharactersPerLine(const std::function<double(const QString &)> &textWidth, double printableWidth) {
    int n = 1;
    for (; n <= kMostSpaces; ++n)
        if (textWidth(QString(n, u' ')) > printableWidth) break;
    return n - 2;
}

QString OneLine(QString text) {
    const QChar *p = text.constData();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && !changedByOneLine(p[i])) ++i;
    if (i == n) return text;
    QString out;
    out.reserve(n);
    // The unchanged prefix is copied at once; from there each character is dropped, turned into a
    // space or kept.
    out.append(p, i);
    for (; i < n; ++i) {
        if (directionControl(p[i].unicode())) continue;
        out += lineBreaking(p[i]) ? QChar(u' ') : p[i];
    }
    return out;
}

int PrintedLength(const QString &text) { return platform::TextCharacters(kBodyFont, OneLine(text)); }

QString CellText(const QString &text, int width, bool right) {
    if (width < 2) return QString();
    const QString line = OneLine(text);
    const int drawn = platform::TextCharacters(kBodyFont, line);
    // Room for the text and at least one space: padded to the width on the side that right asks
    // for.
    if (width > drawn) return padded(line, drawn, width, right);
    // The cut text may come out a character short (a wide symbol at the cut).
    const QString cut = CutText(line, width - 1);
    // A cut cell is always left-aligned, whatever right says; for width 6 and a 9-character text,
    // five characters (the last being the cut mark) and one space.
    return padded(cut, platform::TextCharacters(kBodyFont, cut), width, false);
}

QString CutText(const QString &text, int width) {
    return platform::CutToWidth(OneLine(text), width, [](const QString &t) { return platform::TextCharacters(kBodyFont, t); });
}

int HeadingWidth(const QString &title) {
    int best = PrintedLength(title);
    // For each space, the longer side of a break there; "Call date" gives 4 against its whole 9.
    for (int i = 0; i < title.size(); ++i)
        if (title[i] == u' ') best = std::min(best, std::max(PrintedLength(title.left(i)), PrintedLength(title.mid(i + 1))));
    return best;
}

QStringList HeadingLines(const QString &title, int width) {
    // Each heading line leaves one character of the column for the space after it.
    const int room = width - 1;
    if (PrintedLength(title) <= room) return {title};
    // The break that leaves the longest first line within the room.
    for (int i = int(title.size()) - 1; i > 0; --i)
        if (title[i] == u' ' && PrintedLength(title.left(i)) <= room && PrintedLength(title.mid(i + 1)) <= room)
            return {title.left(i), title.mid(i + 1)};
    // No break lets both halves fit, so the whole title is cut to a single line.
    return {CutText(title, room)};
}

int NaturalWidth(const PrintColumn &column) { return std::max(column.Widest, HeadingWidth(column.Title)) + 1; }

bool Rasporedi_Sirini_na_Koloni(QVector<PrintColumn> &columns, int charactersPerLine, bool textsGiveWay) {
    int natural = 0, figures = 0;
    QVector<PrintColumn *> texts;
    for (PrintColumn &k : columns) {
        natural += NaturalWidth(k);
        if (k.Figure) figures += NaturalWidth(k);
        else texts << &k;
    }
    const bool whole = natural <= charactersPerLine;
    // whole means every natural width fits; without it, only textsGiveWay lets the text columns
    // shrink.
    if (!whole && !textsGiveWay) return false;
    QVector<int> least, most;
    int leastTexts = 0;
    for (PrintColumn *k : texts) {
        const int n = NaturalWidth(*k);
        // When squeezed, a text column's least is its minimum raised to 3 but never above its
        // natural width; when whole, it may grow to MaxWidth. With a line of 80, figures of 30 and
        // texts of natural 40 and 30 (100 in all), the texts share 50 between those bounds.
        least << (whole ? n : std::min(n, std::max(k->MinWidth, kNarrowestText)));
        most << (whole ? std::max(n, k->MaxWidth) : n);
        leastTexts += least.last();
    }
    // Figures never shrink, so when they and the least texts overflow the line, no layout exists.
    if (figures + leastTexts > charactersPerLine) return false;
    for (PrintColumn &k : columns)
        if (k.Figure) k.WidthTwips = NaturalWidth(k);
    QVector<int> weights;
    for (const PrintColumn *k : texts) weights << k->Weight;
    // The room left after the figures is split by weight, each text column within its least and
    // most.
    const QVector<int> widths = platform::ShareRoom(charactersPerLine - figures, weights, least, most);
    for (int i = 0; i < texts.size(); ++i) texts[i]->WidthTwips = widths[i];
    // Without texts the last column takes the rest of the line.
    if (texts.isEmpty() && !columns.isEmpty()) columns.last().WidthTwips += charactersPerLine - figures;
    return true;
}

QStringList PrintHeaderLines(const QVector<PrintColumn> &columns) {
    QString first, second;
    for (const PrintColumn &k : columns) {
        const int w = k.WidthTwips;
        if (w <= 0) continue;
        const QStringList lines = HeadingLines(k.Title, w);
        const bool right = k.Pole == kPriceField;
        // lines.value(1) is empty for a one-line caption, so that column adds only spaces to the
        // second line.
        first += CellText(lines.value(0), w, right);
        second += CellText(lines.value(1), w, right);
    }
    // When no column has a second line, only the first is returned.
    if (second.trimmed().isEmpty()) return {first};
    return {first, second};
}

QString PrintedValue(const PrintColumn &column, const QVariant &value) {
    if (!value.isValid() || value.isNull()) return QString();
    return platform::Format(value, column.Format);
}

QString PrintCell(const PrintColumn &column, const QVariant &value) {
    const int w = column.WidthTwips;
    if (w <= 0) return QString();
    // A Null value still fills the full width with spaces, so the cells after it stay under their
    // headings.
    if (!value.isValid() || value.isNull()) return QString(w, u' ');
    // Right-aligned only when AlignCode is "4".
    return CellText(PrintedValue(column, value), w, column.AlignCode == QLatin1String("4"));
}

double FittingBodySize(double size, const std::function<bool(double)> &fitsAt) {
    // Starts at size (or at the smallest, when size is below it) and steps down by 0.5; the clamp
    // makes the smallest the last size tried. From 5.2: 5.2, 4.7, 4.2, 4, then 0.
    for (double s = std::max(size, kSmallestBodySize);; s -= 0.5) {
        s = std::max(s, kSmallestBodySize);
        if (fitsAt(s)) return s;
        if (s <= kSmallestBodySize) return 0;
    }
}

} // namespace kolvex
