#pragma once

#include "app_export.h"

#include <QByteArray>
#include <QString>

namespace platform {

// A cryptographically secure source of random bytes (PKCE verifiers, OAuth
// states, Apple nonces). Never a seeded or process-global generator.
class APP_EXPORT SecureRandom
{
public:
    virtual ~SecureRandom();
    virtual QByteArray bytes(int count) = 0;

    // `count` random bytes as unpadded base64url.
    QString urlSafe(int count);
    // `count` random bytes as lower-case hexadecimal, two digits a byte.
    QString hex(int count);
};

// The operating system's generator.
class APP_EXPORT SystemSecureRandom final : public SecureRandom
{
public:
    QByteArray bytes(int count) override;
};

// Unpadded base64url of `data`.
APP_EXPORT QString base64UrlNoPadding(const QByteArray &data);
// SHA-256 of the text's UTF-8 bytes.
APP_EXPORT QByteArray sha256(const QString &text);

} // namespace platform
