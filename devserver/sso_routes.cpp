// The exchange of a Firebase identity for the service's own tokens.
#include "dev_routes.h"
#include "dev_server.h"

namespace {

// Answers an OAuth password grant in which the credential is a Firebase ID token sent as a form
// field. The form is checked first, then the token is resolved to a user id and the id to a stored
// user, and tokens are issued last, for that user and a fixed list of scopes. Each failed step
// returns its OAuth error at once, so a refused request never reaches the token issuer.
constexpr char kClientId[] = "Mivano_App";

DevReply exchange(DevServer &server, const DevRequest &request)
{
    if (!request.isForm())
        return DevReply::oauthError(
            QStringLiteral("invalid_request"),
            QStringLiteral("The token request must use the 'application/x-www-form-urlencoded' content type."));
    // An absent field is an empty optional, which compares unequal to the expected text, so a
    // missing client_id is refused just like a wrong one. The grant_type check below works the
    // same way.
    if (request.formValue(QStringLiteral("client_id")) != QLatin1String(kClientId))
        return DevReply::oauthError(QStringLiteral("invalid_grant"),
                                    QStringLiteral("The specified 'client_id' is not valid."));
    if (request.formValue(QStringLiteral("grant_type")) != QLatin1String("password"))
        return DevReply::oauthError(QStringLiteral("unsupported_grant_type"),
                                    QStringLiteral("The specified 'grant_type' is not supported."));

    const QString idToken = request.formValue(QStringLiteral("authToken")).value_or(QString());
    // Both lookups have to succeed: a token that gives an id with no stored user gets the same
    // answer as an unknown token.
    const std::optional<QString> userId = server.firebaseIdentities().userFor(idToken);
    const std::optional<DevUser> user = userId ? server.store().userById(*userId) : std::nullopt;
    if (!user)
        return DevReply::oauthError(QStringLiteral("invalid_grant"),
                                    QStringLiteral("El token de Firebase no es válido."));

    const QStringList scopes{QStringLiteral("openid"), QStringLiteral("offline_access"), QStringLiteral("email"),
                             QStringLiteral("profile"), QStringLiteral("roles"), QStringLiteral("Mivano")};
    const DevIssuedTokens issued = server.tokens().issue(*user, QString::fromLatin1(kClientId), scopes,
                                                         server.baseUrl().toString(), server.nowUtcMs());
    nlohmann::ordered_json body;
    body["access_token"] = issued.accessToken.toStdString();
    body["token_type"] = "Bearer";
    body["expires_in"] = issued.expiresIn;
    body["refresh_token"] = issued.refreshToken.toStdString();
    DevReply reply = DevReply::json(body);
    reply.withHeader("Cache-Control", "no-store").withHeader("Pragma", "no-cache");
    return reply;
}

} // namespace

void registerSsoRoutes(DevServer &server)
{
    server.route("POST", QStringLiteral("/sso_connect/token"),
                 [&server](const DevRequest &request) { return exchange(server, request); });
}
