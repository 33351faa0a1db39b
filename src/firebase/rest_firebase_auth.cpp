/*
 * Signs users in through Firebase's REST endpoints, keeping one session in memory and a JSON copy
 * of it in secure storage. Construction builds two HTTP clients over one transport and creates the
 * task that reads the stored user; sign-in, token requests and sign-out wait for that task before
 * they touch the session. Account requests go through one helper that turns refusals into
 * FirebaseAuthException, and token renewal does the same on the second client. The session can
 * change while a coroutine is suspended, so re-authentication, renewal and the display-name update
 * look at it again after their request.
 */
#include "firebase/rest_firebase_auth.h"

#include "config/app_settings.h"
#include "core/app_time.h"
#include "core/http_client.h"
#include "core/service_locator.h"
#include "firebase/firebase_app.h"
#include "platform/chunked_secure_store.h"
#include "platform/keychain_secure_store.h"
#include "platform/network_transport.h"
#include "platform/secure_store.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcFirebase, "halvora.firebase")

using core::Json;

// Gives an empty string for a non-object, a missing key and a value that is not text alike, so
// callers need a single isEmpty() check to reject all of these.
QString text(const Json &object, const char *key)
{
    if (!object.is_object())
        return QString();
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return QString();
    return QString::fromStdString(it->get<std::string>());
}

std::unique_ptr<core::HttpClient> clientOn(const QUrl &base, core::Transport &transport, const core::Clock &clock)
{
    core::HttpClient::Options options;
    // Under standard URL resolution a relative path replaces what follows the last slash: "token"
    // against ".../v1" gives ".../token", but against ".../v1/" it gives ".../v1/token".
    QString root = base.toString();
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    options.baseUrl = QUrl(root);
    options.timeouts = core::HttpTimeouts{RestFirebaseAuth::kConnectTimeoutMs, 0, RestFirebaseAuth::kReceiveTimeoutMs};
    return std::make_unique<core::HttpClient>(options, transport, clock);
}

// Firebase answers refusals with {"error": {"message": "CODE : detail"}}.
std::optional<FirebaseAuthException> refusalOf(const core::HttpFailure &failure)
{
    // No response, or a body of another shape, yields nothing; the callers then rethrow the
    // original HttpFailure, so a network failure is not mistaken for a refusal.
    const auto &response = failure.response();
    if (!response || !response->bodyIsObject())
        return std::nullopt;
    const Json body = response->body->toJson();
    const auto it = body.find("error");
    if (it == body.end() || !it->is_object())
        return std::nullopt;
    const QString message = text(*it, "message");
    if (message.isEmpty())
        return std::nullopt;
    // "USER_DISABLED : some detail" splits into the code USER_DISABLED, mapped to "user-disabled",
    // and the detail "some detail". Without the separator the whole message is the code; later
    // separators stay in the detail.
    const QString restCode = message.section(QStringLiteral(" : "), 0, 0).trimmed();
    const QString detail = message.contains(QStringLiteral(" : ")) ? message.section(QStringLiteral(" : "), 1).trimmed()
                                                                    : QString();
    return FirebaseAuthException(RestFirebaseAuth::codeForMessage(restCode), detail);
}

} // namespace

// Static because it runs before the object exists. `deps` points at objects held by the
// unique_ptrs beside it; moving those pointers into the members does not move the objects, so the
// addresses stay valid.
RestFirebaseAuth::ProductParts RestFirebaseAuth::productParts()
{
    ProductParts parts;
    Dependencies &deps = parts.deps;
    parts.transport = std::make_unique<platform::NetworkTransport>(core::appScheduler());
    deps.transport = parts.transport.get();
    deps.clock = &core::appClock();
    // A registered store is borrowed and `parts.storage` stays null; otherwise this object owns
    // the store it creates.
    if (core::locator().isRegistered<SecureStore>()) {
        deps.storage = &core::locator().get<SecureStore>();
    } else {
        parts.storage = std::make_unique<platform::ChunkedSecureStore>(std::make_unique<platform::KeychainSecureStore>());
        deps.storage = parts.storage.get();
    }
    const AppSettings &settings = AppSettings::current();
    // The key is read once here, so a Firebase app initialised after construction does not change
    // the key this object sends.
    deps.apiKey = FirebaseApp::exists() ? FirebaseApp::app().options().apiKey : settings.firebase.apiKey;
    deps.authBaseUrl = QUrl(settings.firebaseAuthBaseUrl);
    deps.secureTokenBaseUrl = QUrl(settings.firebaseSecureTokenBaseUrl);
    return parts;
}

