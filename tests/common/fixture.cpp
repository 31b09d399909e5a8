#include "common/fixture.h"

#include "platform/dao.h"
#include "platform/forms.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace fixture {

static QString delivered(const QString &key) {
    QFile f(QStringLiteral(DATA_DIR "/delivered.ini"));
    if (!f.open(QIODevice::ReadOnly)) return QString();
    for (const QByteArray &line : f.readAll().split('\n')) {
        QString s = QString::fromUtf8(line).trimmed();
        if (s.startsWith(key + "=")) return s.mid(key.size() + 1);
    }
    return QString();
}

QString MainPassword() { return delivered("MainPassword"); }
QString CallsPassword() { return delivered("CallsPassword"); }

QStringList Scripts(const QString &kind) {
    QStringList files;
    for (const char *part : {"-schema.sql", "-content.sql", "-poraki.sql"})
        files << QStringLiteral(DATA_DIR "/") + kind + part;
    return files;
}

ProgramFolder::ProgramFolder() : oldAppPath_(platform::AppPath()) { platform::SetAppPath(dir_.path()); }
ProgramFolder::~ProgramFolder() {
    dao::ReleaseConnections();
    platform::SetAppPath(oldAppPath_);
}

QString ProgramFolder::file(const QString &name) const { return dir_.path() + "/" + name; }

QString ProgramFolder::makeMainDb(const QString &name, const QString &password) {
    dao::CreateDatabase(file(name), Scripts("main"), password);
    return file(name);
}

QString ProgramFolder::makeCallsDb(const QString &name, const QString &password) {
    dao::CreateDatabase(file(name), Scripts("calls"), password);
    return file(name);
}

QString ProgramFolder::writeIni(const QString &name, const std::vector<std::pair<QString, QString>> &keys) {
    QByteArray bytes = "[Konfiguracija]\r\n";
    for (const auto &[k, v] : keys) bytes += (k + "=" + v).toLatin1() + "\r\n";
    return writeFile(name, bytes);
}

QString ProgramFolder::writeFile(const QString &name, const QByteArray &bytes) {
    QFile f(file(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QString();
    f.write(bytes);
    return file(name);
}

QByteArray ProgramFolder::readFile(const QString &name) const {
    QFile f(file(name));
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return f.readAll();
}

} // namespace fixture
