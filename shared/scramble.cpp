#include "shared/scramble.h"

#include "platform/codepage.h"
#include "platform/errors.h"

#include <array>
#include <cstdlib>

namespace kvshared {

namespace {

// The Windows-1251 codes of a text; error 5 naming a character without one.
QByteArray codes(const QString &text) { return platform::AnsiBytes(text); }

// The scrambled code of c, or -1 for a code encode refuses.
constexpr int scrambledCode(int c) {
    const int e = (c * Multiplier - Shift) % Modulus;
    return e < 0 ? -1 : e;
}

// For each scrambled code the code it came from, -1 where none gives it.
// Multiplier and Modulus are coprime, so only codes Modulus apart could scramble
// alike, and the lower of such a pair is refused: a code that wrapped lands
// on a residue its unwrapped neighbours do not use (with M = 2 and an odd N,
// the odd ones).
constexpr std::array<short, 256> plainCodes() {
    std::array<short, 256> table{};
    table.fill(-1);
    for (int c = 0; c < 256; ++c)
        if (const int e = scrambledCode(c); e >= 0) table[e] = short(c);
    return table;
}
constexpr std::array<short, 256> PlainCodes = plainCodes();

constexpr bool everyCodeComesBack() {
    for (int c = 0; c < 256; ++c)
        if (scrambledCode(c) >= 0 && PlainCodes[scrambledCode(c)] != c) return false;
    return true;
}
static_assert(everyCodeComesBack(), "encode must not give two codes one scrambled code");

} // namespace

QString encode(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (const char c : codes(text)) {
        const int e = scrambledCode(uchar(c));
        if (e < 0) platform::Raise(platform::errInvalidCall);
        out += QChar(char16_t(e));
    }
    return out;
}

QString Decode(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (const char d : platform::ByteString(text)) {
        const int code = uchar(d);
        int v = PlainCodes[code];
        if (v < 0) {
            // No code scrambles to d: (d + A) / M, halves to the even one.
            const int n = code + Shift; // never negative
            v = n / Multiplier;
            const int twiceRest = 2 * (n % Multiplier);
            if (twiceRest > Multiplier || (twiceRest == Multiplier && v % 2 != 0)) ++v;
        }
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
        const int t = std::abs((s + x) ^ KeyC1) % (KeyC2 + s);
        out += QChar(DatabaseKey + (((KeyC3 + ((KeyC4 + k) ^ x)) ^ t) & 63));
        s = (x ^ ((s + ((k + x) ^ KeyC5)) & 255)) & 63;
    }
    return out;
}

} // namespace kvshared