// Matches the whole message exactly, case included, so the caller must cut off any " : detail"
// first. Anything not in the table becomes "internal-error".
QString RestFirebaseAuth::codeForMessage(const QString &restMessage)
{
    static const QList<QPair<QString, QString>> codes{
        {QStringLiteral("INVALID_IDP_RESPONSE"), QStringLiteral("invalid-credential")},
        {QStringLiteral("INVALID_CREDENTIAL"), QStringLiteral("invalid-credential")},
        {QStringLiteral("OPERATION_NOT_ALLOWED"), QStringLiteral("operation-not-allowed")},
        {QStringLiteral("CREDENTIAL_TOO_OLD_LOGIN_AGAIN"), QStringLiteral("requires-recent-login")},
        {QStringLiteral("UNAUTHORIZED_DOMAIN"), QStringLiteral("unauthorized-domain")},
        {QStringLiteral("USER_DISABLED"), QStringLiteral("user-disabled")},
        {QStringLiteral("USER_NOT_FOUND"), QStringLiteral("user-not-found")},
        {QStringLiteral("TOKEN_EXPIRED"), QStringLiteral("user-token-expired")},
        {QStringLiteral("INVALID_ID_TOKEN"), QStringLiteral("invalid-user-token")},
        {QStringLiteral("INVALID_REFRESH_TOKEN"), QStringLiteral("invalid-user-token")},
        {QStringLiteral("FEDERATED_USER_ID_ALREADY_LINKED"), QStringLiteral("credential-already-in-use")},
        {QStringLiteral("INVALID_API_KEY"), QStringLiteral("invalid-api-key")},
        {QStringLiteral("TOO_MANY_ATTEMPTS_TRY_LATER"), QStringLiteral("too-many-requests")},
    };
    for (const auto &[message, code] : codes)
        if (restMessage == message)
            return code;
    return QStringLiteral("internal-error");
}

RestFirebaseAuth::RestFirebaseAuth() : RestFirebaseAuth(productParts()) {}

// The owning members are declared before the clients and so are destroyed after them, which keeps
// the transport alive as long as the clients that were given it.
RestFirebaseAuth::RestFirebaseAuth(ProductParts parts)
    : _ownedStorage(std::move(parts.storage)), _ownedTransport(std::move(parts.transport)), _deps(parts.deps)
{
    start();
}

// The pointers are borrowed: none may be null, since they are dereferenced unchecked, and their
// targets must outlive this object.
RestFirebaseAuth::RestFirebaseAuth(Dependencies dependencies) : _deps(std::move(dependencies))
{
    start();
}

void RestFirebaseAuth::start()
{
    _auth = clientOn(_deps.authBaseUrl, *_deps.transport, *_deps.clock);
    _secureToken = clientOn(_deps.secureTokenBaseUrl, *_deps.transport, *_deps.clock);
    // The load is kept as one shared task, so loaded() waits on it instead of reading the storage
    // again.
    _loaded = core::SharedTask<void>(load());
}

// Defined here because the header only forward-declares HttpClient and SecureStore, and destroying
// a unique_ptr needs the complete type.
RestFirebaseAuth::~RestFirebaseAuth() = default;

core::Task<> RestFirebaseAuth::loaded()
{
    return _loaded.result();
}

