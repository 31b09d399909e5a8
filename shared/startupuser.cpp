/*
 * Reads the start-up key from STARTUP.INI in the program folder, rereading the file on each call,
 * and derives a user row's authorization tag from the plain login, the first 40 characters of the
 * stored password's digest, and that key.
 */
#include "shared/startupuser.h"

#include "platform/crypto.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "shared/scramble.h"

#include <QFile>

namespace kvshared {

namespace {

constexpr int DigestDigits = 40;

} // namespace

QString StartupKeyPath() { return platform::JoinPath(platform::AppPath(), QStringLiteral("STARTUP.INI")); }

QString StartupUserKey() {
    QFile f(StartupKeyPath());
    if (!f.open(QIODevice::ReadOnly)) return QString();
    for (QByteArray line : f.readAll().split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        // The key may hold any printable character, '=' and ';' too: only
        // the name before the first '=' is looked at, the value is taken whole.
        const qsizetype eq = line.indexOf('=');
        // Lines without '=' are skipped, and so are lines starting with ';' after leading spaces;
        // the first StartupKey line wins.
        if (eq < 0 || line.trimmed().startsWith(';')) continue;
        if (line.left(eq).trimmed() == "StartupKey") return QString::fromLatin1(line.mid(eq + 1));
    }
    return QString();
}

QString UserAuthorization(const QString &storedLogin, const QString &storedPassword) {
    const QString key = StartupUserKey();
    if (key.isEmpty()) platform::Raise(platform::errInvalidCall, QStringLiteral("No start-up key is set."));
    if (!platform::IsSecretHash(storedPassword))
        platform::Raise(platform::errInvalidCall, QStringLiteral("The stored password is no hash."));
    // The digest is the text after the last '$'; a digest shorter than 40 characters raises the
    // same error as a non-hash.
    const QString digest = storedPassword.section(u'$', -1);
    if (digest.size() < DigestDigits) platform::Raise(platform::errInvalidCall, QStringLiteral("The stored password is no hash."));
    return encode(Kodiraj_so_Kluc(Decode(storedLogin) + digest.left(DigestDigits), key));
}

} // namespace kvshared
