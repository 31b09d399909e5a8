// Scrambling of configuration values, logins and passwords (encode/Decode),
// and the keyed tag of the start-up user (Kodiraj_so_Kluc).
//
// All three work on the codes of the Windows Cyrillic code page
// (Windows-1251), one character in, one out. A scrambled value is a byte
// string, kept in a QString one character per byte (codes 0 to 255, see
// platform::ByteText): scrambled codes need not be characters of any code
// page, so it is stored and compared as it is and never passes through a
// code-page conversion. None of them is a cipher: they only keep values from
// being read at a glance. Errors are raised as run-time errors for the
// caller's handler.
#pragma once

#include <QString>

namespace kvshared {

// encode: e = (c * Multiplier - Shift) mod Modulus, the remainder keeping
// the sign of the dividend. Every printable 7-bit code 32..126 lands on an
// even code 42..230 without wrapping, so a scrambled printable text never
// holds CR, LF or a space (a configuration line keeps it whole, and trimming
// cannot eat into it). Codes 137..255 (the Cyrillic letters among them) wrap
// to odd codes, which no code below them gives: no two codes scramble alike,
// and Decode brings every scrambled code back, Cyrillic logins included.
inline constexpr int Multiplier = 2;     // M
inline constexpr int Shift = 22;         // A
inline constexpr int Modulus = 251;      // N

// Kodiraj_so_Kluc: mixing constants and the base of the 64 tag characters
// ('0' .. 'o': printable, never a space or a quote).
inline constexpr int KeyC1 = 45;
inline constexpr int KeyC2 = 2;
inline constexpr int KeyC3 = 27;
inline constexpr int KeyC4 = 15;
inline constexpr int KeyC5 = 58;
inline constexpr int DatabaseKey = 48;   // B

// The scrambled form of a text: a byte string. Raises error 5 for a
// character whose code would go below 0 (control characters up to code 10)
// and, with a description that names it, for a character that has no code
// in Windows-1251.
QString encode(const QString &text);

// The plain form of a scrambled byte string: the exact inverse of encode,
// each code d giving the Windows-1251 code that encode turns into d. A code
// that encode never gives (252, 254 and the odd codes above 237) becomes
// (d + A) / M rounded to the nearest whole number, halves to the even one.
// Raises error 5 for a character above code 255 (no byte string).
QString Decode(const QString &text);

// The tag of a text under a key; the key must be at least as long as the
// text (error 5 otherwise).
QString Kodiraj_so_Kluc(const QString &text, const QString &key);

} // namespace kvshared
