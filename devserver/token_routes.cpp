// The OAuth token endpoint: password and refresh-token grants for the application's
// client, answering as the real authorization server does.
#include "dev_routes.h"
#include "dev_server.h"

#include <QSet>

namespace {

constexpr char kClientId[] = "Mivano_App";

const QSet<QString> &grantableScopes()
{
    static const QSet<QString> scopes = {
        QStringLiteral("openid"), QStringLiteral("offline_access"), QStringLiteral("email"),
        QStringLiteral("profile"), QStringLiteral("roles"), QStringLiteral("Mivano"),
    };
    return scopes;
}

DevReply tokenReply(const DevIssuedTokens &issued)
{
    nlohmann::ordered_json body;
    body["access_token"] = issued.accessToken.toStdString();
    body["token_type"] = "Bearer";
    body["expires_in"] = issued.expiresIn;
    if (!issued.refreshToken.isEmpty())
        body["refresh_token"] = issued.refreshToken.toStdString();
    DevReply reply = DevReply::json(body);
    reply.withHeader("Cache-Control", "no-store").withHeader("Pragma", "no-cache");
    return reply;
}

DevReply passwordGrant(DevServer &server, const DevRequest &request)
{
    const QString userName = request.formValue(QStringLiteral("username")).value_or(QString());
    const std::optional<QString> password = request.formValue(QStringLiteral("password"));
    if (userName.isEmpty() || !password)
        return DevReply::oauthError(QStringLiteral("invalid_request"),
                                    QStringLiteral("The mandatory 'username' and/or 'password' parameters are missing."));

    const QStringList scopes =
        request.formValue(QStringLiteral("scope")).value_or(QString()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &scope : scopes) {
        if (!grantableScopes().contains(scope))
            return DevReply::oauthError(QStringLiteral("invalid_scope"),
                                        QStringLiteral("The specified 'scope' parameter is not valid."));
    }

    // The identity exchange's filler is no password: a client that sends it here
    // confused the two endpoints.
    if (*password == DevFirebaseIdentities::exchangePlaceholder())
        return DevReply::oauthError(QStringLiteral("invalid_grant"),
                                    QStringLiteral("Usuario o contraseña incorrectos."));

    // Passwords are compared exactly; the same text for an unknown account and a
    // wrong password, so sign-in does not reveal which e-mails exist.
    const std::optional<DevUser> user = server.store().userBySignInName(userName);
    if (!user || user->password != *password)
        return DevReply::oauthError(QStringLiteral("invalid_grant"),
                                    QStringLiteral("Usuario o contraseña incorrectos."));

    return tokenReply(server.tokens().issue(*user, QString::fromLatin1(kClientId), scopes,
                                            server.baseUrl().toString(), server.nowUtcMs()));
}

DevReply refreshGrant(DevServer &server, const DevRequest &request)
{
    const QString refreshToken = request.formValue(QStringLiteral("refresh_token")).value_or(QString());
    if (refreshToken.isEmpty())
        return DevReply::oauthError(QStringLiteral("invalid_request"),
                                    QStringLiteral("The mandatory 'refresh_token' parameter is missing."));

    const DevTokens::RefreshGrant grant = server.tokens().refreshGrant(refreshToken);
    switch (grant.state) {
    case DevTokens::RefreshState::Unknown:
        return DevReply::oauthError(QStringLiteral("invalid_grant"),
                                    QStringLiteral("The specified refresh token is invalid."));
    case DevTokens::RefreshState::Redeemed:
        // The application recognises this wording: another refresh of its own may
        // already have stored the newer pair.
        return DevReply::oauthError(QStringLiteral("invalid_grant"),
                                    QStringLiteral("The specified refresh token has already been redeemed."));
    case DevTokens::RefreshState::Revoked:
        return DevReply::oauthError(QStringLiteral("invalid_grant"),
                                    QStringLiteral("The specified refresh token is no longer valid."));
    case DevTokens::RefreshState::Active:
        break;
    }
    if (grant.clientId != QLatin1String(kClientId))
        return DevReply::oauthError(QStringLiteral("invalid_grant"),
                                    QStringLiteral("The specified refresh token cannot be used by this client."));

    // The new access token carries the account as it is now (a role may have changed).
    const std::optional<DevUser> user = server.store().userById(grant.userId);
    if (!user)
        return DevReply::oauthError(QStringLiteral("invalid_grant"),
                                    QStringLiteral("The account of this refresh token no longer exists."));

    server.tokens().redeem(refreshToken);
    return tokenReply(server.tokens().issue(*user, grant.clientId, grant.scopes, server.baseUrl().toString(),
                                            server.nowUtcMs()));
}

DevReply tokenEndpoint(DevServer &server, const DevRequest &request)
{
    if (!request.isForm())
        return DevReply::oauthError(
            QStringLiteral("invalid_request"),
            QStringLiteral("The token request must use the 'application/x-www-form-urlencoded' content type."));

    // An unknown client is refused like a bad grant, so the application treats it
    // as a failed sign-in rather than a passing network problem.
    if (request.formValue(QStringLiteral("client_id")) != QLatin1String(kClientId))
        return DevReply::oauthError(QStringLiteral("invalid_grant"),
                                    QStringLiteral("The specified 'client_id' is not valid."));

    const QString grantType = request.formValue(QStringLiteral("grant_type")).value_or(QString());
    if (grantType == QLatin1String("password"))
        return passwordGrant(server, request);
    if (grantType == QLatin1String("refresh_token"))
        return refreshGrant(server, request);
    return DevReply::oauthError(QStringLiteral("unsupported_grant_type"),
                                QStringLiteral("The specified 'grant_type' is not supported."));
}

} // namespace

void registerTokenRoutes(DevServer &server)
{
    server.route("POST", QStringLiteral("/connect/token"),
                 [&server](const DevRequest &request) { return tokenEndpoint(server, request); });
}
