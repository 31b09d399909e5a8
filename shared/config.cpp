/*
 * Reads and rewrites the key=value configuration files as byte strings, converting through
 * Windows-1251 only for plain values. findValue locates a key's value for both reading and
 * writing, so the two agree on where a value starts and ends. Snimi rewrites the whole file
 * through QSaveFile. Citaj_INI and Snimi report their own failures, while ReadINIFile raises to
 * its caller. The two start-up checks set paths in the shared state and end the program when a
 * file is missing.
 */
#include "shared/config.h"

#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/forms.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kvshared {

QString ReadINIFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        // The reasons are sought only when the file would not open.
        const QFileInfo info(path);
        if (!info.exists()) {
            const bool folderThere = !path.isEmpty() && info.absoluteDir().exists();
            platform::Raise(folderThere ? platform::errFileNotFound : platform::errPathNotFound);
        }
        platform::Raise(platform::errPathFileAccess);
    }
    // Anything that opened but is not a regular file, such as a folder, counts as an access
    // failure.
    if (!QFileInfo(path).isFile()) platform::Raise(platform::errPathFileAccess);
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) platform::Raise(platform::errDeviceIO);
    return platform::ByteText(bytes);
}

QString PlainValue(const QString &bytes) { return platform::AnsiText(platform::ByteString(bytes)); }

namespace {

// Where the value of a key runs: from the character after "=" to the CR
// that ends it (-1 when none does). The key counts only at the very start of
// the text or right after an LF; valueStart is -1 when it is absent.
struct ValueSpan {
    qsizetype valueStart = -1;
    qsizetype crAfter = -1;
};

ValueSpan findValue(const QString &text, const QString &key, KeyRequest request) {
    const QString withEquals = key + u'=';
    qsizetype keyStart = -1;
    if (request == KeyRequest::Anywhere) {
        keyStart = text.indexOf(withEquals);
        if (keyStart < 0) return {};
    } else {
        // Searching for LF plus the key keeps system= from matching inside xsystem=. The first
        // line has no LF before it, hence the startsWith check.
        keyStart = text.indexOf(u'\n' + withEquals);
        if (keyStart >= 0) ++keyStart;
        else if (text.startsWith(withEquals)) keyStart = 0;
        else return {};
    }
    const qsizetype valueStart = keyStart + withEquals.size();
    // A value on a last line with no CR runs to the end of the text.
    return {valueStart, text.indexOf(u'\r', valueStart)};
}

// Only spaces count for trimming, as the settings were always written.
QString trimSpaces(const QString &s) {
    // Tabs and other blanks stay: " a\t " gives "a\t".
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == u' ') ++b;
    while (e > b && s[e - 1] == u' ') --e;
    return s.mid(b, e - b);
}

QString chopLineEnds(QString s) {
    while (!s.isEmpty() && (s.back() == u'\r' || s.back() == u'\n')) s.chop(1);
    return s;
}

void writeWhole(const QString &path, const QString &text) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        platform::Raise(QFileInfo(path).absoluteDir().exists() ? platform::errPathFileAccess
                                                               : platform::errPathNotFound);
    // A new file, and one that was readable by others before, is its
    // owner's only (the rewrite would otherwise keep the old mode).
    if (!f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        platform::Raise(platform::errPermissionDenied);
    const QByteArray bytes = platform::ByteString(text);
    if (f.write(bytes) != bytes.size()) platform::Raise(platform::errDeviceIO);
    if (!f.commit()) platform::Raise(platform::errPathFileAccess);
}

void endIfMissing(const QString &path, const QString &message) {
    // isFile is false for a folder of that name too, so that also ends the program.
    if (QFileInfo(path).isFile()) return;
    platform::MsgBox(message, platform::vbOKOnly, QStringLiteral("Critical error"));
    platform::EndProgram(platform::ExitFatal);
}

} // namespace

QString Citaj_INI(const QString &key, const QString &path, KeyForm form) {
    QString text;
    platform::ResumeNext on([&](const platform::RuntimeError &e) {
        if (e.Number == platform::errFileNotFound || e.Number == platform::errPathNotFound) {
            platform::MsgBox("Citaj_INI. INI datotekata ne postoi: " + path);
            platform::EndProgram(platform::ExitFatal);
        }
        platform::ReportError(QStringLiteral("Citaj_INI"), e, platform::ReportForm::RunTimeColon);
    });
    on([&] { text = ReadINIFile(path); });
    const QString value = ValueFromINI(text, key);
    return form == KeyForm::Plain ? PlainValue(value) : value;
}

QString ValueFromINI(const QString &text, const QString &key, KeyRequest request) {
    const ValueSpan span = findValue(text, key, request);
    if (span.valueStart < 0) return QString();
    // Given "a=1\r\nb=2", key a gives 1 and key b gives 2, the last running to the end.
    const qsizetype end = span.crAfter >= 0 ? span.crAfter : text.size();
    return text.mid(span.valueStart, end - span.valueStart);
}

bool Snimi(const QString &key, const QString &value, const QString &path, KeyForm form, KeyRequest request) {
    // Checked before anything is read or written, since a line end would split the key=value line
    // in two.
    if (key.contains(u'\r') || key.contains(u'\n') || value.contains(u'\r') || value.contains(u'\n')) return false;
    return platform::ReportAndReturn(
        [&] {
            // The file's own form of the value: Windows-1251 bytes of a plain
            // text, the scrambled bytes as they are.
            const QString trimmed = platform::ByteText(form == KeyForm::Plain ? platform::AnsiBytes(trimSpaces(value))
                                                                                : platform::ByteString(trimSpaces(value)));
            // The key goes through Windows-1251 too, so a character in it without a code fails
            // like one in a plain value.
            const QString line = platform::ByteText(platform::AnsiBytes(key)) + u'=' + trimmed;
            if (!QFileInfo::exists(path)) {
                writeWhole(path, "[Konfiguracija]\r\n" + line + "\r\n");
                return;
            }
            const QString text = ReadINIFile(path);
            const ValueSpan span = findValue(text, key, request);
            QString out;
            if (span.valueStart >= 0) {
                // Only the value is replaced: "a=1\r\nb=2\r\n" with a set to 5 becomes
                // "a=5\r\nb=2\r\n".
                out = text.left(span.valueStart) + trimmed +
                      (span.crAfter >= 0 ? text.mid(span.crAfter) : QString());
                out = chopLineEnds(out) + "\r\n";
            } else {
                // A new key goes at the end, after the trailing line ends are collapsed to one CR
                // LF.
                out = chopLineEnds(text) + "\r\n" + line + "\r\n";
            }
            writeWhole(path, out);
        },
        [&](const platform::RuntimeError &e) {
            platform::ReportError(QStringLiteral("Snimi"), e, platform::ReportForm::RunTimeColon);
        });
}

void Proveri_INI_Datoteka() {
    // Both paths are the program folder joined with a fixed name, kept in the shared state for
    // later readers.
    state().Pateka_INI = platform::JoinPath(platform::AppPath(), QStringLiteral("KVX.INI"));
    endIfMissing(state().Pateka_INI, QStringLiteral("Main INI file not found. Please run prelin.\n\n"
                                            "Terminating Orvel Kolvex."));
}

void Proveri_Glavna_Baza() {
    state().Pateka_Glavna_Baza = platform::JoinPath(platform::AppPath(), QStringLiteral("RIRA_ZO.MDB"));
    endIfMissing(state().Pateka_Glavna_Baza,
                 QStringLiteral("Main database not found. Terminating Orvel Kolvex."));
}

} // namespace kvshared