core::Task<> RestFirebaseAuth::load()
{
    std::optional<QString> stored;
    try {
        stored = co_await _deps.storage->read(QString::fromLatin1(kStorageKey));
    } catch (...) {
        qCWarning(lcFirebase).noquote() << QStringLiteral("Discarding an unreadable Firebase user: ")
                                               + core::errorText(std::current_exception());
        // A failed read ends the load normally, so whoever waits on loaded() carries on as signed
        // out instead of getting the exception.
        co_return;
    }
    // A session set while the read was pending wins over the stored one.
    if (!stored || _session)
        co_return;
    const std::optional<Json> json = core::parseJson(stored->toUtf8());
    // The uid and the refresh token are indispensable: without them the user can be neither
    // identified nor given a new ID token. The other fields may be blank.
    if (!json || !json->is_object() || text(*json, "uid").isEmpty() || text(*json, "refreshToken").isEmpty())
        co_return;
    // The ID token stays empty because it is never stored, which makes getIdToken() renew it on
    // the first request after a restart.
    Session session;
    session.user.uid = text(*json, "uid");
    session.user.displayName = text(*json, "displayName");
    session.user.photoUrl = text(*json, "photoUrl");
    session.user.email = text(*json, "email");
    if (const auto it = json->find("providerIds"); it != json->end() && it->is_array())
        for (const Json &id : *it)
            if (id.is_string())
                session.user.providerIds.append(QString::fromStdString(id.get<std::string>()));
    session.refreshToken = text(*json, "refreshToken");
    _session = std::move(session);
}

core::Task<> RestFirebaseAuth::store()
{
    // Without a session nothing is written, and nothing is erased either; removing the stored copy
    // is signOut()'s job.
    if (!_session)
        co_return;
    // The JSON is complete before the write suspends, so a session change during the write cannot
    // mix two states in it.
    Json json = Json::object();
    json["uid"] = _session->user.uid.toStdString();
    json["displayName"] = _session->user.displayName.toStdString();
    json["photoUrl"] = _session->user.photoUrl.toStdString();
    json["email"] = _session->user.email.toStdString();
    Json providers = Json::array();
    for (const QString &id : _session->user.providerIds)
        providers.push_back(id.toStdString());
    json["providerIds"] = providers;
    json["refreshToken"] = _session->refreshToken.toStdString();
    try {
        co_await _deps.storage->write(QString::fromLatin1(kStorageKey), QString::fromUtf8(core::dumpJson(json)));
    } catch (...) {
        // The user stays signed in for this run; the next start asks again.
        qCWarning(lcFirebase).noquote() << QStringLiteral("Could not keep the Firebase user: ")
                                               + core::errorText(std::current_exception());
    }
}

// Clears the memory copy only; used alone, the stored user would come back at the next start.
void RestFirebaseAuth::forget()
{
    _session.reset();
}

// Does not wait for the load: until loaded() completes, this can return none although a user is
// stored. The result is a copy, unaffected by later session changes.
std::optional<FirebaseUser> RestFirebaseAuth::currentUser() const
{
    if (!_session)
        return std::nullopt;
    return _session->user;
}

// Takes its arguments by value because the coroutine may outlive the caller's temporaries while it
// is suspended.
core::Task<Json> RestFirebaseAuth::call(QString path, Json body)
{
    core::HttpRequest request;
    request.method = "POST";
    request.path = path;
    request.query = {{QStringLiteral("key"), _deps.apiKey}};
    request.body = std::move(body);
    try {
        const core::HttpResponse reply = co_await _auth->send(std::move(request));
        // A reply without a body becomes an empty object, so field lookups find blanks instead of
        // needing a null check.
        co_return reply.hasBody() ? reply.body->toJson() : Json::object();
    } catch (const core::HttpFailure &failure) {
        if (auto refusal = refusalOf(failure))
            throw *refusal;
        throw;
    }
}

