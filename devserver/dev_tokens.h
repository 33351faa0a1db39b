#pragma once

#include "dev_store.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

// What the token endpoint hands out for one sign-in or refresh.
struct DevIssuedTokens
{
    QString accessToken;
    QString refreshToken; // empty unless "offline_access" was granted
    int expiresIn = 0;    // seconds
};

// What a valid access token stands for.
struct DevAccessGrant
{
    QString userId;
    QString clientId;
    QStringList scopes;
    qint64 expiresAtSecs = 0;
};

// The tokens the stand-in back-end has issued. Access tokens are JWT-shaped
// (header.payload.signature, base64url) and carry the claims the application reads;
// they are checked by looking them up, so a token is good only if this server
// issued it, it has not expired and it was not revoked. Refresh tokens are opaque
// and rotate: each one can be redeemed once.
class DevTokens
{
public:
    enum class RefreshState { Unknown, Active, Redeemed, Revoked };

    struct RefreshGrant
    {
        RefreshState state = RefreshState::Unknown;
        QString userId;
        QString clientId;
        QStringList scopes;
    };

    enum class AccessState { Missing, Unknown, Expired, Revoked, Valid };

    struct AccessCheck
    {
        AccessState state = AccessState::Missing;
        DevAccessGrant grant; // filled when Valid
    };

    DevTokens();

    static constexpr int defaultLifetimeSeconds = 3600;
    void setAccessLifetimeSeconds(int seconds) { _lifetimeSeconds = seconds; }
    int accessLifetimeSeconds() const { return _lifetimeSeconds; }

    // Issues an access token (and a refresh token when "offline_access" is among the
    // scopes) for the account, with "exp" counted from `nowUtcMs`.
    DevIssuedTokens issue(const DevUser &user, const QString &clientId, const QStringList &scopes,
                          const QString &issuer, qint64 nowUtcMs);

    RefreshGrant refreshGrant(const QString &refreshToken) const;
    // Marks an active refresh token as used; a second redemption is refused.
    void redeem(const QString &refreshToken);

    AccessCheck checkAccessToken(const QString &accessToken, qint64 nowUtcMs) const;

    void revokeRefreshTokens();
    void revokeAccessTokens();
    void clear();

    // The payload of a JWT-shaped token, or absent when it has none that reads as a
    // JSON object.
    static std::optional<nlohmann::ordered_json> claimsOf(const QString &token);

private:
    struct AccessRecord
    {
        DevAccessGrant grant;
        bool revoked = false;
    };

    QString signedToken(const nlohmann::ordered_json &claims) const;

    QByteArray _signingKey;
    int _lifetimeSeconds = defaultLifetimeSeconds;
    QHash<QString, AccessRecord> _access;
    QHash<QString, RefreshGrant> _refresh;
};
