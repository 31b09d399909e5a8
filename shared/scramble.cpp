#include "shared/scramble.h"

#include "platform/codepage.h"
#include "platform/errors.h"

#include <cstdlib>

namespace kvshared {

namespace {

// The Windows-1251 codes of a text; error 5 naming a character without one.
QByteArray codes(const QString &text) { return platform::AnsiBytes(text); }

} // namespace

QString encode(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (const char c : codes(text)) {
        const int e = (int(uchar(c)) * Mnozitel - Pomestuvanje) % Modul;
        if (e < 0) platform::Raise(platform::errInvalidCall);
        out += QChar(char16_t(e));
    }
    return out;
}

QString Decode(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (const char d : platform::ByteString(text)) {
        const int n = int(uchar(d)) + Pomestuvanje; // never negative
        int v = n / Mnozitel;
        const int twiceRest = 2 * (n % Mnozitel);
        if (twiceRest > Mnozitel || (twiceRest == Mnozitel && v % 2 != 0)) ++v;
        out += platform::AnsiChar(v);
    }
    return out;
}

QString Kodiraj_so_Kluc(const QString &text, const QString &key) {
    if (key.size() < text.size()) platform::Raise(platform::errInvalidCall);
    const QByteArray t = codes(text), kk = codes(key.left(text.size()));
    QString out;
    out.reserve(text.size());
    int s = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const int x = uchar(t[i]);
        const int k = uchar(kk[i]);
        const int t = std::abs((s + x) ^ Kluc_C1) % (Kluc_C2 + s);
        out += QChar(Kluc_Baza + (((Kluc_C3 + ((Kluc_C4 + k) ^ x)) ^ t) & 63));
        s = (x ^ ((s + ((k + x) ^ Kluc_C5)) & 255)) & 63;
    }
    return out;
}

} // namespace kvshared
