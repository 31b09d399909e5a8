// The program folder and paths in it: what the configuration files and the
// databases need, without the user interface.
#pragma once

#include <QString>

namespace platform {

// The program folder (the folder of the executable), without a trailing '/'.
// Tests may point it elsewhere.
QString AppPath();
void SetAppPath(const QString &path);
// Joins a folder and a file name with one '/'.
QString JoinPath(const QString &folder, const QString &name);

} // namespace platform
