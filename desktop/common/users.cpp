/*
 * Quotes texts for criteria, stores logins encoded in lower case, and reads access levels from row
 * values as shorts.
 */
#include "desktop/common/users.h"

#include "shared/scramble.h"

namespace kolvex {

QString Quotes(const QString &text) { return u'\'' + QString(text).replace(u'\'', QLatin1String("''")) + u'\''; }

QString SavedLogin(const QString &login) { return kvshared::encode(login.left(LoginMaxLength).toLower()); }

short LevelOf(const QVariant &v) {
    bool ok = false;
    const int n = v.toInt(&ok);
    // A number beyond short's range is clamped, so 40000 reads as 32767.
    return ok ? short(qBound(-32768, n, 32767)) : 0;
}

} // namespace kolvex
