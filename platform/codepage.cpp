// Windows-1251: codes 0 to 127 are ASCII, 0xC0 to 0xFF the Cyrillic letters
// А to я in order; the rest is the table below.
#include "platform/codepage.h"

#include "platform/errors.h"

#include <array>

namespace platform {
namespace {

// Characters of codes 0x80 to 0xBF (0 marks the undefined 0x98).
constexpr std::array<char16_t, 64> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
};

// The code is shown as four upper-case hex digits, so U+3B1 appears as "03B1". Because it never
// returns, AnsiBytes stops at the first character that has no code and gives no partial result.
[[noreturn]] void noCode(QChar ch) {
    const QString hex = QString::number(ch.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'));
    Raise(errInvalidCall, QStringLiteral("The character \"") + ch + QStringLiteral("\" (U+") + hex +
                              QStringLiteral(") has no code in the Windows Cyrillic code page (Windows-1251)."));
}

} // namespace

// ASCII passes through. The 64 letters U+0410 to U+044F map by offset, so U+0416 gives 0xC6. Any
// other character is found by searching the 64-entry table, and gets -1 if it is not there.
int AnsiCode(QChar ch) {
    const char16_t u = ch.unicode();
    if (u < 0x80) return u;
    if (u >= 0x0410 && u <= 0x044F) return 0xC0 + (u - 0x0410);
    for (size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == u && u != 0) return int(0x80 + i);
    return -1;
}

// Codes outside 0 to 255 give U+FFFD rather than an error. Codes 0xC0 and up map back by offset,
// so 0xC6 gives U+0416.
QChar AnsiChar(int code) {
    if (code < 0 || code > 0xFF) return QChar(QChar::ReplacementCharacter);
    if (code < 0x80) return QChar(char16_t(code));
    if (code >= 0xC0) return QChar(char16_t(0x0410 + (code - 0xC0)));
    const char16_t u = kHigh[size_t(code - 0x80)];
    return u ? QChar(u) : QChar(QChar::ReplacementCharacter);
}

QByteArray AnsiBytes(QStringView text) {
    QByteArray out;
    out.reserve(text.size());
    for (QChar ch : text) {
        const int code = AnsiCode(ch);
        if (code < 0) noCode(ch);
        out += char(code);
    }
    return out;
}

// The uchar cast matters because char may be signed: without it a byte 0xC0 would arrive as -64
// and decode as U+FFFD.
QString AnsiText(QByteArrayView bytes) {
    QString out;
    out.reserve(bytes.size());
    for (char b : bytes) out += AnsiChar(uchar(b));
    return out;
}

// This is the inverse of ByteText. The check above 0xFF makes the narrowing to char exact.
QByteArray ByteString(QStringView text) {
    QByteArray out;
    out.reserve(text.size());
    for (QChar ch : text) {
        if (ch.unicode() > 0xFF) Raise(errInvalidCall, QStringLiteral("Not a byte string: a character above code 255."));
        out += char(ch.unicode());
    }
    return out;
}

} // namespace platform
