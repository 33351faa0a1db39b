/*
 * Keeps the signed-in session as an access and a refresh token, mirrored in secure storage, and
 * adds it to the authenticated client's requests. Construction installs an interceptor and begins
 * loading the stored pair; requests and sign-ins wait for that load before they use or replace the
 * tokens. An access token near its end is renewed before a request, and one the server calls
 * invalid is renewed after it, through one shared refresh. Sign-in posts a form to a token
 * endpoint and stores the returned pair. Logout winds down the services tied to the session before
 * and after clearing it.
 */
#include "services/auth_service.h"

#include "app/flavor.h"
#include "app/log_rocket.h"
#include "core/app_time.h"
#include "core/http_client.h"
#include "core/http_interceptor.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "core/with_timeout.h"
#include "firebase/firebase_app.h"
#include "firebase/firebase_auth.h"
#include "platform/chunked_secure_store.h"
#include "platform/keychain_secure_store.h"
#include "services/access_token_claims.h"
#include "services/api_service.h"
#include "services/booking_flow_service.h"
#include "services/chat_session_service.h"
#include "services/crash_reporting_service.h"
#include "services/push_notification_service.h"

#include <QLoggingCategory>
#include <QMetaObject>

Q_LOGGING_CATEGORY(lcAuth, "halvora.auth")

using core::HttpErrorStep;
using core::HttpFailure;
using core::HttpRequest;
using core::HttpRequestStep;
using core::HttpResponse;
using core::Json;

