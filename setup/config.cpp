/*
 * Reads and writes the setup tool's INI files in the program folder. DefinePaths must run first,
 * because the reader and writer of KVL.INI and KVX.INI take their paths from the shared state.
 * Citaj_Kluc reports any read failure except a missing file or folder, while citaj_ini and the
 * settings reader turn every failure into an empty text. The delivered passwords come from
 * PRELIN.INI through a plain line scan, not the keyed reader.
 */
#include "setup/config.h"

#include "platform/errors.h"
#include "platform/forms.h"
#include "platform/paths.h"
#include "shared/config.h"

#include <QFileInfo>

namespace prelin {

void DefinePaths() {
    state().KvlPath = platform::JoinPath(platform::AppPath(), QStringLiteral("KVL.INI"));
    state().KvxPath = platform::JoinPath(platform::AppPath(), QStringLiteral("KVX.INI"));
}

// The value comes back as stored, still scrambled; callers decode it.
QString Citaj_Kluc(const QString &keyName, const QString &filePath) {
    try {
        return kvshared::ValueFromINI(kvshared::ReadINIFile(filePath), keyName, kvshared::KeyRequest::Anywhere);
    } catch (const platform::RuntimeError &e) {
        // A missing file or folder is a normal case that gives an empty text; any other error
        // number is shown in a message box first.
        if (e.Number == platform::errFileNotFound || e.Number == platform::errPathNotFound) return QString();
        platform::MsgBox("Run-time greska broj " + QString::number(e.Number) + ": " + e.Description);
    }
    return QString();
}

bool Snimi(const QString &keyName, const QString &value, const QString &filePath) {
    return kvshared::Snimi(keyName, value, filePath, kvshared::KeyForm::Scrambled, kvshared::KeyRequest::Anywhere);
}

QString citaj_ini(const QString &Parametar, const QString &datoteka) {
    // Always the program folder's file, whatever the current folder is.
    const QString filePath = platform::JoinPath(platform::AppPath(), QFileInfo(datoteka).fileName());
    // Without the file there is no read to fail, so the result is empty.
    if (!QFileInfo(filePath).isFile()) return QString();
    try {
        return kvshared::ValueFromINI(kvshared::ReadINIFile(filePath), Parametar, kvshared::KeyRequest::Anywhere);
    } catch (const platform::RuntimeError &) {
        return QString();
    }
}

namespace {

QString setting(const char *key) {
    const QString filePath = platform::JoinPath(platform::AppPath(), QStringLiteral("PRELIN.INI"));
    try {
        // One "key=value" a line; LF or CR LF line ends.
        const QString text = kvshared::ReadINIFile(filePath);
        // The first matching line wins. For the key CallsPassword (13 characters), the line
        // "CallsPassword=v1\r" loses its CR and mid(14) gives "v1".
        for (QString line : text.split('\n')) {
            if (line.endsWith('\r')) line.chop(1);
            // The key must start the line exactly, with no spaces before the "=".
            if (line.startsWith(QLatin1String(key) + '=')) return line.mid(int(qstrlen(key)) + 1);
        }
    } catch (const platform::RuntimeError &) {
    }
    return QString();
}

} // namespace

QString DeliveredCallsPassword() { return setting("CallsPassword"); }
QString DeliveredMainPassword() { return setting("MainPassword"); }

} // namespace prelin
