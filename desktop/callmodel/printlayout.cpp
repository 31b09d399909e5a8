#include "desktop/callmodel/printlayout.h"

#include "platform/format.h"
#include "platform/forms.h"

#include <cmath>

namespace kolvex {

namespace {

constexpr int kMostSpaces = 500;
const QString kPriceField = QStringLiteral("Cena");

// The narrowest text column: a character, the mark of a cut and a space.

// A text padded to width characters, the spaces before it when right.
QString padded(const QString &text, int width, bool right) {
    const QString spaces(width - int(text.size()), u' ');
    return right ? spaces + text : text + spaces;
}


} // namespace

int CharactersPerLine(const std::function<double(const QString &)> &textWidth, double printableWidth) {
    int n = 1;
    for (; n <= kMostSpaces; ++n)
        if (textWidth(QString(n, u' ')) > printableWidth) break;
    return n - 2;
}

namespace {

// Shares charactersPerLine among the columns by their weights, each within
// its limits; the widths then add up to the line.
void shareByWeight(QVector<PrintColumn> &columns, int charactersPerLine) {
    if (columns.isEmpty()) return;
    const long long C = charactersPerLine;
    long long W = 0;
    for (const PrintColumn &k : columns) W += k.Weight;
    if (W <= 0) return;

    // Proportional shares within the limits; R counts what the limits gave
    // back (cut to a maximum) or took (raised to a minimum).
    long long R = 0;
    for (PrintColumn &k : columns) {
        long long s = platform::RoundHalfEvenLL(double(k.Weight) * double(C) / double(W));
        if (s != 0) {
            if (s < k.MinWidth) {
                R -= k.MinWidth - s;
                s = k.MinWidth;
            } else if (s > k.MaxWidth) {
                R += s - k.MaxWidth;
                s = k.MaxWidth;
            }
        }
        k.WidthTwips = int(s);
    }

    // R handed out by weight, in table order, each within its limits; the
    // last column takes what is left while it stays above its minimum.
    const int last = int(columns.size()) - 1;
    for (int i = 0; i <= last; ++i) {
        PrintColumn &k = columns[i];
        long long x = (long long)std::floor(double(k.Weight) * double(R) / double(W));
        if (x > 0) ++x;
        else if (x < 0) --x;
        if (R >= 0) x = std::min(x, R);
        else x = std::max(x, R);
        if (k.WidthTwips > 0) {
            const long long t = k.WidthTwips + x;
            if (t < k.MinWidth) {
                R -= k.MinWidth - k.WidthTwips;
                k.WidthTwips = k.MinWidth;
            } else if (t > k.MaxWidth) {
                R -= k.MaxWidth - k.WidthTwips;
                k.WidthTwips = k.MaxWidth;
            } else {
                k.WidthTwips = int(t);
                R -= x;
            }
        }
        if (i == last && k.WidthTwips > 0 && k.WidthTwips + R >= k.MinWidth) k.WidthTwips += int(R);
        if (R == 0) break;
    }

    // The sum made equal to the line by the last column that is printed.
    long long S = 0;
    for (const PrintColumn &k : columns) S += k.WidthTwips;
    for (int i = last; i >= 0; --i) {
        PrintColumn &k = columns[i];
        if (k.WidthTwips <= 0) continue;
        if (S > C) k.WidthTwips = S - C < k.WidthTwips ? int(k.WidthTwips - (S - C)) : 1;
        else if (S < C) k.WidthTwips += int(C - S);
        break;
    }
}

} // namespace

QString OneLine(QString text) {
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph)
            c = u' ';
    return text;
}

QString CellText(const QString &text, int width, bool right) {
    if (width < 2) return QString();
    if (width > text.size()) return padded(OneLine(text), width, right);
    return CutText(text, width - 1) + u' ';
}

QString CutText(const QString &text, int width) {
    if (text.size() <= width) return OneLine(text);
    if (width <= 0) return QString();
    return OneLine(text.left(width - 1)) + kCutMark;
}

bool Rasporedi_Sirini_na_Koloni(QVector<PrintColumn> &columns, int charactersPerLine) {
    // Each figure its widest value (or its caption when that is wider) and
    // a space; the texts what is left.
    int figures = 0, leastTexts = 0;
    QVector<PrintColumn> texts;
    for (PrintColumn &k : columns) {
        if (k.FigureWidth > 0) {
            k.WidthTwips = std::max(k.FigureWidth, int(k.Title.size())) + 1;
            figures += k.WidthTwips;
        } else {
            texts << k;
            texts.last().MinWidth = std::max(k.MinWidth, kNarrowestText);
            texts.last().MaxWidth = std::max(k.MaxWidth, texts.last().MinWidth);
            leastTexts += texts.last().MinWidth;
        }
    }
    if (figures + leastTexts > charactersPerLine) return false;
    shareByWeight(texts, charactersPerLine - figures);
    int t = 0;
    for (PrintColumn &k : columns)
        if (k.FigureWidth <= 0) k.WidthTwips = texts[t++].WidthTwips;
    // Without texts the last column takes the rest of the line.
    if (texts.isEmpty() && !columns.isEmpty()) columns.last().WidthTwips += charactersPerLine - figures;
    return true;
}

QString PrintHeaderLine(const QVector<PrintColumn> &columns) {
    QString line;
    for (const PrintColumn &k : columns) line += CellText(k.Title, k.WidthTwips, k.Pole == kPriceField);
    return line;
}

QString PrintCell(const PrintColumn &column, const QVariant &value) {
    const int w = column.WidthTwips;
    if (w <= 0) return QString();
    if (!value.isValid() || value.isNull()) return QString(w, u' ');
    return CellText(platform::Format(value, column.Format), w, column.AlignCode == QLatin1String("4"));
}

double FittingBodySize(double size, const std::function<bool(double)> &fitsAt) {
    for (double s = std::max(size, kSmallestBodySize);; s -= 0.5) {
        s = std::max(s, kSmallestBodySize);
        if (fitsAt(s)) return s;
        if (s <= kSmallestBodySize) return 0;
    }
}

bool PrintoutEndsAt(const QString &procedure, const platform::RuntimeError &e) {
    if (e.Number == platform::errCancel) return true;
    if (e.Number == platform::errPrinter) {
        platform::MsgBox(procedure + QStringLiteral(". Critical Error number ") + QString::number(e.Number) +
                         QStringLiteral(". ") + e.Description);
        return true;
    }
    if (e.Number != platform::errPrinterInfo) platform::ReportError(procedure, e);
    switch (e.Number) {
    case platform::errDiskFull: case platform::errPermissionDenied: case platform::errPathFileAccess:
    case platform::errPathNotFound: return true;
    default: return false;
    }
}

} // namespace kolvex
