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
struct MasterSettings {
    QString nameText;
    QString lozinka;
    bool postoi() const { return platform::IsSecretHash(nameText) && platform::IsSecretHash(lozinka); }
};

// Reads MASTER.INI: key=value lines (CR LF or LF), the first occurrence of a
// key counting; blanks around keys and values, comment lines (";") and
// section lines ("[") are ignored. An unreadable file is no master login.
MasterSettings readMaster() {
    MasterSettings m;
    QFile f(MasterPath());
    if (!f.open(QIODevice::ReadOnly)) return m;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QString s = QString::fromLatin1(line).trimmed();
        if (s.isEmpty() || s.startsWith(u';') || s.startsWith(u'[')) continue;
        const qsizetype eq = s.indexOf(u'=');
        if (eq < 0) continue;
        const QString key = s.left(eq).trimmed();
        const QString value = s.mid(eq + 1).trimmed();
        if (key == QLatin1String("MasterName") && m.nameText.isNull()) m.nameText = value;
        else if (key == QLatin1String("MasterPassword") && m.lozinka.isNull()) m.lozinka = value;
    }
    return m;
}

bool masterIme(const MasterSettings &m, const QString &login) {
    return m.postoi() && platform::VerifySecret(m.nameText, login);
}

// The master login's file as it is written, from the name and password.
QByteArray masterFileText(const QString &login, const QString &password) {
    return "; The master login: salted slow hashes of the lower-case user name and of\r\n"
           "; the password. Written by prelin --set-master; removing the file removes\r\n"
           "; the master login.\r\n"
           "MasterName=" + platform::HashSecret(login.toLower(), platform::NameHashIterations).toLatin1() + "\r\n"
           "MasterPassword=" + platform::HashSecret(password).toLatin1() + "\r\n";
}

// A master login accepted with a hash of an older count is stored anew at the
// current one. The login was accepted: a failure to write changes nothing.
void renewMaster(const MasterSettings &m, const QString &login, const QString &password) {
    if (!platform::NeedsRehash(m.lozinka)) return;
    try {
        WriteMaster(login, password);
    } catch (const platform::RuntimeError &) {
    }
}

// Likewise a program user's password, in the user's row.
void renewPassword(dao::Database &db, const QString &encoded, const QString &old, const QString &password) {
    if (!platform::NeedsRehash(old)) return;
    try {
        const auto literal = [](QString t) { return u'\'' + t.replace(u'\'', QLatin1String("''")) + u'\''; };
        db.Execute("UPDATE Programski_Korisnici SET [Password] = " + literal(PasswordHash(password)) +
                   " WHERE Login = " + literal(encoded) + " AND [Password] = " + literal(old));
    } catch (const platform::RuntimeError &) {
    }
}

short level(const QVariant &v) {
    if (!v.isValid() || v.isNull()) return 0;
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? short(qBound(-32768, n, 32767)) : 0;
}

} // namespace

QString MasterPath() { return platform::JoinPath(platform::AppPath(), QStringLiteral("MASTER.INI")); }

QString PasswordHash(const QString &password) { return platform::HashSecret(password); }

bool MasterLogin(const QString &login, const QString &password) {
    const MasterSettings m = readMaster();
    const bool accepted = masterIme(m, login.toLower()) && platform::VerifySecret(m.lozinka, password);
    if (accepted) renewMaster(m, login, password);
    return accepted;
}

bool Master_Ime(const QString &login) { return masterIme(readMaster(), login.toLower()); }

bool Master_Lozinka(const QString &password) {
    const MasterSettings m = readMaster();
    return m.postoi() && platform::VerifySecret(m.lozinka, password);
}

void WriteMaster(const QString &login, const QString &password) {
    if (login.trimmed().isEmpty() || password.isEmpty() || login != login.trimmed()) platform::Raise(platform::errInvalidCall);
    const QString path = MasterPath();
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) platform::Raise(platform::errPathFileAccess);
    if (!f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) platform::Raise(platform::errPermissionDenied);
    const QByteArray text = masterFileText(login, password);
    if (f.write(text) != text.size()) platform::Raise(platform::errDeviceIO);
    if (!f.commit()) platform::Raise(platform::errPathFileAccess);
}

bool DeleteMaster() {
    const QString path = MasterPath();
    if (!QFileInfo::exists(path)) return false;
    if (!QFile::remove(path)) platform::Raise(platform::errPermissionDenied);
    return true;
}

LoginName CheckLogin(dao::Database &db, const QString &login, const QString &password,
                     const LoginError &naGreska) {
    LoginName n;
    n.Login = login.toLower();

    // The program user of that name: the first row with its scrambled form.
    platform::ResumeNext on([&](const platform::RuntimeError &e) {
        if (!naGreska) throw e;
        naGreska(e);
    });
    QString lozinka, encoded;
    QVariant rowLevel;
    dao::Recordset rs;
    const bool isOpen = on([&] {
        if (!db.isValid()) platform::Raise(platform::errObjectNotSet);
        rs = db.OpenRecordset(QStringLiteral("SELECT * FROM Programski_Korisnici"), dao::dbOpenDynaset);
    });
    if (isOpen) {
        // A name that has no scrambled form (a control character, a
        // character without a single-byte code) cannot be any user's login.
        bool can = true;
        try {
            encoded = encode(n.Login);
        } catch (const platform::RuntimeError &) {
            can = false;
        }
        if (can)
            on([&] {
                rs.FindFirst("Login = '" + QString(encoded).replace(u'\'', QLatin1String("''")) + u'\'');
                n.Found = !rs.NoMatch();
            });
        if (n.Found) {
            on([&] { lozinka = rs.Value(QStringLiteral("Password")).toString(); });
            on([&] { rowLevel = rs.Value(QStringLiteral("Nivo")); });
        }
        on([&] { rs.Close(); });
    }

    const MasterSettings m = readMaster();
    if (masterIme(m, n.Login)) {
        // The master name passes with the master password only, even when a
        // program user carries that name.
        if (platform::VerifySecret(m.lozinka, password)) {
            n.Accepted = true;
            n.Master = true;
            n.Nivo = 5;
            renewMaster(m, n.Login, password);
        } else {
            n.Nivo = level(rowLevel);
        }
    } else if (n.Found) {
        n.Accepted = platform::VerifySecret(lozinka, password);
        n.Nivo = level(rowLevel);
        if (n.Accepted) renewPassword(db, encoded, lozinka, password);
    }
    return n;
}

} // namespace kvshared
