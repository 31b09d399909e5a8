// Salted slow hashes of secrets (PBKDF2-HMAC-SHA256), kept as one text:
// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>". The iteration count is
// kept with the hash, so hashes made at an older count still verify and can
// be made anew at the current one (NeedsRehash).
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

QByteArray Pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length = 32);
QByteArray RandomBytes(int count);

// Passwords of people (program users, the master login).
constexpr int DefaultHashIterations = 600000;
// A database file's own password check: the programs open their databases
// often, so the check stays quick (a wrong password is still refused).
constexpr int DatabaseHashIterations = 20000;
// A name kept hidden rather than guarded (the master login's user name).
constexpr int NameHashIterations = 1000;

// The count people's passwords are hashed at: DefaultHashIterations, unless
// a test fixture lowered it through SetPasswordHashIterationsForTests.
int PasswordHashIterations();
// For test fixtures alone (the programs never call it): the count above, so
// that a test's logins stay quick; 0 or less restores DefaultHashIterations.
// Returns the count it replaces. Stored hashes keep their own count, so they
// verify whatever this is.
int SetPasswordHashIterationsForTests(int iterations);
// How many PBKDF2 iterations this process has derived so far: what a check
// costs, counted rather than timed, so that a count gone wrong shows on a
// busy machine too.
qint64 DerivedIterations();

// A new salted hash of a secret.
QString HashSecret(const QString &secret, int iterations = PasswordHashIterations());
// Whether a secret matches a stored hash (false for a malformed one).
bool VerifySecret(const QString &stored, const QString &secret);
// Whether a text has the form of a stored hash.
bool IsSecretHash(const QString &text);
// Whether a stored hash was made with fewer iterations than wanted.
bool NeedsRehash(const QString &stored, int iterations = PasswordHashIterations());

} // namespace platform
