/*
 * Derives and checks salted PBKDF2-HMAC-SHA256 hashes through OpenSSL, and keeps two process-wide
 * atomic counters: the iteration count that new password hashes use, and the total of iterations
 * derived so far. HashSecret draws a 16-byte salt, derives a hash and writes the count, salt and
 * hash into one '$'-separated text. VerifySecret and NeedsRehash read the count back through
 * iterationsOf, and VerifySecret derives again with the stored salt and the stored hash's length
 * before comparing.
 */
#include "platform/crypto.h"

#include <QRandomGenerator>
#include <QStringList>
#include <atomic>
#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace platform {

namespace {

std::atomic<int> passwordIterations{DefaultHashIterations};
std::atomic<qint64> derivedIterations{0};

// The iteration count of a well-formed stored hash, else 0.
int iterationsOf(const QString &stored) {
    const QStringList p = stored.split('$');
    // The text must split into exactly four fields, the first naming the scheme:
    // "pbkdf2-sha256$1000$ab$cd" gives 1000, while a count of 0, a negative count or a field that
    // is not a number gives 0, which every caller takes as malformed.
    if (p.size() != 4 || p[0] != QLatin1String("pbkdf2-sha256")) return 0;
    bool ok = false;
    const int n = p[1].toInt(&ok);
    return ok && n > 0 ? n : 0;
}

} // namespace

int PasswordHashIterations() { return passwordIterations.load(); }

int SetPasswordHashIterationsForTests(int iterations) {
    // exchange stores the new count and returns the old one in one atomic step, so a fixture can
    // put it back later; passing 0 stores DefaultHashIterations.
    return passwordIterations.exchange(iterations > 0 ? iterations : DefaultHashIterations);
}

qint64 DerivedIterations() { return derivedIterations.load(); }

QByteArray Pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length) {
    QByteArray out(length, '\0');
    // Every positive request is counted, even one that then fails because length is below 1 or
    // OpenSSL fails.
    if (iterations > 0) derivedIterations += iterations;
    // A failure returns an empty array rather than the zero-filled buffer.
    if (iterations < 1 || length < 1 ||
        PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), length,
                          reinterpret_cast<unsigned char *>(out.data())) != 1)
        return QByteArray();
    return out;
}

QByteArray RandomBytes(int count) {
    QByteArray b(count, '\0');
    // fillRange writes whole 32-bit words, so it covers only count / 4 of them; for a count of 18
    // that is 16 bytes, and the loop then fills bytes 16 and 17 one at a time.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(b.data()), count / 4);
    for (int i = count / 4 * 4; i < count; ++i) b[i] = char(QRandomGenerator::system()->generate());
    return b;
}

QString HashSecret(const QString &secret, int iterations) {
    const QByteArray salt = RandomBytes(16);
    const QByteArray hash = Pbkdf2Sha256(secret.toUtf8(), salt, iterations);
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(hash.toHex()));
}

bool IsSecretHash(const QString &text) { return iterationsOf(text) > 0; }

bool NeedsRehash(const QString &stored, int iterations) {
    const int n = iterationsOf(stored);
    // A malformed text gives 0 here, so it never counts as needing a rehash.
    return n > 0 && n < iterations;
}

bool VerifySecret(const QString &stored, const QString &secret) {
    const int iterations = iterationsOf(stored);
    if (iterations == 0) return false;
    const QStringList p = stored.split('$');
    const QByteArray salt = QByteArray::fromHex(p[2].toLatin1());
    const QByteArray want = QByteArray::fromHex(p[3].toLatin1());
    // Without this check, an empty hash field would ask for a derivation of length 0, which
    // returns an empty array of the same size as want, and comparing zero bytes would succeed.
    if (want.isEmpty()) return false;
    const QByteArray got = Pbkdf2Sha256(secret.toUtf8(), salt, iterations, int(want.size()));
    return got.size() == want.size() && CRYPTO_memcmp(got.constData(), want.constData(), size_t(got.size())) == 0;
}

} // namespace platform
