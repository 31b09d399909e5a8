#include "desktop/callmodel/printlayout.h"

#include "desktop/state.h"
#include "platform/format.h"
#include "platform/forms.h"

#include <cmath>

namespace kolvex {

namespace {

constexpr int kMostSpaces = 500;
const QString kPriceField = QStringLiteral("Cena");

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

void Rasporedi_Sirini_na_Koloni(QVector<KolonaPecatenje> &columns, int charactersPerLine) {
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

void Rasporedi_Sirini_na_Koloni(const short &Znaci) {
    Rasporedi_Sirini_na_Koloni(state().Koloni.Vidlivi_Koloni_Pecatenje, Znaci);
}

QString PrintHeaderLine(const QVector<KolonaPecatenje> &columns) {
    QString line;
    for (const KolonaPecatenje &k : columns) {
        const int w = k.Sirina;
        if (w > k.Naslov.size()) line += padded(k.Naslov, w, k.Pole == kPriceField);
        else if (w > 0) line += k.Naslov.left(w - 1) + u' ';
    }
    return line;
}

QString PrintCell(const KolonaPecatenje &column, const QVariant &value) {
    const int w = column.Sirina;
    if (w <= 0) return QString();
    if (!value.isValid() || value.isNull()) return QString(w, u' ');
    const QString text = platform::Format(value, column.Format);
    if (w > text.size()) return padded(text, w, column.Poramnuvanje == QLatin1String("4"));
    return w >= 2 ? text.left(w - 1) + u' ' : QString();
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
