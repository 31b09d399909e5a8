/*
 * Keeps an optional override of the program folder and builds paths under it: AppPath falls back
 * to the executable's folder until SetAppPath sets another, and an empty SetAppPath drops the
 * override again.
 */
#include "platform/paths.h"

#include <QCoreApplication>
#include <optional>

namespace platform {

namespace {

std::optional<QString> &appPath() {
    static std::optional<QString> path;
    return path;
}

QString withoutTrailingSlash(QString path) {
    // Stops at one character, so a root folder "/" stays "/" and never becomes empty.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

QString AppPath() {
    return withoutTrailingSlash(appPath().value_or(QCoreApplication::applicationDirPath()));
}

void SetAppPath(const QString &path) {
    if (path.isEmpty())
        appPath().reset();
    else
        appPath() = path;
}

QString JoinPath(const QString &folder, const QString &name) {
    if (folder.isEmpty())
        return name;
    QString tail = name;
    while (tail.startsWith(QLatin1Char('/')))
        tail.remove(0, 1);
    const QString head = withoutTrailingSlash(folder);
    // For example "a//" and "/b" give "a/b", and "/" with "b" gives "/b" without a doubled slash.
    return head.endsWith(QLatin1Char('/')) ? head + tail : head + QLatin1Char('/') + tail;
}

} // namespace platform
