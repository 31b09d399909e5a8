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
void shareByWeight(QVector<KolonaPecatenje> &columns, int charactersPerLine) {
    if (columns.isEmpty()) return;
    const long long C = charactersPerLine;
    long long W = 0;
    for (const KolonaPecatenje &k : columns) W += k.Tezina;
    if (W <= 0) return;

    // Proportional shares within the limits; R counts what the limits gave
    // back (cut to a maximum) or took (raised to a minimum).
    long long R = 0;
    for (KolonaPecatenje &k : columns) {
        long long s = platform::RoundHalfEvenLL(double(k.Tezina) * double(C) / double(W));
        if (s != 0) {
            if (s < k.MinSirina) {
                R -= k.MinSirina - s;
                s = k.MinSirina;
            } else if (s > k.MaxSirina) {
                R += s - k.MaxSirina;
                s = k.MaxSirina;
            }
        }
        k.Sirina = int(s);
    }

    // R handed out by weight, in table order, each within its limits; the
    // last column takes what is left while it stays above its minimum.
    const int last = int(columns.size()) - 1;
    for (int i = 0; i <= last; ++i) {
        KolonaPecatenje &k = columns[i];
        long long x = (long long)std::floor(double(k.Tezina) * double(R) / double(W));
        if (x > 0) ++x;
        else if (x < 0) --x;
        if (R >= 0) x = std::min(x, R);
        else x = std::max(x, R);
        if (k.Sirina > 0) {
            const long long t = k.Sirina + x;
            if (t < k.MinSirina) {
                R -= k.MinSirina - k.Sirina;
                k.Sirina = k.MinSirina;
            } else if (t > k.MaxSirina) {
                R -= k.MaxSirina - k.Sirina;
                k.Sirina = k.MaxSirina;
            } else {
                k.Sirina = int(t);
                R -= x;
            }
        }
        if (i == last && k.Sirina > 0 && k.Sirina + R >= k.MinSirina) k.Sirina += int(R);
        if (R == 0) break;
    }

    // The sum made equal to the line by the last column that is printed.
    long long S = 0;
    for (const KolonaPecatenje &k : columns) S += k.Sirina;
    for (int i = last; i >= 0; --i) {
        KolonaPecatenje &k = columns[i];
        if (k.Sirina <= 0) continue;
        if (S > C) k.Sirina = S - C < k.Sirina ? int(k.Sirina - (S - C)) : 1;
        else if (S < C) k.Sirina += int(C - S);
        break;
    }
}

} // namespace

QString CellText(const QString &text, int width, bool right) {
    if (width < 2) return QString();
    if (width > text.size()) return padded(text, width, right);
    return CutText(text, width - 1) + u' ';
}

QString CutText(const QString &text, int width) {
    if (text.size() <= width) return text;
    if (width <= 0) return QString();
    return text.left(width - 1) + kCutMark;
}

bool Rasporedi_Sirini_na_Koloni(QVector<KolonaPecatenje> &columns, int charactersPerLine) {
    // Each figure its widest value (or its caption when that is wider) and
    // a space; the texts what is left.
    int figures = 0, leastTexts = 0;
    QVector<KolonaPecatenje> texts;
    for (KolonaPecatenje &k : columns) {
        if (k.Figura > 0) {
            k.Sirina = std::max(k.Figura, int(k.Naslov.size())) + 1;
            figures += k.Sirina;
        } else {
            texts << k;
            texts.last().MinSirina = std::max(k.MinSirina, kNarrowestText);
            texts.last().MaxSirina = std::max(k.MaxSirina, texts.last().MinSirina);
            leastTexts += texts.last().MinSirina;
        }
    }
    if (figures + leastTexts > charactersPerLine) return false;
    shareByWeight(texts, charactersPerLine - figures);
    int t = 0;
    for (KolonaPecatenje &k : columns)
        if (k.Figura <= 0) k.Sirina = texts[t++].Sirina;
    // Without texts the last column takes the rest of the line.
    if (texts.isEmpty() && !columns.isEmpty()) columns.last().Sirina += charactersPerLine - figures;
    return true;
}

QString PrintHeaderLine(const QVector<KolonaPecatenje> &columns) {
    QString line;
    for (const KolonaPecatenje &k : columns) line += CellText(k.Naslov, k.Sirina, k.Pole == kPriceField);
    return line;
}

QString PrintCell(const KolonaPecatenje &column, const QVariant &value) {
    const int w = column.Sirina;
    if (w <= 0) return QString();
    if (!value.isValid() || value.isNull()) return QString(w, u' ');
    return CellText(platform::Format(value, column.Format), w, column.Poramnuvanje == QLatin1String("4"));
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
