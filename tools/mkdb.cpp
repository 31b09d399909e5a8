// mkdb [--if-missing] FILE KIND DATADIR
// Builds a database file of a kind ("main" or "calls") from DATADIR's SQL
// scripts and gives it the delivered password of that kind. With
// --if-missing an existing file is left untouched.
#include "platform/dao.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <sys/stat.h>

static QString delivered(const QString &dataDir, const QString &key) {
    QFile f(dataDir + "/delivered.ini");
    if (!f.open(QIODevice::ReadOnly)) return QString();
    for (const QByteArray &line : f.readAll().split('\n')) {
        QString s = QString::fromUtf8(line).trimmed();
        if (s.startsWith(key + "=")) return s.mid(key.size() + 1);
    }
    return QString();
}

int main(int argc, char **argv) {
    // The databases it makes are their owner's only.
    ::umask(077);
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool ifMissing = args.removeAll("--if-missing") > 0;
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: mkdb [--if-missing] FILE KIND DATADIR\n");
        return 2;
    }
    const QString file = args[0], kind = args[1], dataDir = args[2];
    if (QFile::exists(file)) {
        if (ifMissing) return 0;
        std::fprintf(stderr, "mkdb: %s exists\n", qPrintable(file));
        return 1;
    }
    const QString password = delivered(dataDir, kind == "main" ? "MainPassword" : "CallsPassword");
    try {
        QStringList scripts;
        for (const char *part : {"-schema.sql", "-content.sql", "-poraki.sql"})
            scripts << dataDir + "/" + kind + part;
        dao::CreateDatabase(file, scripts, password);
    } catch (const dao::Error &e) {
        std::fprintf(stderr, "mkdb: %s: error %ld: %s\n", qPrintable(file), e.Number, qPrintable(e.Description));
        QFile::remove(file);
        return 1;
    }
    return 0;
}
