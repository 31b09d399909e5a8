// Salted slow hashes of secrets (PBKDF2-HMAC-SHA256), kept as one text:
// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

QByteArray Pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length = 32);
QByteArray RandomBytes(int count);

constexpr int DefaultHashIterations = 20000;
// A new salted hash of a secret.
QString HashSecret(const QString &secret, int iterations = DefaultHashIterations);
// Whether a secret matches a stored hash (false for a malformed one).
bool VerifySecret(const QString &stored, const QString &secret);
// Whether a text has the form of a stored hash.
bool IsSecretHash(const QString &text);

} // namespace platform
