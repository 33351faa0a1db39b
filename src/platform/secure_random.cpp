/*
 * Draws bytes from the system's generator and turns bytes into text or a digest; both text forms
 * of a random value start from bytes().
 */
#include "platform/secure_random.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace platform {

SecureRandom::~SecureRandom() = default;

QString SecureRandom::urlSafe(int count)
{
    // 16 bytes give 22 characters, as the two "=" are dropped.
    return base64UrlNoPadding(bytes(count));
}

QString SecureRandom::hex(int count)
{
    return QString::fromLatin1(bytes(count).toHex());
}

QByteArray SystemSecureRandom::bytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    // bounded() excludes its limit, so each uninitialised byte gets a value from 0 to 255.
    for (int i = 0; i < count; ++i)
        out[i] = char(QRandomGenerator::system()->bounded(256));
    return out;
}

QString base64UrlNoPadding(const QByteArray &data)
{
    return QString::fromLatin1(data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QByteArray sha256(const QString &text)
{
    // The raw 32-byte digest of the UTF-8 form, not hex text.
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
}

} // namespace platform
