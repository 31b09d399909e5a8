#include "capture/queue.h"

#include "platform/errors.h"
#include "platform/forms.h"

#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <unistd.h>

namespace sentrel {

namespace {

std::vector<Zapis_vo_Redica> gQueue;
qint64 gNext = 1;
bool gLoaded = false;

const char kHeader[] = "SENTREL-QUEUE 1 ";

QString escape(const QString &s) {
    QString out;
    out.reserve(s.size() + 8);
    for (QChar c : s) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default: out += c;
        }
    }
    return out;
}

QString unescape(const QString &s) {
    QString out;
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 >= s.size()) {
            out += s[i];
            continue;
        }
        const QChar n = s[++i];
        out += n == 'r' ? QChar('\r') : n == 'n' ? QChar('\n') : n == 't' ? QChar('\t') : n;
    }
    return out;
}

QByteArray entryLine(const Zapis_vo_Redica &z) {
    return (QString::number(z.broj) + '\t' + z.primen.toString(Qt::ISODateWithMs) + '\t' + escape(z.linija) + '\n').toUtf8();
}

void syncFolder(const QString &file) {
    const int fd = ::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Writes the whole queue anew beside the file and renames it over it.
void rewrite() {
    const QString path = Pateka_na_Redica();
    const QString temp = path + ".new";
    QFile f(temp);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) platform::Raise(platform::errPathFileAccess);
    QByteArray bytes = QByteArray(kHeader) + QByteArray::number(gNext) + '\n';
    for (const Zapis_vo_Redica &z : gQueue) bytes += entryLine(z);
    if (f.write(bytes) != bytes.size() || !f.flush() || ::fsync(f.handle()) != 0) {
        f.close();
        QFile::remove(temp);
        platform::Raise(platform::errDeviceIO);
    }
    f.close();
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temp);
        platform::Raise(platform::errPathFileAccess);
    }
    syncFolder(path);
}

} // namespace

QString Pateka_na_Redica() { return platform::JoinPath(platform::AppPath(), QStringLiteral("QUEUE.TXT")); }

void Vcitaj_Redica() {
    gQueue.clear();
    gNext = 1;
    gLoaded = true;
    QFile f(Pateka_na_Redica());
    if (!f.open(QIODevice::ReadOnly)) return;
    const QList<QByteArray> lines = f.readAll().split('\n');
    // The last piece is what follows the last line end: empty, or a line
    // whose writing was cut short, which never counted as taken.
    for (int i = 0; i + 1 < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines[i]);
        if (i == 0 && line.startsWith(QLatin1String(kHeader))) {
            gNext = std::max(gNext, line.mid(int(sizeof kHeader) - 1).toLongLong());
            continue;
        }
        const QStringList parts = line.split('\t');
        if (parts.size() < 3) continue;
        Zapis_vo_Redica z;
        bool ok = false;
        z.broj = parts[0].toLongLong(&ok);
        if (!ok) continue;
        z.primen = QDateTime::fromString(parts[1], Qt::ISODateWithMs);
        z.linija = unescape(parts.mid(2).join('\t'));
        gNext = std::max(gNext, z.broj + 1);
        gQueue.push_back(z);
    }
}

bool Redica_Prazna() {
    if (!gLoaded) Vcitaj_Redica();
    return gQueue.empty();
}

const std::vector<Zapis_vo_Redica> &Redica() {
    if (!gLoaded) Vcitaj_Redica();
    return gQueue;
}

void Dodadi_vo_Redica(const std::vector<std::pair<QString, QDateTime>> &linii) {
    if (!gLoaded) Vcitaj_Redica();
    if (linii.empty()) return;
    const QString path = Pateka_na_Redica();
    const bool created = !QFileInfo::exists(path);
    if (created) rewrite();
    std::vector<Zapis_vo_Redica> added;
    QByteArray bytes;
    qint64 next = gNext;
    for (const auto &[linija, primen] : linii) {
        added.push_back({next++, primen, linija});
        bytes += entryLine(added.back());
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) platform::Raise(platform::errPathFileAccess);
    if (f.write(bytes) != bytes.size() || !f.flush() || ::fsync(f.handle()) != 0) {
        f.close();
        // Whatever reached the file without its line end is skipped at loading;
        // a whole entry that did reach it is rewritten away here.
        try {
            rewrite();
        } catch (const platform::RuntimeError &) {
        }
        platform::Raise(platform::errDeviceIO);
    }
    gNext = next;
    gQueue.insert(gQueue.end(), added.begin(), added.end());
}

void Otstrani_do(qint64 broj) {
    if (!gLoaded) Vcitaj_Redica();
    const auto before = gQueue.size();
    std::erase_if(gQueue, [broj](const Zapis_vo_Redica &z) { return z.broj <= broj; });
    if (gQueue.size() != before) rewrite();
}

void Zaboravi_Redica() {
    gQueue.clear();
    gNext = 1;
    gLoaded = false;
}

} // namespace sentrel
