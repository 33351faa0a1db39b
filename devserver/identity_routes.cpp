// The outside identity providers: Google's OAuth endpoints, Apple's hand-off
// through the service, Firebase Authentication's REST API, and the deletion of
// an account.
#include "dev_routes.h"
#include "dev_server.h"

#include <QCryptographicHash>
#include <QUrl>

namespace {

using Json = nlohmann::ordered_json;

// The URL-safe alphabet without '=' padding, which is how a PKCE S256 challenge is written. The 32
// bytes of a SHA-256 hash become 43 characters. Padding left on would make the comparisons in
// googleToken and appleRedeem fail.
QString base64Url(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Returns the 32 raw bytes; the caller picks the encoding, base64Url for the code challenges and
// hex for Apple's nonce.
QByteArray sha256(const QString &text)
{
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
}

// Reads a text member without throwing: no body, a body that is not an object, a missing key and a
// value of another type all give a null QString. Callers therefore can't tell these cases apart.
QString jsonText(const std::optional<Json> &json, const char *key)
{
    if (!json || !json->is_object())
        return QString();
    const auto it = json->find(key);
    if (it == json->end() || !it->is_string())
        return QString();
    return QString::fromStdString(it->get<std::string>());
}

// Escapes a value for the redirect's query, so a state such as "a&b" travels as "a%26b" and
// doesn't split into two parameters.
QByteArray encoded(const QString &text)
{
    return QUrl::toPercentEncoding(text);
}

// ---- Google -------------------------------------------------------------------------------

DevReply googleAuthorize(DevServer &server, const DevRequest &request)
{
    DevIdentityProviders &providers = server.identityProviders();
    const QString redirectUri = request.queryValue(QStringLiteral("redirect_uri")).value_or(QString());
    const QString state = request.queryValue(QStringLiteral("state")).value_or(QString());
    if (request.queryValue(QStringLiteral("client_id")) != DevIdentityProviders::googleClientId() ||
        request.queryValue(QStringLiteral("response_type")) != QStringLiteral("code") ||
        request.queryValue(QStringLiteral("code_challenge_method")) != QStringLiteral("S256") ||
        !redirectUri.startsWith(QStringLiteral("http://127.0.0.1:")))
        return DevReply::text(400, "Error 400: invalid_request");
    // The parameters are added after a '?', so the redirect address must not carry a query of its
    // own. Both outcomes return the caller's state, which lets it match the answer to its request.
    QByteArray location = redirectUri.toUtf8();
    if (!providers.googleConsents) {
        location += "?error=access_denied&state=" + encoded(state);
    } else {
        // The code carries what googleToken compares later: the redirect address and the
        // challenge. The email is fixed at this moment, so changing googleEmail afterwards doesn't
        // affect codes already issued.
        DevIdentityProviders::GoogleCode code;
        code.clientId = DevIdentityProviders::googleClientId();
        code.redirectUri = redirectUri;
        code.challenge = request.queryValue(QStringLiteral("code_challenge")).value_or(QString());
        code.email = providers.googleEmail;
        location += "?state=" + encoded(state) + "&code=" + encoded(providers.issueGoogleCode(code)) +
                    "&scope=email%20profile%20openid";
    }
    DevReply reply = DevReply::empty(302);
    reply.withHeader("Location", location);
    return reply;
}

// Trades the code from googleAuthorize for tokens. The form, the grant type and the client are
// checked before the code is taken, so a request refused for one of those leaves the code
// untouched.
DevReply googleToken(DevServer &server, const DevRequest &request)
{
    DevIdentityProviders &providers = server.identityProviders();
    if (!request.isForm())
        return DevReply::oauthError(QStringLiteral("invalid_request"), QStringLiteral("Invalid request"));
    if (request.formValue(QStringLiteral("grant_type")) != QStringLiteral("authorization_code"))
        return DevReply::oauthError(QStringLiteral("unsupported_grant_type"), QStringLiteral("Invalid grant_type"));
    // The secret is compared only when a test has set requiredGoogleSecret; a request without
    // client_secret then fails as well, since an empty optional never equals a text.
    if (request.formValue(QStringLiteral("client_id")) != DevIdentityProviders::googleClientId() ||
        (providers.requiredGoogleSecret &&
         request.formValue(QStringLiteral("client_secret")) != *providers.requiredGoogleSecret))
        return DevReply::json(401, Json{{"error", "invalid_client"}, {"error_description", "Unauthorized"}});
    const auto code = providers.takeGoogleCode(request.formValue(QStringLiteral("code")).value_or(QString()));
    const QString verifier = request.formValue(QStringLiteral("code_verifier")).value_or(QString());
    // The verifier, hashed and encoded, must give the challenge sent to googleAuthorize, which
    // ties the exchange to whoever began the sign-in. The test of `code` comes first because the
    // others dereference it.
    if (!code || code->redirectUri != request.formValue(QStringLiteral("redirect_uri")) ||
        base64Url(sha256(verifier)) != code->challenge)
        return DevReply::oauthError(QStringLiteral("invalid_grant"), QStringLiteral("Bad Request"));
    Json body;
    // signInWithIdp accepts the Google credential only with both of these tokens: the id token
    // leads to the email, and the access token must be one issued here.
    body["access_token"] = providers.issueGoogleAccessToken().toStdString();
    body["expires_in"] = 3599;
    body["id_token"] = providers.issueGoogleIdToken(code->email).toStdString();
    body["scope"] = "openid https://www.googleapis.com/auth/userinfo.email";
    body["token_type"] = "Bearer";
    return DevReply::json(body);
}

// ---- Firebase -----------------------------------------------------------------------------

DevReply firebaseError(int status, const QString &message)
{
    Json body;
    // The status is given twice, as the HTTP status and as "code" in the body. Clients tell errors
    // apart by "message".
    body["error"] = {{"code", status}, {"message", message.toStdString()}, {"errors", Json::array()}};
    return DevReply::json(status, body);
}

// A request without a key fails too, since an empty optional differs from the expected key.
bool firebaseKeyOk(const DevRequest &request)
{
    return request.queryValue(QStringLiteral("key")) == DevIdentityProviders::firebaseApiKey();
}

// Builds the signed-in reply. The id token is minted for the store's user, not for the Firebase
// uid, so the two have to be linked separately.
Json firebaseSession(DevServer &server, const DevIdentityProviders::FirebaseAccount &account)
{
    DevIdentityProviders &providers = server.identityProviders();
    const QString idToken = server.firebaseIdentities().mint(account.devUserId);
    // Links the token to the uid. Without this, accountOfIdToken would not find the account and
    // updates or deletion with this token would be refused.
    providers.rememberIdToken(idToken, account.uid);
    Json body;
    body["localId"] = account.uid.toStdString();
    body["email"] = account.email.toStdString();
    body["displayName"] = account.displayName.toStdString();
    body["idToken"] = idToken.toStdString();
    body["refreshToken"] = providers.issueFirebaseRefreshToken(account.uid).toStdString();
    // A text here, unlike the number in Google's token reply; Firebase's REST API writes this
    // duration as a string.
    body["expiresIn"] = "3600";
    body["providerId"] = account.providerId.toStdString();
    return body;
}

// Proves the credential first, reduces it to an email, and only then touches the store: find or
// create the user, link a Firebase account to it, open a session. A refused credential thus leaves
// no user behind.
DevReply signInWithIdp(DevServer &server, const DevRequest &request)
{
    DevIdentityProviders &providers = server.identityProviders();
    if (!firebaseKeyOk(request))
        return firebaseError(400, QStringLiteral("API key not valid. Please pass a valid API key."));
    // The credential is a URL-encoded form held as a string inside the JSON body, so it is decoded
    // a second time.
    const DevRequest::Pairs postBody = DevRequest::decodeForm(jsonText(request.json, "postBody").toUtf8());
    // The first pair with the key wins; an absent key gives an empty text.
    const auto field = [&](const char *key) {
        for (const auto &pair : postBody)
            if (pair.first == QLatin1String(key))
                return pair.second;
        return QString();
    };
    const QString providerId = field("providerId");
    const QString idToken = field("id_token");
    QString email;
    if (providerId == QStringLiteral("google.com")) {
        const auto google = providers.googleEmailFor(idToken);
        if (!google || !providers.isGoogleAccessToken(field("access_token")))
            return firebaseError(400, QStringLiteral("INVALID_IDP_RESPONSE : The supplied auth credential is malformed."));
        email = *google;
    } else if (providerId == QStringLiteral("apple.com")) {
        const auto apple = providers.appleIdToken(idToken);
        // The client sends the nonce in the clear while the token holds its hash. toHex() writes
        // lower case and the comparison is case-sensitive, so the hash given to appleStart must be
        // lower-case hex.
        const QString nonceHash = QString::fromLatin1(sha256(field("nonce")).toHex());
        // The empty nonce is refused explicitly because an empty text also has a valid SHA-256
        // hash, which could otherwise match.
        if (!apple || field("nonce").isEmpty() || apple->nonceHash != nonceHash)
            return firebaseError(400, QStringLiteral("INVALID_IDP_RESPONSE : Nonce is missing or does not match."));
        email = apple->email;
    } else {
        return firebaseError(400, QStringLiteral("OPERATION_NOT_ALLOWED : The identity provider is not enabled."));
    }

    // Answers without any token, and before the lookup below, so a conflicting email creates
    // neither a user nor an account.
    if (providers.conflictingEmails.contains(email)) {
        Json body;
        body["needConfirmation"] = true;
        body["email"] = email.toStdString();
        body["providerId"] = providerId.toStdString();
        return DevReply::json(body);
    }

    std::optional<DevUser> user = server.store().userBySignInName(email);
    if (!user) {
        // A first sign-in makes an account without a role.
        DevUser created;
        created.email = email;
        // The part before the first '@'; a text without '@' is kept whole.
        created.userName = email.section(QLatin1Char('@'), 0, 0);
        user = server.store().addUser(created);
    }
    // An existing account is the starting point, so its uid and display name survive a new
    // sign-in. The lookup goes by user, so signing in with Google and later with Apple under one
    // email reaches the same account, with providerId showing the latest.
    DevIdentityProviders::FirebaseAccount account =
        providers.firebaseAccountOfUser(user->id).value_or(DevIdentityProviders::FirebaseAccount{});
    account.devUserId = user->id;
    account.email = email;
    account.providerId = providerId;
    // The returned account replaces the local one, because a new account has had no uid set here
    // and firebaseSession needs it.
    account = providers.saveFirebaseAccount(account);
    return DevReply::json(firebaseSession(server, account));
}

// Exchanges a refresh token for a new id token. The refresh token is handed back unchanged, so a
// client may keep using the one it has.
DevReply secureToken(DevServer &server, const DevRequest &request)
{
    DevIdentityProviders &providers = server.identityProviders();
    if (!firebaseKeyOk(request))
        return firebaseError(400, QStringLiteral("API key not valid. Please pass a valid API key."));
    if (request.formValue(QStringLiteral("grant_type")) != QStringLiteral("refresh_token"))
        return firebaseError(400, QStringLiteral("INVALID_GRANT_TYPE"));
    const QString refresh = request.formValue(QStringLiteral("refresh_token")).value_or(QString());
    const auto uid = providers.uidForRefreshToken(refresh);
    // An unknown token and a token whose account has been deleted end in the same
    // INVALID_REFRESH_TOKEN.
    const auto account = uid ? providers.firebaseAccount(*uid) : std::nullopt;
    if (!account)
        return firebaseError(400, QStringLiteral("INVALID_REFRESH_TOKEN"));
    const QString idToken = server.firebaseIdentities().mint(account->devUserId);
    // The refreshed token needs its own link to the uid, or updateAccount and deleteAccount would
    // work only with the token from the first sign-in.
    providers.rememberIdToken(idToken, account->uid);
    Json body;
    // The same id token is returned under both access_token and id_token.
    body["access_token"] = idToken.toStdString();
    body["expires_in"] = "3600";
    body["token_type"] = "Bearer";
    body["refresh_token"] = refresh.toStdString();
    body["id_token"] = idToken.toStdString();
    body["user_id"] = account->uid.toStdString();
    return DevReply::json(body);
}

// Goes from token to uid to account. The result is empty for a missing or unknown token and also
// when the account has been removed since the token was issued.
std::optional<DevIdentityProviders::FirebaseAccount> accountOfIdToken(DevServer &server, const DevRequest &request)
{
    const auto uid = server.identityProviders().uidForIdToken(jsonText(request.json, "idToken"));
    return uid ? server.identityProviders().firebaseAccount(*uid) : std::nullopt;
}

DevReply updateAccount(DevServer &server, const DevRequest &request)
{
    if (!firebaseKeyOk(request))
        return firebaseError(400, QStringLiteral("API key not valid. Please pass a valid API key."));
    auto account = accountOfIdToken(server, request);
    if (!account)
        return firebaseError(400, QStringLiteral("INVALID_ID_TOKEN"));
    // Without the key the name stays as it is. With the key but a value that is not a text, such
    // as null, jsonText gives an empty text and the name is cleared.
    if (request.json && request.json->contains("displayName"))
        account->displayName = jsonText(request.json, "displayName");
    server.identityProviders().saveFirebaseAccount(*account);
    Json body;
    body["localId"] = account->uid.toStdString();
    body["displayName"] = account->displayName.toStdString();
    return DevReply::json(body);
}

// Removes the Firebase account alone; the user stays in the store. A later sign-in with the same
// email finds that user again and makes a fresh Firebase account for it. deleteMyAccount removes
// both.
DevReply deleteAccount(DevServer &server, const DevRequest &request)
{
    if (!firebaseKeyOk(request))
        return firebaseError(400, QStringLiteral("API key not valid. Please pass a valid API key."));
    const auto account = accountOfIdToken(server, request);
    if (!account)
        return firebaseError(400, QStringLiteral("INVALID_ID_TOKEN"));
    server.identityProviders().removeFirebaseAccount(account->uid);
    return DevReply::json(Json{{"kind", "identitytoolkit#DeleteAccountResponse"}});
}

// ---- Apple --------------------------------------------------------------------------------

DevReply appleStart(DevServer &server, const DevRequest &request)
{
    DevIdentityProviders::AppleStart start;
    start.returnUrl = request.queryValue(QStringLiteral("returnUrl")).value_or(QString());
    start.nonceHash = request.queryValue(QStringLiteral("nonce")).value_or(QString());
    start.state = request.queryValue(QStringLiteral("state")).value_or(QString());
    start.handoffChallenge = request.queryValue(QStringLiteral("handoffChallenge")).value_or(QString());
    // All four are required: the nonce hash and the hand-off challenge are needed to check the
    // later steps, and the state and return address to bring the user back to the right request.
    if (start.returnUrl.isEmpty() || start.nonceHash.isEmpty() || start.state.isEmpty() ||
        start.handoffChallenge.isEmpty())
        return DevReply::error(400, QStringLiteral("Faltan datos para iniciar el acceso con Apple."));
    const QString session = server.identityProviders().startApple(start);
    Json body;
    // The path is added without a leading slash, so the server's base URL has to end with one.
    body["url"] = (server.baseUrl().toString() + QStringLiteral("apple/authorize?session=") + session).toStdString();
    return DevReply::json(body);
}

// Gives out the Apple credential once per handle. The handle must exist, be unused and come with
// the verifier whose hash is the challenge.
DevReply appleRedeem(DevServer &server, const DevRequest &request)
{
    DevIdentityProviders &providers = server.identityProviders();
    const QString handle = request.formValue(QStringLiteral("handle")).value_or(QString());
    const QString verifier = request.formValue(QStringLiteral("verifier")).value_or(QString());
    const auto handoff = providers.handoff(handle);
    if (!handoff)
        return DevReply::oauthError(QStringLiteral("invalid_grant"), QStringLiteral("El enlace de Apple no es válido."));
    // Tested before the verifier, so a second attempt gets its own message whatever verifier it
    // brings.
    if (handoff->redeemed)
        return DevReply::oauthError(QStringLiteral("invalid_grant"),
                                    QStringLiteral("El enlace de Apple ya fue usado. Volvé a intentar."));
    if (base64Url(sha256(verifier)) != handoff->challenge)
        return DevReply::oauthError(QStringLiteral("invalid_grant"), QStringLiteral("El enlace de Apple no es válido."));
    // Marked only after every check has passed: a wrong verifier doesn't use up the handle, and
    // the right one can still redeem it.
    providers.markRedeemed(handle);
    Json body;
    body["apple_id_token"] = handoff->idToken.toStdString();
    body["apple_code"] = handoff->code.toStdString();
    body["apple_user"] = handoff->userJson.toStdString();
    body["apple_state"] = handoff->state.toStdString();
    return DevReply::json(body);
}

// ---- The account itself -------------------------------------------------------------------

DevReply deleteMyAccount(DevServer &server, const DevUser &user)
{
    DevIdentityProviders &providers = server.identityProviders();
    server.store().removeUser(user.id);
    // The Firebase account is found by user id in the providers' own records, so it can still be
    // looked up after the user has left the store. A user who never signed in through Firebase has
    // none.
    if (const auto account = providers.firebaseAccountOfUser(user.id))
        providers.removeFirebaseAccount(account->uid);
    // Recorded whether or not there was a Firebase account.
    providers.deletedUserIds.append(user.id);
    return DevReply::empty(204);
}

} // namespace

// The sign-in routes take no bearer, since their callers have none yet; the handlers check the
// client id, API key, code or verifier themselves. Deleting the account needs the bearer because
// it acts on the user it identifies. The closures hold `server` by reference.
void registerIdentityRoutes(DevServer &server)
{
    server.route("GET", QStringLiteral("/o/oauth2/v2/auth"),
                 [&server](const DevRequest &r) { return googleAuthorize(server, r); });
    server.route("POST", QStringLiteral("/google/token"), [&server](const DevRequest &r) { return googleToken(server, r); });
    server.route("POST", QStringLiteral("/identitytoolkit/v1/accounts:signInWithIdp"),
                 [&server](const DevRequest &r) { return signInWithIdp(server, r); });
    server.route("POST", QStringLiteral("/identitytoolkit/v1/accounts:update"),
                 [&server](const DevRequest &r) { return updateAccount(server, r); });
    server.route("POST", QStringLiteral("/identitytoolkit/v1/accounts:delete"),
                 [&server](const DevRequest &r) { return deleteAccount(server, r); });
    server.route("POST", QStringLiteral("/securetoken/v1/token"),
                 [&server](const DevRequest &r) { return secureToken(server, r); });
    server.route("GET", QStringLiteral("/api/auth/apple/start"),
                 [&server](const DevRequest &r) { return appleStart(server, r); });
    server.route("POST", QStringLiteral("/api/auth/apple/redeem"),
                 [&server](const DevRequest &r) { return appleRedeem(server, r); });
    server.routeWithBearer("POST", QStringLiteral("/api/app/cuenta/eliminar-mi-cuenta"),
                           [&server](const DevRequest &, const DevUser &user) { return deleteMyAccount(server, user); });
}
