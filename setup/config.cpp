#include "setup/config.h"

#include "platform/errors.h"
#include "platform/forms.h"
#include "platform/paths.h"
#include "shared/config.h"

#include <QFileInfo>

namespace prelin {

void Definiraj_Pateki() {
    state().Pateka_KVL = platform::JoinPath(platform::AppPath(), QStringLiteral("KVL.INI"));
    state().Pateka_KVX = platform::JoinPath(platform::AppPath(), QStringLiteral("KVX.INI"));
}

QString Citaj_Kluc(const QString &kluc, const QString &pateka) {
    try {
        return kvshared::Vrednost_od_INI(kvshared::Procitaj_INI_Datoteka(pateka), kluc, kvshared::Baranje_na_Kluc::Bilo_Kade);
    } catch (const platform::RuntimeError &e) {
        if (e.Number == platform::errFileNotFound || e.Number == platform::errPathNotFound) return QString();
        platform::MsgBox("Run-time greska broj " + QString::number(e.Number) + ": " + e.Description);
    }
    return QString();
}

bool Snimi(const QString &kluc, const QString &vrednost, const QString &pateka) {
    return kvshared::Snimi(kluc, vrednost, pateka, kvshared::KeyForm::Scrambled, kvshared::Baranje_na_Kluc::Bilo_Kade);
}

QString citaj_ini(const QString &Parametar, const QString &datoteka) {
    // Always the program folder's file, whatever the current folder is.
    const QString pateka = platform::JoinPath(platform::AppPath(), QFileInfo(datoteka).fileName());
    if (!QFileInfo(pateka).isFile()) return QString();
    try {
        return kvshared::Vrednost_od_INI(kvshared::Procitaj_INI_Datoteka(pateka), Parametar, kvshared::Baranje_na_Kluc::Bilo_Kade);
    } catch (const platform::RuntimeError &) {
        return QString();
    }
}

namespace {

QString setting(const char *key) {
    const QString pateka = platform::JoinPath(platform::AppPath(), QStringLiteral("PRELIN.INI"));
    try {
        // One "key=value" a line; LF or CR LF line ends.
        const QString text = kvshared::Procitaj_INI_Datoteka(pateka);
        for (QString line : text.split('\n')) {
            if (line.endsWith('\r')) line.chop(1);
            if (line.startsWith(QLatin1String(key) + '=')) return line.mid(int(qstrlen(key)) + 1);
        }
    } catch (const platform::RuntimeError &) {
    }
    return QString();
}

} // namespace

QString Dostavena_Lozinka_Razgovori() { return setting("CallsPassword"); }
QString Dostavena_Lozinka_Glavna() { return setting("MainPassword"); }

} // namespace prelin
