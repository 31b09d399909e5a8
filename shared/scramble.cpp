#include "shared/scramble.h"

#include "platform/errors.h"

#include <cstdlib>

namespace kvshared {

namespace {

// The single-byte code of a character; error 5 when it has none.
int byteCode(QChar ch) {
    const int c = ch.unicode();
    if (c > 255) platform::Raise(platform::errInvalidCall);
    return c;
}

} // namespace

QString Kluc_Avtorizacija() {
    static const QString key = QStringLiteral(
        "`1#f5sS&I@;<x[0sY;VZPX*sDT<91A~1c&k!%bQ&@iFB7m8zE35%V}*Gb>Hl{UZ0C)"
        "PMTbWwDu87,gig{=Uvn%BI.gahD!*iU@j~w0]z_6Lu5+@z");
    return key;
}

QString encode(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (QChar ch : text) {
        const int e = (byteCode(ch) * Mnozitel - Pomestuvanje) % Modul;
        if (e < 0) platform::Raise(platform::errInvalidCall);
        out += QChar(e);
    }
    return out;
}

QString Decode(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (QChar ch : text) {
        const int n = byteCode(ch) + Pomestuvanje; // never negative
        int v = n / Mnozitel;
        const int twiceRest = 2 * (n % Mnozitel);
        if (twiceRest > Mnozitel || (twiceRest == Mnozitel && v % 2 != 0)) ++v;
        out += QChar(v);
    }
    return out;
}

QString Kodiraj_so_Kluc(const QString &text, const QString &key) {
    if (key.size() < text.size()) platform::Raise(platform::errInvalidCall);
    QString out;
    out.reserve(text.size());
    int s = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int x = byteCode(text[i]);
        const int k = byteCode(key[i]);
        const int t = std::abs((s + x) ^ Kluc_C1) % (Kluc_C2 + s);
        out += QChar(Kluc_Baza + (((Kluc_C3 + ((Kluc_C4 + k) ^ x)) ^ t) & 63));
        s = (x ^ ((s + ((k + x) ^ Kluc_C5)) & 255)) & 63;
    }
    return out;
}

} // namespace kvshared
