#include "platform/crypto.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>

namespace platform {

QByteArray Pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length) {
    QByteArray out;
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    for (quint32 block = 1; out.size() < length; ++block) {
        QByteArray msg = salt;
        msg.append(char(block >> 24)).append(char(block >> 16)).append(char(block >> 8)).append(char(block));
        mac.reset();
        mac.addData(msg);
        QByteArray u = mac.result();
        QByteArray t = u;
        for (int i = 1; i < iterations; ++i) {
            mac.reset();
            mac.addData(u);
            u = mac.result();
            for (int k = 0; k < t.size(); ++k) t[k] = char(t[k] ^ u[k]);
        }
        out += t;
    }
    return out.left(length);
}

QByteArray RandomBytes(int count) {
    QByteArray b(count, '\0');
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

bool IsSecretHash(const QString &text) {
    const QStringList p = text.split('$');
    return p.size() == 4 && p[0] == QLatin1String("pbkdf2-sha256") && p[1].toInt() > 0;
}

bool VerifySecret(const QString &stored, const QString &secret) {
    if (!IsSecretHash(stored)) return false;
    const QStringList p = stored.split('$');
    const QByteArray salt = QByteArray::fromHex(p[2].toLatin1());
    const QByteArray want = QByteArray::fromHex(p[3].toLatin1());
    const QByteArray got = Pbkdf2Sha256(secret.toUtf8(), salt, p[1].toInt(), want.size());
    // Compare in constant time.
    if (got.size() != want.size() || want.isEmpty()) return false;
    unsigned char diff = 0;
    for (int i = 0; i < got.size(); ++i) diff |= static_cast<unsigned char>(got[i] ^ want[i]);
    return diff == 0;
}

} // namespace platform