namespace {

const QString kLoginRoute = QStringLiteral("/login-view");
// Marks a request that was already sent again, so that _onError repairs it once and not in a loop.
const QString kRetriedExtra = QStringLiteral("retried");
// A request with this extra passes _onRequest unchanged: no refresh and no Authorization header.
const QString kSkipAuthExtra = QStringLiteral("skipAuth");

// Gives a value only for a string member of an object body. {"error": 5}, a text body and a
// missing key all give nullopt, so callers need no type checks of their own.
std::optional<QString> textAt(const std::optional<Json> &body, const char *key)
{
    if (!body || !body->is_object())
        return std::nullopt;
    const auto it = body->find(key);
    if (it == body->end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// The result refers into `failure`, which must outlive it. A failure without a response, such as a
// lost connection, gets the static empty body, so the reference is valid in that case too.
const std::optional<Json> &bodyOf(const HttpFailure &failure)
{
    static const std::optional<Json> none;
    return failure.response() ? failure.response()->body : none;
}

// The refusal says the refresh grant is no good: "invalid_grant" as the error of
// a map body, or as (part of) a text body.
bool isInvalidGrant(const HttpFailure &failure)
{
    const std::optional<Json> &body = bodyOf(failure);
    if (!body)
        return false;
    // Starts at the whole body, which covers a plain text reply; for an object it moves on to the
    // "error" member.
    const Json *error = &*body;
    if (body->is_object()) {
        const auto it = body->find("error");
        if (it == body->end())
            return false;
        error = &*it;
    }
    // The type test must come first, because get<std::string>() throws on a number, an array or
    // null.
    return error->is_string() && error->get<std::string>().find("invalid_grant") != std::string::npos;
}

// Reads only an object body. A text body can pass isInvalidGrant and still give false here, so it
// never leads to adopting a stored pair.
bool _isRefreshTokenAlreadyRedeemed(const HttpFailure &failure)
{
    const std::optional<QString> description = textAt(bodyOf(failure), "error_description");
    return description && description->toLower().contains(QStringLiteral("already been redeemed"));
}

bool _isTherapistWebBlocked(const HttpFailure &failure)
{
    // An empty optional never equals a string, so a reply without a text "error" is simply not
    // this refusal.
    return textAt(bodyOf(failure), "error") == QStringLiteral("therapist_web_not_allowed");
}

// Returns null when Firebase was not started or its auth service is not registered. Callers must
// test for it; without Firebase the rest of the session still works.
FirebaseAuth *firebaseAuth()
{
    if (!FirebaseApp::exists() || !core::locator().isRegistered<FirebaseAuth>())
        return nullptr;
    return &core::locator().get<FirebaseAuth>();
}

} // namespace

// The session's link in the authenticated client's chain, after the frame's own.
class AuthInterceptor final : public core::HttpInterceptor
{
public:
    explicit AuthInterceptor(AuthService &auth) : _auth(auth) {}

    core::Task<HttpRequestStep> onRequest(HttpRequest request) override
    {
        co_return HttpRequestStep::next(co_await _auth._onRequest(std::move(request)));
    }

    // Turns the outcome of _onError into a chain step: a repaired response resolves the request, a
    // failed resend replaces the first failure, and no repair passes the first failure on.
    core::Task<HttpErrorStep> onError(HttpFailure failure) override
    {
        // Copied before the move below, since the original failure is still needed when no repair
        // was possible.
        HttpFailure original = failure;
        std::optional<HttpResponse> repaired;
        std::optional<HttpFailure> resendFailure;
        try {
            repaired = co_await _auth._onError(std::move(failure));
        } catch (const HttpFailure &again) {
            // Reports the failure of the second attempt, which is newer than the one that started
            // the repair. Exceptions of other types are not caught here and leave the coroutine.
            resendFailure.emplace(again);
        }
        if (repaired)
            co_return HttpErrorStep::resolve(std::move(*repaired));
        if (resendFailure)
            co_return HttpErrorStep::next(std::move(*resendFailure));
        co_return HttpErrorStep::next(std::move(original));
    }

private:
    AuthService &_auth;
};

TherapistWebSignInNotAllowedException::TherapistWebSignInNotAllowedException()
    : std::runtime_error("Los profesionales deben usar la aplicación móvil de Halvora.")
{
}

AuthFlowError::AuthFlowError(const QString &userText) : std::runtime_error(userText.toStdString()) {}

SessionStorageError::SessionStorageError()
    : std::runtime_error("No se pudo borrar la sesión guardada en este equipo.")
{
}

// Collects the dependencies from the locator, where ApiService and NavigationService are fetched
// without a check and so must be registered first. The secure store is optional: without a
// registered one, a keychain store is created and travels along in ownedStorage.
AuthService::ProductParts AuthService::productParts()
{
    ProductParts parts;
    Dependencies &deps = parts.dependencies;
    deps.api = &core::locator().get<ApiService>();
    core::NavigationService *navigation = &core::locator().get<core::NavigationService>();
    deps.clearStackAndShow = [navigation](const QString &path) { navigation->clearStackAndShow(path); };
    if (core::locator().isRegistered<SecureStore>()) {
        deps.storage = &core::locator().get<SecureStore>();
    } else {
        parts.ownedStorage =
            std::make_unique<platform::ChunkedSecureStore>(std::make_unique<platform::KeychainSecureStore>());
        deps.storage = parts.ownedStorage.get();
    }
    deps.scheduler = &core::appScheduler();
    deps.clock = &core::appClock();
    return parts;
}

AuthService::AuthService() : AuthService(productParts()) {}

// _storage is already bound to the store when the body runs. Moving the unique_ptr hands over
// ownership without moving the store itself, so the reference stays valid.
AuthService::AuthService(ProductParts parts) : AuthService(std::move(parts.dependencies))
{
    _ownedStorage = std::move(parts.ownedStorage);
}

// The dependencies arrive as pointers and are bound to references, so api, storage, scheduler and
// clock must not be null and must outlive the service. clearStackAndShow may be empty, as
// _onInvalidGrant tests it.
AuthService::AuthService(Dependencies deps)
    : _api(*deps.api),
      _storage(*deps.storage),
      _scheduler(*deps.scheduler),
      _clock(*deps.clock),
      _clearStackAndShow(std::move(deps.clearStackAndShow))
{
    installInterceptor();
    // A shared task lets any number of callers wait for the same single load. _loadTokens handles
    // storage errors itself, so those do not reach the waiters.
    _initFuture = core::SharedTask<void>(_loadTokens());
}

AuthService::~AuthService() = default;

void AuthService::installInterceptor()
{
    // Only the authenticated client gets the interceptor. The token client stays without it, so a
    // refresh never has to wait for itself in _onRequest.
    _api.client().addInterceptor(std::make_unique<AuthInterceptor>(*this));
}

// ---- Session queries --------------------------------------------------------

namespace {
// Decodes the token anew on each call, so the claims always match the token held now and no cache
// has to be reset on sign-out.
std::optional<AccessTokenClaims> claimsOf(const std::optional<QString> &token)
{
    if (!token || token->isEmpty())
        return std::nullopt;
    return AccessTokenClaims::read(*token);
}
} // namespace

std::optional<QString> AuthService::userId() const
{
    const auto claims = claimsOf(_accessToken);
    return claims ? claims->text("sub") : std::nullopt;
}

// A blank claim counts as no address, and surrounding spaces are removed from the result.
std::optional<QString> AuthService::sessionEmail() const
{
    const auto claims = claimsOf(_accessToken);
    if (!claims)
        return std::nullopt;
    const std::optional<QString> email = claims->text("email");
    if (!email || email->trimmed().isEmpty())
        return std::nullopt;
    return email->trimmed();
}

bool AuthService::isPatientSession() const
{
    return _accessTokenHasRole(QStringLiteral("paciente"));
}

bool AuthService::_accessTokenHasRole(const QString &role) const
{
    const auto claims = claimsOf(_accessToken);
    return claims && claims->hasRole(role);
}

bool AuthService::_accessTokenHasTherapistRole() const
{
    return _accessTokenHasRole(QStringLiteral("terapeuta"));
}

std::optional<QString> AuthService::photoUrl() const
{
    FirebaseAuth *firebase = firebaseAuth();
    if (!firebase)
        return std::nullopt;
    const std::optional<FirebaseUser> user = firebase->currentUser();
    if (!user || user->photoUrl.isEmpty())
        return std::nullopt;
    return user->photoUrl;
}

// Answers true when the token is missing, unreadable or has no expiry, so doubt leads to a refresh
// and not to sending a token of unknown age.
bool AuthService::_isAccessTokenExpiringSoon() const
{
    const auto claims = claimsOf(_accessToken);
    if (!claims)
        return true;
    const std::optional<qint64> exp = claims->expiresAtSeconds();
    if (!exp)
        return true;
    // The claim is in seconds and the clock in milliseconds: an exp of 2000 becomes 2000000, less
    // the margin. At exactly that moment the token still counts as good; one millisecond later it
    // does not.
    return _clock.nowUtcMs() > *exp * 1000 - kExpiryMarginMs;
}

// A 401 alone is not enough, since it can have reasons that a new token does not cure. The
// challenge must be of the Bearer scheme and carry error="invalid_token"; the text is lowercased
// first, so the server's letter case does not matter.
bool AuthService::_isExpiredAccessToken(const HttpFailure &failure)
{
    if (!failure.response() || failure.response()->status != 401)
        return false;
    const QByteArray challenge = failure.response()->headers.value("www-authenticate").toLower();
    return challenge.startsWith("bearer") && challenge.contains("error=\"invalid_token\"");
}

// ---- Token storage -------------------------------------------------------------

core::Task<> AuthService::tokensLoaded()
{
    co_await _initFuture.result();
}

// Loads both tokens or neither. The values stay in locals until both reads have succeeded, so a
// failure of the second read cannot leave half a pair in the members.
core::Task<> AuthService::_loadTokens()
{
    // The service may be destroyed while a read is pending. The guard is a local of the coroutine,
    // so it can be tested after each wait before a member is touched.
    const auto alive = _alive.guard();
    std::exception_ptr failure;
    try {
        // Requests wait for this load, so each read has a time limit; a store that never answers
        // would otherwise hold them up for good.
        std::optional<QString> access = co_await core::withTimeout(
            _storage.read(QString::fromLatin1(kAccessTokenKey)), kStorageReadTimeoutMs, _scheduler);
        if (!alive)
            co_return;
        std::optional<QString> refresh = co_await core::withTimeout(
            _storage.read(QString::fromLatin1(kRefreshTokenKey)), kStorageReadTimeoutMs, _scheduler);
        if (!alive)
            co_return;
        _accessToken = std::move(access);
        _refreshToken = std::move(refresh);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive || !failure)
        co_return;

    qCWarning(lcAuth).noquote() << QStringLiteral("Discarding unreadable stored tokens: ") + core::errorText(failure);
    _accessToken.reset();
    _refreshToken.reset();
    // Remembered for clearTokens, which then does not report a failed removal as an error. The
    // next complete write in setTokens resets it.
    _storageUnreadable = true;
    // A plain array: GCC 12 does not keep a braced list's backing store alive
    // across a suspension inside a coroutine.
    static constexpr const char *storedKeys[] = {kAccessTokenKey, kRefreshTokenKey};
    // Each key has its own try block, so a failure on the first does not keep the second from
    // being removed.
    for (const char *key : storedKeys) {
        const QString storedKey = QString::fromLatin1(key);
        try {
            co_await core::withTimeout(_storage.remove(storedKey), kStorageWriteTimeoutMs, _scheduler);
            if (!alive)
                co_return;
        } catch (...) {
            // The session already starts signed out; the next start tries again.
        }
    }
}

// The members change before the first wait, so requests use the new pair at once and a storage
// failure does not undo the sign-in. Callers therefore see no storage error from here.
core::Task<> AuthService::setTokens(QString accessToken, QString refreshToken)
{
    _accessToken = accessToken;
    _refreshToken = refreshToken;
    std::exception_ptr failure;
    try {
        // The refresh token is written first. If the second write fails, the store holds the new
        // refresh token beside the older access token, and a later start can still renew from
        // that.
        co_await core::withTimeout(_storage.write(QString::fromLatin1(kRefreshTokenKey), refreshToken),
                                   kStorageWriteTimeoutMs, _scheduler);
        co_await core::withTimeout(_storage.write(QString::fromLatin1(kAccessTokenKey), accessToken),
                                   kStorageWriteTimeoutMs, _scheduler);
        _storageUnreadable = false;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Never a plain file instead: the session simply ends with this run.
        qCWarning(lcAuth).noquote()
            << QStringLiteral("Secure storage did not take the session; it is kept in memory until the application closes: ")
                   + core::errorText(failure);
    }
    // Runs after a failed write as well, because the session is live in memory either way.
    if (sessionListener)
        sessionListener(_refreshToken.has_value());
}

// Tries a removal twice. The first failure is only logged, while the second one reaches the
// caller.
core::Task<> AuthService::removeStoredToken(QString key)
{
    std::exception_ptr failure;
    try {
        co_await core::withTimeout(_storage.remove(key), kStorageWriteTimeoutMs, _scheduler);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    qCWarning(lcAuth).noquote() << QStringLiteral("Removing a stored token failed, trying once more: ")
                                       + core::errorText(failure);
    // The second attempt stands outside the handler because C++ does not allow co_await inside a
    // catch block; the first error is carried out in `failure` for the log.
    co_await core::withTimeout(_storage.remove(key), kStorageWriteTimeoutMs, _scheduler);
}

// Signs out in memory before the first wait, so a request that starts during the removals finds no
// token. A storage failure is thrown only at the end, after the listener has been told.
core::Task<> AuthService::clearTokens()
{
    _accessToken.reset();
    _refreshToken.reset();
    // Both deletes run at once; each is awaited.
    core::Task<> removeAccess = removeStoredToken(QString::fromLatin1(kAccessTokenKey));
    core::Task<> removeRefresh = removeStoredToken(QString::fromLatin1(kRefreshTokenKey));
    std::exception_ptr failure;
    try {
        co_await std::move(removeAccess);
    } catch (...) {
        failure = std::current_exception();
    }
    // Awaited even when the first removal failed, so one bad key does not leave the other
    // unfinished. If both fail, the later error is the one logged.
    try {
        co_await std::move(removeRefresh);
    } catch (...) {
        failure = std::current_exception();
    }
    if (sessionListener)
        sessionListener(false);
    if (!failure)
        co_return;
    qCWarning(lcAuth).noquote() << QStringLiteral("Removing the stored session failed: ") + core::errorText(failure);
    // When nothing stored could be read in this run, nothing readable is left behind.
    if (!_storageUnreadable)
        throw SessionStorageError();
}

// ---- Refresh ---------------------------------------------------------------------

core::Task<AuthService::_RefreshOutcome> AuthService::_refreshSingleFlight()
{
    if (!_pendingRefresh.isValid() || _pendingRefresh.isSettled())
        _pendingRefresh = core::SharedTask<_RefreshOutcome>(_performRefresh());
    // The copy keeps this caller on the run it joined, even if a later call puts a new task into
    // _pendingRefresh.
    const core::SharedTask<_RefreshOutcome> pending = _pendingRefresh;
    co_return co_await pending.result();
}

// Takes over a pair that was stored after `usedRefreshToken` was read into memory. It returns
// false when the store is empty, fails or still holds the same refresh token, since retrying with
// that one would gain nothing.
core::Task<bool> AuthService::adoptNewerStoredPair(QString usedRefreshToken)
{
    std::optional<QString> storedRefresh;
    std::optional<QString> storedAccess;
    try {
        storedRefresh = co_await core::withTimeout(_storage.read(QString::fromLatin1(kRefreshTokenKey)),
                                                   kStorageReadTimeoutMs, _scheduler);
        if (!storedRefresh || *storedRefresh == usedRefreshToken)
            co_return false;
        storedAccess = co_await core::withTimeout(_storage.read(QString::fromLatin1(kAccessTokenKey)),
                                                  kStorageReadTimeoutMs, _scheduler);
    } catch (...) {
        co_return false;
    }
    // Assigned only after both reads, so a failure changes nothing. The stored access token may be
    // absent, so success here does not promise one.
    _refreshToken = storedRefresh;
    _accessToken = storedAccess;
    co_return true;
}

// Sorts each result into three outcomes: success with tokens in place, invalidGrant when the
// session is over, and transientFailure when a later attempt may work. It does not sign out
// itself; that is left to the caller.
core::Task<AuthService::_RefreshOutcome> AuthService::_performRefresh()
{
    // Copied because _refreshToken can change during the waits below, while the form, the fallback
    // and the comparison with the store must all use the token that was sent.
    const std::optional<QString> used = _refreshToken;
    if (!used)
        co_return _RefreshOutcome::invalidGrant;

    const core::HttpParams form{
        {QStringLiteral("client_id"), QString::fromLatin1(kClientId)},
        {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
        {QStringLiteral("refresh_token"), *used},
    };
    // Built outside the co_await: GCC 12 destroys a braced temporary inside one twice.
    core::HttpRequestBody body = core::HttpForm{form};
    std::optional<HttpResponse> reply;
    std::optional<HttpFailure> refusal;
    try {
        reply = co_await _api.tokenClient().post(QStringLiteral("/connect/token"), std::move(body));
    } catch (const HttpFailure &failure) {
        refusal.emplace(failure);
    } catch (...) {
        co_return _RefreshOutcome::transientFailure;
    }

    if (reply) {
        const std::optional<QString> access = textAt(reply->body, "access_token");
        // A reply without an access token is no proof that the grant is dead, so the session is
        // kept.
        if (!access)
            co_return _RefreshOutcome::transientFailure;
        // A server need not send a new refresh token; the one just used then stays in force.
        const QString refresh = textAt(reply->body, "refresh_token").value_or(*used);
        co_await setTokens(*access, refresh);
        co_return _RefreshOutcome::success;
    }

    // A time-out or a server error leaves the session as it is: requests go on
    // with the old token.
    if (!isInvalidGrant(*refusal))
        co_return _RefreshOutcome::transientFailure;
    // "Already redeemed" can mean that a newer pair was stored meanwhile. Only when the store has
    // no different token is the grant given up.
    if (_isRefreshTokenAlreadyRedeemed(*refusal) && co_await adoptNewerStoredPair(*used))
        co_return _RefreshOutcome::success;
    co_return _RefreshOutcome::invalidGrant;
}

core::Task<> AuthService::_onInvalidGrant()
{
    // Many requests may learn of one invalid grant; the first one signs out.
    if (!_refreshToken)
        co_return;
    // A storage error is only logged, so it neither stops the move to the login screen nor fails
    // the request that found the dead grant.
    try {
        co_await clearTokens();
    } catch (...) {
        qCWarning(lcAuth).noquote() << QStringLiteral("Clearing tokens after an invalid grant failed: ")
                                           + core::errorText(std::current_exception());
    }
    auto navigate = _clearStackAndShow;
    // Queued, so the navigation runs from the event loop and not in the middle of the request
    // being handled. The lambda holds its own copy of the callback and does not touch the service,
    // which may be gone by then.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [navigate] {
            // Exceptions must not escape into Qt's event loop, so they end here.
            try {
                if (navigate)
                    navigate(kLoginRoute);
            } catch (...) {
                qCWarning(lcAuth).noquote() << QStringLiteral("Showing the login screen failed: ")
                                                   + core::errorText(std::current_exception());
            }
        },
        Qt::QueuedConnection);
}

// ---- The authenticated client's interceptor ---------------------------------------

core::Task<HttpRequest> AuthService::_onRequest(HttpRequest request)
{
    // Without this wait an early request would go out unsigned although a stored session exists.
    co_await _initFuture.result();
    if (request.boolExtra(kSkipAuthExtra))
        co_return request;
    // After a transient failure the request goes on with the old token, which may still be
    // accepted.
    if (_refreshToken && _isAccessTokenExpiringSoon()) {
        const _RefreshOutcome outcome = co_await _refreshSingleFlight();
        if (outcome == _RefreshOutcome::invalidGrant)
            co_await _onInvalidGrant();
    }
    // Tested again here because the refresh above can replace the token, and an invalid grant
    // clears it; the request then goes out without the header.
    if (_accessToken)
        request.headers.set("Authorization", "Bearer " + _accessToken->toUtf8());
    co_return request;
}

// Returns the response of a second attempt, or nullopt when there is nothing to repair. A failure
// of the second attempt is thrown and caught by AuthInterceptor::onError.
core::Task<std::optional<HttpResponse>> AuthService::_onError(HttpFailure failure)
{
    if (!_isExpiredAccessToken(failure) || failure.request().boolExtra(kRetriedExtra) || !_refreshToken)
        co_return std::nullopt;

    const _RefreshOutcome outcome = co_await _refreshSingleFlight();
    if (outcome == _RefreshOutcome::invalidGrant) {
        co_await _onInvalidGrant();
        co_return std::nullopt;
    }
    // Success alone is not enough: a pair adopted from the store may lack the access token.
    if (outcome != _RefreshOutcome::success || !_accessToken)
        co_return std::nullopt;

    HttpRequest again = failure.request();
    // Set before sending, because the resend passes through the same client and its interceptors.
    // A second 401 then stops at the check above and does not start another refresh.
    again.extras.insert(kRetriedExtra, true);
    again.headers.set("Authorization", "Bearer " + _accessToken->toUtf8());
    co_return co_await _api.client().send(std::move(again));
}

// ---- Token operations ---------------------------------------------------------------

core::Task<std::optional<QString>> AuthService::freshAccessToken()
{
    co_await _initFuture.result();
    if (_refreshToken && _isAccessTokenExpiringSoon())
        co_await _refreshSingleFlight();
    co_return _accessToken;
}

// Answers false only without a refresh token or after an invalid grant. A transient failure still
// gives true, so starting without a network does not sign the user out.
core::Task<bool> AuthService::ensureSession()
{
    co_await _initFuture.result();
    if (!_refreshToken)
        co_return false;
    if (_isAccessTokenExpiringSoon()) {
        const _RefreshOutcome outcome = co_await _refreshSingleFlight();
        if (outcome == _RefreshOutcome::invalidGrant) {
            co_await clearTokens();
            co_return false;
        }
    }
    co_await identifySessionReplayUser();
    co_return true;
}

core::Task<models::UserProfileDto> AuthService::myProfile()
{
    co_await _initFuture.result();
    const HttpResponse response = co_await _api.client().get(QStringLiteral("/api/account/my-profile"));
    // Checked before the dereference below; a reply without a body becomes a type error for the
    // caller.
    if (!response.hasBody())
        throw core::JsonTypeError::missing(QString(), QStringLiteral("an object"));
    co_return models::UserProfileDto::fromJson(*response.body);
}

// ---- Sign-in --------------------------------------------------------------------------

core::Task<> AuthService::completeServiceSignIn(QString path, core::HttpParams form)
{
    // The load must be over first, or its late result would overwrite the tokens of this sign-in.
    co_await _initFuture.result();
    core::HttpRequestBody body = core::HttpForm{std::move(form)};
    std::optional<HttpResponse> reply;
    std::optional<HttpFailure> refusal;
    try {
        reply = co_await _api.tokenClient().post(path, std::move(body));
    } catch (const HttpFailure &failure) {
        refusal.emplace(failure);
    }
    // Handled outside the catch block because the Firebase sign-out needs co_await. A blocked
    // therapist is signed out there, so no Firebase user remains without a session.
    if (refusal) {
        if (_isTherapistWebBlocked(*refusal)) {
            co_await _signOutFirebase();
            throw TherapistWebSignInNotAllowedException();
        }
        throw *refusal;
    }

    const std::optional<QString> access = textAt(reply->body, "access_token");
    const std::optional<QString> refresh = textAt(reply->body, "refresh_token");
    // Unlike a refresh, a sign-in has no earlier refresh token to fall back on, so both are
    // required.
    if (!access || !refresh)
        throw AuthFlowError(QStringLiteral("El inicio de sesión no devolvió tokens."));
    co_await setTokens(*access, *refresh);
    // Must follow setTokens, since userId() reads the claims of the new access token.
    if (core::locator().isRegistered<CrashReportingService>())
        co_await core::locator().get<CrashReportingService>().setUser(userId().value_or(QString()));
    co_await identifySessionReplayUser();
}

core::Task<> AuthService::loginWithPassword(QString userName, QString password)
{
    core::HttpParams form{
        {QStringLiteral("client_id"), QString::fromLatin1(kClientId)},
        {QStringLiteral("grant_type"), QStringLiteral("password")},
        {QStringLiteral("username"), userName},
        {QStringLiteral("password"), password},
        {QStringLiteral("scope"), QString::fromLatin1(kPasswordScope)},
        {QStringLiteral("client_platform"), QStringLiteral("mobile")},
    };
    co_await completeServiceSignIn(QStringLiteral("connect/token"), std::move(form));
}

// The identity travels in authToken; username and password carry the same fixed placeholder
// because the form uses the password grant.
core::Task<> AuthService::loginWithFirebase(QString idToken)
{
    const QString placeholder = QString::fromLatin1(kFirebaseExchangePlaceholder);
    core::HttpParams form{
        {QStringLiteral("authToken"), idToken},
        {QStringLiteral("client_id"), QString::fromLatin1(kClientId)},
        {QStringLiteral("grant_type"), QStringLiteral("password")},
        {QStringLiteral("username"), placeholder},
        {QStringLiteral("password"), placeholder},
        {QStringLiteral("client_platform"), QStringLiteral("mobile")},
    };
    co_await completeServiceSignIn(QStringLiteral("sso_connect/token"), std::move(form));
}

core::Task<> AuthService::_exchangeFirebaseSession()
{
    FirebaseAuth *firebase = firebaseAuth();
    std::optional<QString> idToken;
    if (firebase && firebase->currentUser())
        idToken = co_await firebase->getIdToken(true);
    if (!idToken || idToken->isEmpty())
        throw AuthFlowError(QStringLiteral("Firebase no devolvió un token."));
    co_await loginWithFirebase(*idToken);
}

// With a Firebase user the session is exchanged anew; without one the refresh grant is used.
// Anything but success throws, and the tokens are not cleared here.
core::Task<> AuthService::refreshFirebaseSession()
{
    FirebaseAuth *firebase = firebaseAuth();
    if (firebase && firebase->currentUser()) {
        co_await _exchangeFirebaseSession();
        co_return;
    }
    co_await _initFuture.result();
    if (co_await _refreshSingleFlight() != _RefreshOutcome::success)
        throw AuthFlowError(QStringLiteral("No se pudo renovar la sesión tras el cambio de rol."));
}

// Needs a token with a "sub" claim and does nothing without one. Errors are logged and swallowed,
// so sign-in and start-up do not depend on session replay.
core::Task<> AuthService::identifySessionReplayUser()
{
    const std::optional<QString> id = userId();
    if (!id)
        co_return;
    try {
        QMap<QString, QString> traits;
        traits.insert(QStringLiteral("flavor"), F::name());
        traits.insert(QStringLiteral("environment"), QStringLiteral("prod"));
        if (const auto claims = claimsOf(_accessToken)) {
            if (const auto name = claims->text("name"))
                traits.insert(QStringLiteral("name"), *name);
            if (const auto email = claims->text("email"))
                traits.insert(QStringLiteral("email"), *email);
        }
        co_await identifyLogRocket(*id, traits);
    } catch (...) {
        qCWarning(lcAuth).noquote() << QStringLiteral("Session replay identification failed: ")
                                           + core::errorText(std::current_exception());
    }
}

// ---- Sign-out ---------------------------------------------------------------------------

void AuthService::startChatSession()
{
    if (!core::locator().isRegistered<ChatSessionService>())
        return;
    // Started without waiting, so the caller goes on before the chat session is up.
    core::spawn(core::locator().get<ChatSessionService>().start(), "Chat session start");
}

// Errors are swallowed, so a failing Firebase cannot keep the local session from being cleared.
core::Task<> AuthService::_signOutFirebase()
{
    if (!FirebaseApp::exists())
        co_return;
    if (core::locator().isRegistered<FirebaseAuth>()) {
        try {
            co_await core::locator().get<FirebaseAuth>().signOut();
        } catch (...) {
        }
    }
    // The desktop build has no Google Sign-In client of its own to sign out of:
    // Google sign-in leaves no state outside Firebase.
}

// Goes through all its steps even when some fail. The chat stop and the device removal come before
// clearTokens, while requests can still carry the access token.
core::Task<> AuthService::logout()
{
    if (core::locator().isRegistered<ChatSessionService>()) {
        try {
            // The time limit keeps a chat connection that does not close from blocking the
            // sign-out.
            co_await core::withTimeout(core::locator().get<ChatSessionService>().stop(), kChatStopTimeoutMs, _scheduler);
        } catch (...) {
            qCWarning(lcAuth).noquote() << QStringLiteral("Chat session stop failed: ")
                                               + core::errorText(std::current_exception());
        }
    }
    if (core::locator().isRegistered<PushNotificationService>()) {
        try {
            co_await core::locator().get<PushNotificationService>().unregisterDevice();
        } catch (...) {
        }
    }
    co_await _signOutFirebase();

    // Held back until the remaining clean-up is done, then thrown at the end, so the caller still
    // learns that stored tokens may remain.
    std::exception_ptr clearFailure;
    try {
        co_await clearTokens();
    } catch (...) {
        clearFailure = std::current_exception();
    }

    if (core::locator().isRegistered<CrashReportingService>()) {
        try {
            co_await core::locator().get<CrashReportingService>().setUser(QString());
        } catch (...) {
        }
    }
    if (core::locator().isRegistered<BookingFlowService>())
        core::locator().get<BookingFlowService>().clearSessionState();
    if (clearFailure)
        std::rethrow_exception(clearFailure);
}
