// Jet's text order, the collation JET registered on every handle the layer
// opens.
#include "platform/dao.h"
#include "platform/dao_internal.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>
#include <cmath>
#include <optional>
#include <string_view>
#include <sqlite3.h>

namespace dao {

// ---------------------------------------------------------------------------
// Jet's text order

namespace {

// The place of a character in Jet's text order, letters without regard to
// case: characters that are no letter by their code (so digits come before
// letters), the Latin letters, Latin letters with a mark right after their
// base letter, the Cyrillic letters by their code with the letters of the
// Macedonian alphabet that lie apart put after the letter they follow there,
// and everything else by its code.
constexpr quint32 kLatin = 0x1000, kCyrillic = 0x10000, kOther = 0x100000;

quint32 latinWeight(char32_t lower) { return kLatin + quint32(lower - U'a') * 4; }

quint32 cyrillicWeight(char32_t lower) {
    switch (lower) {
    case U'ѓ': return cyrillicWeight(U'д') + 1;
    case U'ѕ': return cyrillicWeight(U'з') + 1;
    case U'ј': return cyrillicWeight(U'и') + 1;
    case U'љ': return cyrillicWeight(U'л') + 1;
    case U'њ': return cyrillicWeight(U'н') + 1;
    case U'ќ': return cyrillicWeight(U'т') + 1;
    case U'џ': return cyrillicWeight(U'ч') + 1;
    default: return kCyrillic + quint32(lower) * 4;
    }
}

quint32 charWeight(char32_t c) {
    if (c < 0x80) {
        if (c >= U'A' && c <= U'Z') c += 0x20;
        return c >= U'a' && c <= U'z' ? latinWeight(c) : quint32(c);
    }
    const char32_t lower = QChar::toLower(c);
    if (lower >= 0x400 && lower <= 0x4ff) return cyrillicWeight(lower);
    if (lower < 0x250 && QChar::isLetter(lower)) {
        const QString d = QChar::decomposition(lower);
        if (!d.isEmpty() && d[0].unicode() < 0x80 && d[0].isLetter()) return latinWeight(d[0].toLower().unicode()) + 1;
    }
    return kOther + quint32(lower);
}

// The ASCII weights, looked up on the common path.
struct AsciiWeights {
    quint32 w[128];
    constexpr AsciiWeights() : w{} {
        for (char32_t c = 0; c < 128; ++c) {
            const char32_t l = c >= U'A' && c <= U'Z' ? c + 0x20 : c;
            w[c] = l >= U'a' && l <= U'z' ? kLatin + quint32(l - U'a') * 4 : quint32(l);
        }
    }
};
constexpr AsciiWeights kAscii;

// The next character of UTF-8 text; a byte that starts no valid sequence
// stands for itself, above every character.
char32_t nextChar(const unsigned char *&p, const unsigned char *end) {
    const unsigned char b = *p++;
    if (b < 0x80) return b;
    int more = b >= 0xf0 && b < 0xf8 ? 3 : b >= 0xe0 ? 2 : b >= 0xc2 && b < 0xe0 ? 1 : -1;
    if (more < 0 || end - p < more) return kOther + 0x110000 + b;
    char32_t c = b & (0x3f >> more);
    for (int k = 0; k < more; ++k) {
        if ((p[k] & 0xc0) != 0x80) return kOther + 0x110000 + b;
        c = (c << 6) | (p[k] & 0x3f);
    }
    p += more;
    return c;
}

} // namespace

int CompareJetText(void *, int na, const void *a, int nb, const void *b) {
    auto *p = static_cast<const unsigned char *>(a), *pe = p + na;
    auto *q = static_cast<const unsigned char *>(b), *qe = q + nb;
    while (p < pe && q < qe) {
        quint32 wa, wb;
        if (*p < 0x80 && *q < 0x80) {
            wa = kAscii.w[*p++];
            wb = kAscii.w[*q++];
        } else {
            wa = charWeight(nextChar(p, pe));
            wb = charWeight(nextChar(q, qe));
        }
        if (wa != wb) return wa < wb ? -1 : 1;
    }
    return p < pe ? 1 : q < qe ? -1 : 0;
}

void RegisterJetCollation(sqlite3 *db) {
    sqlite3_create_collation_v2(db, "JET", SQLITE_UTF8, nullptr, CompareJetText, nullptr);
}

} // namespace dao
