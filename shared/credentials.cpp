#include "shared/credentials.h"

#include "platform/crypto.h"
#include "platform/paths.h"
#include "shared/scramble.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kvshared {

namespace {

// The two hashes of the master login as the settings file holds them.
struct MasterPostavki {
    QString ime;
    QString lozinka;
    bool postoi() const { return platform::IsSecretHash(ime) && platform::IsSecretHash(lozinka); }
};

// Reads MASTER.INI: key=value lines (CR LF or LF), the first occurrence of a
// key counting; blanks around keys and values, comment lines (";") and
// section lines ("[") are ignored. An unreadable file is no master login.
MasterPostavki procitajMaster() {
    MasterPostavki m;
    QFile f(Pateka_na_Master());
    if (!f.open(QIODevice::ReadOnly)) return m;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QString s = QString::fromLatin1(line).trimmed();
        if (s.isEmpty() || s.startsWith(u';') || s.startsWith(u'[')) continue;
        const qsizetype eq = s.indexOf(u'=');
        if (eq < 0) continue;
        const QString key = s.left(eq).trimmed();
        const QString value = s.mid(eq + 1).trimmed();
        if (key == QLatin1String("MasterName") && m.ime.isNull()) m.ime = value;
        else if (key == QLatin1String("MasterPassword") && m.lozinka.isNull()) m.lozinka = value;
    }
    return m;
}

bool masterIme(const MasterPostavki &m, const QString &login) {
    return m.postoi() && platform::VerifySecret(m.ime, login);
}

// The master login's file as it is written, from the name and password.
QByteArray masterTekst(const QString &login, const QString &password) {
    return "; The master login: salted slow hashes of the lower-case user name and of\r\n"
           "; the password. Written by prelin --set-master; removing the file removes\r\n"
           "; the master login.\r\n"
           "MasterName=" + platform::HashSecret(login.toLower(), platform::NameHashIterations).toLatin1() + "\r\n"
           "MasterPassword=" + platform::HashSecret(password).toLatin1() + "\r\n";
}

// A master login accepted with a hash of an older count is stored anew at the
// current one. The login was accepted: a failure to write changes nothing.
void obnoviMaster(const MasterPostavki &m, const QString &login, const QString &password) {
    if (!platform::NeedsRehash(m.lozinka)) return;
    try {
        Zapisi_Master(login, password);
    } catch (const platform::RuntimeError &) {
    }
}

// Likewise a program user's password, in the user's row.
void obnoviLozinka(dao::Database &db, const QString &kodiran, const QString &stara, const QString &password) {
    if (!platform::NeedsRehash(stara)) return;
    try {
        const auto literal = [](QString t) { return u'\'' + t.replace(u'\'', QLatin1String("''")) + u'\''; };
        db.Execute("UPDATE Programski_Korisnici SET [Password] = " + literal(Hash_na_Lozinka(password)) +
                   " WHERE Login = " + literal(kodiran) + " AND [Password] = " + literal(stara));
    } catch (const platform::RuntimeError &) {
    }
}

short nivo(const QVariant &v) {
    if (!v.isValid() || v.isNull()) return 0;
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? short(qBound(-32768, n, 32767)) : 0;
}

} // namespace

QString Pateka_na_Master() { return platform::JoinPath(platform::AppPath(), QStringLiteral("MASTER.INI")); }

QString Hash_na_Lozinka(const QString &password) { return platform::HashSecret(password); }

bool Master_Najava(const QString &login, const QString &password) {
    const MasterPostavki m = procitajMaster();
    const bool prifatena = masterIme(m, login.toLower()) && platform::VerifySecret(m.lozinka, password);
    if (prifatena) obnoviMaster(m, login, password);
    return prifatena;
}

bool Master_Ime(const QString &login) { return masterIme(procitajMaster(), login.toLower()); }

bool Master_Lozinka(const QString &password) {
    const MasterPostavki m = procitajMaster();
    return m.postoi() && platform::VerifySecret(m.lozinka, password);
}

void Zapisi_Master(const QString &login, const QString &password) {
    if (login.trimmed().isEmpty() || password.isEmpty() || login != login.trimmed()) platform::Raise(platform::errInvalidCall);
    const QString path = Pateka_na_Master();
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) platform::Raise(platform::errPathFileAccess);
    if (!f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) platform::Raise(platform::errPermissionDenied);
    const QByteArray text = masterTekst(login, password);
    if (f.write(text) != text.size()) platform::Raise(platform::errDeviceIO);
    if (!f.commit()) platform::Raise(platform::errPathFileAccess);
}

bool Izbrisi_Master() {
    const QString path = Pateka_na_Master();
    if (!QFileInfo::exists(path)) return false;
    if (!QFile::remove(path)) platform::Raise(platform::errPermissionDenied);
    return true;
}

Najava Proveri_Najava(dao::Database &db, const QString &login, const QString &password,
                      const Greska_vo_Najava &naGreska) {
    Najava n;
    n.Login = login.toLower();

    // The program user of that name: the first row with its scrambled form.
    platform::ResumeNext on([&](const platform::RuntimeError &e) {
        if (!naGreska) throw e;
        naGreska(e);
    });
    QString lozinka, kodiran;
    QVariant red_nivo;
    dao::Recordset rs;
    const bool otvoren = on([&] {
        if (!db.isValid()) platform::Raise(platform::errObjectNotSet);
        rs = db.OpenRecordset(QStringLiteral("SELECT * FROM Programski_Korisnici"), dao::dbOpenDynaset);
    });
    if (otvoren) {
        // A name that has no scrambled form (a control character, a
        // character without a single-byte code) cannot be any user's login.
        bool moze = true;
        try {
            kodiran = encode(n.Login);
        } catch (const platform::RuntimeError &) {
            moze = false;
        }
        if (moze)
            on([&] {
                rs.FindFirst("Login = '" + QString(kodiran).replace(u'\'', QLatin1String("''")) + u'\'');
                n.Najden = !rs.NoMatch();
            });
        if (n.Najden) {
            on([&] { lozinka = rs.Value(QStringLiteral("Password")).toString(); });
            on([&] { red_nivo = rs.Value(QStringLiteral("Nivo")); });
        }
        on([&] { rs.Close(); });
    }

    const MasterPostavki m = procitajMaster();
    if (masterIme(m, n.Login)) {
        // The master name passes with the master password only, even when a
        // program user carries that name.
        if (platform::VerifySecret(m.lozinka, password)) {
            n.Prifatena = true;
            n.Master = true;
            n.Nivo = 5;
            obnoviMaster(m, n.Login, password);
        } else {
            n.Nivo = nivo(red_nivo);
        }
    } else if (n.Najden) {
        n.Prifatena = platform::VerifySecret(lozinka, password);
        n.Nivo = nivo(red_nivo);
        if (n.Prifatena) obnoviLozinka(db, kodiran, lozinka, password);
    }
    return n;
}

} // namespace kvshared
