// The one check of a user name and a password that every login of the suite
// uses, and the stored forms it checks against.
//
// Program users are the rows of Programski_Korisnici: Login is the scrambled
// (encode) lower-case user name, by which a user is found; Password is a
// salted slow hash of the password (PasswordHash). The master login is a
// setting of the installation, the file MASTER.INI in the program folder:
//
//     MasterName=<salted hash of the lower-case user name>
//     MasterPassword=<salted hash of the password>
//
// Without the file, or with either key empty or malformed, there is no master
// login. Nothing is cached: a changed or removed file counts at the next check.
//
// Each hash carries its iteration count. A password accepted with a hash of
// an older, lower count is stored anew at the current count: the master
// login's in MASTER.INI, a program user's in its row.
#pragma once

#include "platform/dao.h"
#include "platform/errors.h"

#include <QString>
#include <functional>

namespace kvshared {

// The outcome of a check.
struct LoginName {
    bool Accepted = false;  // the name and the password were accepted
    bool Master = false;    // accepted as the master login
    bool Found = false;     // a program user's row has the typed name
    short Nivo = 0;         // access level: the row's Nivo (0 when unreadable), 5 for the master
    QString Login;          // the typed name in lower case
};

// Reports a failure inside the check (a table that cannot be opened or read).
using LoginError = std::function<void(const platform::RuntimeError &)>;

// Checks a typed name and password against the program users of the call
// database db and the master login:
// - The name is lower-cased. It is the master name when it matches
//   MasterName; then only the master password (compared exactly) is
//   accepted, with level 5, whether or not a program user has that name.
// - Otherwise the first row of Programski_Korisnici whose Login is the
//   scrambled name is the user; the password is accepted when it matches the
//   row's Password hash, and the level is the row's Nivo.
// The caller decides which level is enough. With a reporter, a failure in
// reading the users is reported and counts as no matching row, so that only
// the master login can pass; without one it is thrown. An invalid db counts
// as a failure (error 91). db is not closed.
LoginName CheckLogin(dao::Database &db, const QString &login, const QString &password,
                     const LoginError &naGreska = {});

// Whether the name (lower-cased) and password are the master login.
bool MasterLogin(const QString &login, const QString &password);

// The two halves of the master login on their own, for a gate that checks
// them independently: the name (lower-cased) and the password (exactly).
bool Master_Ime(const QString &login);
bool Master_Lozinka(const QString &password);

// Writes MASTER.INI (readable by its owner only) for a user name and a
// password; the name is kept lower-cased. An empty name or password, or a
// name with blanks around it, is refused with error 5; a file that cannot
// be written raises the file error.
void WriteMaster(const QString &login, const QString &password);
// Removes MASTER.INI: there is no master login after it. False when there
// was none; a file that cannot be removed raises error 70.
bool DeleteMaster();

// The stored form of a program user's password (for writers of
// Programski_Korisnici.Password).
QString PasswordHash(const QString &password);

// The settings file of the master login: AppPath()/MASTER.INI.
QString MasterPath();

} // namespace kvshared
