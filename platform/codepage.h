// The Windows Cyrillic code page (Windows-1251): the single-byte codes the
// configuration files and the scrambled values are made of.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringView>

namespace platform {

// The code of a character in Windows-1251, or -1 when it has none.
int AnsiCode(QChar ch);
// The character of a code; U+FFFD for the one code the page leaves undefined
// (0x98).
QChar AnsiChar(int code);

// The bytes of a text in Windows-1251. A character without a code raises
// run-time error 5 with a description that names it.
QByteArray AnsiBytes(QStringView text);
// The text of Windows-1251 bytes.
QString AnsiText(QByteArrayView bytes);

// A byte string kept in a QString, one character per byte (codes 0 to 255),
// and back: how file contents and scrambled values travel without passing
// through a code page. ByteString raises error 5 for a character above 255.
inline QString ByteText(QByteArrayView bytes) { return QString::fromLatin1(bytes); }
QByteArray ByteString(QStringView text);

} // namespace platform
