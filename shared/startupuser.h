// The start-up user: the one program user the desktop application accepts
// without asking for a password, named by the first row of
// Programski_Korisnici_bez_Lozinka (its Login, scrambled as in
// Programski_Korisnici, and the tag Avtorizacija).
//
// The tag is encode of Kodiraj_so_Kluc over the user's plain login joined
// with the first 40 hex digits of the digest of the user's stored password
// hash, under the installation's start-up key. The digest changes with every
// new password (a new salt too), so a row written for the old password no
// longer matches. The key is a setting: StartupKey in STARTUP.INI of the
// program folder (data/startup.ini is the delivered one).
#pragma once

#include <QString>

namespace kvshared {

// The settings file of the start-up key: AppPath()/STARTUP.INI.
QString StartupKeyPath();

// The start-up key, "" when the file or the key is missing.
QString StartupUserKey();

// The stored tag (encode form) for a user row's stored Login and Password.
// Raises error 5 when there is no key, the key is shorter than the text, or
// the password is no stored hash.
QString UserAuthorization(const QString &storedLogin, const QString &storedPassword);

} // namespace kvshared
