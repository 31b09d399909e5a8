#include "desktop/common/users.h"

#include "shared/scramble.h"

namespace kolvex {

QString Navodnici(const QString &text) { return u'\'' + QString(text).replace(u'\'', QLatin1String("''")) + u'\''; }

QString Zacuvana_Najava(const QString &login) { return kvshared::encode(login.left(MaxDolzinaNaNajava).toLower()); }

short Nivo_od(const QVariant &v) {
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? short(qBound(-32768, n, 32767)) : 0;
}

} // namespace kolvex