// Builds a session without touching the current one, so a caller can still reject the result and
// any exception leaves the signed-in user as it was.
core::Task<RestFirebaseAuth::Session> RestFirebaseAuth::signInWithIdp(FirebaseCredential credential)
{
    QList<QPair<QString, QString>> fields{{QStringLiteral("id_token"), credential.idToken},
                                          {QStringLiteral("providerId"), credential.providerId}};
    if (!credential.accessToken.isEmpty())
        fields.append({QStringLiteral("access_token"), credential.accessToken});
    if (!credential.rawNonce.isEmpty())
        fields.append({QStringLiteral("nonce"), credential.rawNonce});
    QByteArray encoded;
    for (const auto &[key, value] : fields) {
        if (!encoded.isEmpty())
            encoded += '&';
        // Encoding keeps reserved characters inside a value from splitting the form: "a+b=" is
        // sent as "a%2Bb%3D", while the joining '&' and '=' stay bare.
        encoded += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    Json body = Json::object();
    body["postBody"] = encoded.toStdString();
    body["requestUri"] = "http://localhost";
    body["returnSecureToken"] = true;
    body["returnIdpCredential"] = true;
    const Json reply = co_await call(QStringLiteral("accounts:signInWithIdp"), std::move(body));

    // An e-mail that already belongs to another provider is answered 200 with
    // needConfirmation, not as an error.
    if (reply.is_object() && reply.value("needConfirmation", false))
        throw FirebaseAuthException(QStringLiteral("account-exists-with-different-credential"), QString());
    Session session;
    session.user.uid = text(reply, "localId");
    session.user.email = text(reply, "email");
    session.user.displayName = text(reply, "displayName");
    session.user.photoUrl = text(reply, "photoUrl");
    const QString provider = text(reply, "providerId");
    // When the reply names no provider, the one from the credential stands in, so the list has one
    // entry either way.
    session.user.providerIds = {provider.isEmpty() ? credential.providerId : provider};
    session.idToken = text(reply, "idToken");
    session.refreshToken = text(reply, "refreshToken");
    const qint64 expiresIn = text(reply, "expiresIn").toLongLong();
    // The lifetime arrives as text in seconds. With the clock at 1,000,000 ms, "3600" gives an
    // expiry of 4,600,000 ms. A value that is missing, not text, unparsable or not positive counts
    // as 3600 seconds.
    session.idTokenExpiresAtMs = _deps.clock->nowUtcMs() + (expiresIn > 0 ? expiresIn : 3600) * 1000;
    if (session.user.uid.isEmpty() || session.idToken.isEmpty() || session.refreshToken.isEmpty())
        throw FirebaseAuthException(QStringLiteral("internal-error"), QStringLiteral("Firebase no devolvió un usuario."));
    co_return session;
}

core::Task<FirebaseUser> RestFirebaseAuth::signInWithCredential(FirebaseCredential credential)
{
    // Waiting first keeps a late load from competing with the new session.
    co_await loaded();
    Session session = co_await signInWithIdp(std::move(credential));
    _session = std::move(session);
    co_await store();
    co_return FirebaseUser(_session->user);
}

core::Task<> RestFirebaseAuth::reauthenticateWithCredential(FirebaseCredential credential)
{
    co_await loaded();
    if (!_session)
        throw FirebaseAuthException(QStringLiteral("no-current-user"), QString());
    // Remembered before the request, because the session may be gone once it returns.
    const QString uid = _session->user.uid;
    Session session = co_await signInWithIdp(std::move(credential));
    // A sign-out during the request also ends as "user-mismatch", and the fresh tokens are
    // dropped.
    if (!_session || session.user.uid != uid)
        throw FirebaseAuthException(QStringLiteral("user-mismatch"), QString());
    // A fresh sign-in of the same user: newer tokens, the name kept.
    if (session.user.displayName.isEmpty())
        session.user.displayName = _session->user.displayName;
    _session = std::move(session);
    co_await store();
}

core::Task<std::optional<QString>> RestFirebaseAuth::getIdToken(bool forceRefresh)
{
    co_await loaded();
    if (!_session)
        co_return std::nullopt;
    // With an expiry of 4,600,000 ms and the 60,000 ms margin, the cached token is served up to
    // 4,539,999 ms and renewed from 4,540,000 ms on, so callers do not receive one about to lapse.
    const bool expiring = _session->idToken.isEmpty() ||
                          _deps.clock->nowUtcMs() >= _session->idTokenExpiresAtMs - kExpiryMarginMs;
    if (!forceRefresh && !expiring)
        co_return QString(_session->idToken);

    core::HttpRequest request;
    request.method = "POST";
    request.path = QStringLiteral("token");
    request.query = {{QStringLiteral("key"), _deps.apiKey}};
    // This request is sent as a form, unlike the JSON bodies of the account calls.
    request.body = core::HttpForm{{{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                                   {QStringLiteral("refresh_token"), _session->refreshToken}}};
    const QString uid = _session->user.uid;
    Json reply;
    try {
        const core::HttpResponse response = co_await _secureToken->send(std::move(request));
        reply = response.hasBody() ? response.body->toJson() : Json::object();
    } catch (const core::HttpFailure &failure) {
        if (auto refusal = refusalOf(failure))
            throw *refusal;
        throw;
    }
    // If the user signed out or changed meanwhile, the reply is dropped; otherwise one user's
    // tokens would land in another's session.
    if (!_session || _session->user.uid != uid)
        co_return std::nullopt;
    const QString idToken = text(reply, "id_token");
    if (idToken.isEmpty())
        co_return std::nullopt;
    _session->idToken = idToken;
    // The refresh token is replaced only when the reply carries one; a blank must not overwrite
    // the token that later renewals depend on.
    if (const QString refresh = text(reply, "refresh_token"); !refresh.isEmpty())
        _session->refreshToken = refresh;
    const qint64 expiresIn = text(reply, "expires_in").toLongLong();
    _session->idTokenExpiresAtMs = _deps.clock->nowUtcMs() + (expiresIn > 0 ? expiresIn : 3600) * 1000;
    // Saved again because the refresh token may have changed, and the next start depends on the
    // latest one.
    co_await store();
    co_return QString(idToken);
}

core::Task<> RestFirebaseAuth::updateDisplayName(QString displayName)
{
    // May renew the token first, so this can also fail with the errors of a renewal.
    const std::optional<QString> idToken = co_await getIdToken(false);
    if (!idToken || !_session)
        throw FirebaseAuthException(QStringLiteral("no-current-user"), QString());
    Json body = Json::object();
    body["idToken"] = idToken->toStdString();
    body["displayName"] = displayName.toStdString();
    body["returnSecureToken"] = false;
    co_await call(QStringLiteral("accounts:update"), std::move(body));
    // Reached only once the server has accepted the name; a refusal throws above and leaves the
    // local name unchanged.
    if (_session) {
        _session->user.displayName = displayName;
        co_await store();
    }
}

core::Task<> RestFirebaseAuth::deleteUser()
{
    const std::optional<QString> idToken = co_await getIdToken(false);
    if (!idToken || !_session)
        throw FirebaseAuthException(QStringLiteral("no-current-user"), QString());
    Json body = Json::object();
    body["idToken"] = idToken->toStdString();
    // The server goes first: if it refuses, for example with "requires-recent-login", the
    // exception skips the sign-out and the session survives.
    co_await call(QStringLiteral("accounts:delete"), std::move(body));
    co_await signOut();
}

core::Task<> RestFirebaseAuth::revokeTokenWithAuthorizationCode(QString)
{
    throw FirebaseAuthException(QStringLiteral("unimplemented"),
                                QStringLiteral("Revoking Apple tokens is not offered on this platform."));
    // Never reached, but the keyword makes this function a coroutine; without it this would be a
    // plain function throwing directly at the call.
    co_return;
}

core::Task<> RestFirebaseAuth::signOut()
{
    // Were the load still pending, it could put the stored user back after the session is cleared.
    co_await loaded();
    // Memory is cleared before the removal suspends, so currentUser() reports nobody at once, even
    // if the removal then fails and throws.
    forget();
    co_await _deps.storage->remove(QString::fromLatin1(kStorageKey));
}
