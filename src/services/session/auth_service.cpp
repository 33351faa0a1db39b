#include "services/session/auth_service.h"

#include "config/flavor.h"
#include "core/owner_gone.h"
#include "firebase/firebase_setup.h"
#include "services/shell/log_rocket.h"
#include "core/app_time.h"
#include "core/http_client.h"
#include "core/http_interceptor.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "services/account/cuenta_api_service.h"
#include "core/with_timeout.h"
#include "firebase/firebase_app.h"
#include "firebase/firebase_auth.h"
#include "platform/chunked_secure_store.h"
#include "platform/keychain_secure_store.h"
#include "platform/network_transport.h"
#include "platform/secure_random.h"
#include "platform/url_launcher.h"
#include "platform/web_auth_session.h"
#include "platform/window_manager.h"
#include "services/session/apple_mobile_callback.h"
#include "services/session/access_token_claims.h"
#include "services/session/api_service.h"
#include "services/patient_side/booking_flow_service.h"
#include "services/agenda/staff_agenda_service.h"
#include "services/chat/chat_session_service.h"
#include "services/shell/crash_reporting_service.h"
#include "services/account/push_notification_service.h"
#include "services/session/windows_google_auth_service.h"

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
const QString kRetriedExtra = QStringLiteral("retried");
const QString kSkipAuthExtra = QStringLiteral("skipAuth");

std::optional<QString> textAt(const std::optional<core::JsonDocument> &body, const char *key)
{
    if (!body || !body->is_object())
        return std::nullopt;
    const core::JsonValue value = body->root().member(key);
    if (!value.is_string())
        return std::nullopt;
    return value.text();
}

const std::optional<core::JsonDocument> &bodyOf(const HttpFailure &failure)
{
    static const std::optional<core::JsonDocument> none;
    return failure.response() ? failure.response()->body : none;
}

// The refusal says the refresh grant is no good: "invalid_grant" as the error of
// a map body, or as (part of) a text body.
bool isInvalidGrant(const HttpFailure &failure)
{
    const std::optional<core::JsonDocument> &body = bodyOf(failure);
    if (!body)
        return false;
    const core::JsonValue error = body->is_object() ? body->root().member("error") : body->root();
    return error.is_string() && error.utf8().find("invalid_grant") != std::string_view::npos;
}

bool _isRefreshTokenAlreadyRedeemed(const HttpFailure &failure)
{
    const std::optional<QString> description = textAt(bodyOf(failure), "error_description");
    return description && description->toLower().contains(QStringLiteral("already been redeemed"));
}

bool _isTherapistWebBlocked(const HttpFailure &failure)
{
    return textAt(bodyOf(failure), "error") == QStringLiteral("therapist_web_not_allowed");
}

FirebaseAuth *firebaseAuth()
{
    if (!FirebaseApp::exists() || !core::locator().isRegistered<FirebaseAuth>())
        return nullptr;
    return &core::locator().get<FirebaseAuth>();
}

// A Firebase instance looked up before a suspension. While a flow waits for a
// browser or the network the locator may replace or destroy it (sign-out of a
// test rig, the host's teardown); the flow then reads nullptr here instead of
// calling into freed memory.
class HeldFirebase
{
public:
    explicit HeldFirebase(FirebaseAuth *auth)
        : _auth(auth), _lifetime(auth ? auth->lifetime() : core::AliveToken::Guard(std::make_shared<bool>(false)))
    {
    }

    FirebaseAuth *get() const { return _lifetime ? _auth : nullptr; }

    // The instance, or the flow ends with `failureText` when it went away.
    FirebaseAuth &require(const QString &failureText) const
    {
        FirebaseAuth *auth = get();
        if (!auth)
            throw AuthFlowError(failureText);
        return *auth;
    }

private:
    FirebaseAuth *_auth;
    core::AliveToken::Guard _lifetime;
};

} // namespace

// The session's link in the authenticated client's chain, after the frame's own.
class AuthInterceptor final : public core::HttpInterceptor
{
public:
    explicit AuthInterceptor(AuthService &auth) : _auth(auth), _alive(auth._alive.guard()) {}

    // The client can outlive the session during shut-down: its requests then
    // go out as they are.
    core::Task<HttpRequestStep> onRequest(HttpRequest request) override
    {
        if (!_alive)
            co_return HttpRequestStep::next(std::move(request));
        co_return HttpRequestStep::next(co_await _auth._onRequest(std::move(request)));
    }

    core::Task<HttpErrorStep> onError(HttpFailure failure) override
    {
        if (!_alive)
            co_return HttpErrorStep::next(std::move(failure));
        HttpFailure original = failure;
        std::optional<HttpResponse> repaired;
        std::optional<HttpFailure> resendFailure;
        try {
            repaired = co_await _auth._onError(std::move(failure));
        } catch (const HttpFailure &again) {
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
    core::AliveToken::Guard _alive;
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

AuthService::AuthService(ProductParts parts) : AuthService(std::move(parts.dependencies))
{
    _ownedStorage = std::move(parts.ownedStorage);
}

AuthService::AuthService(Dependencies deps)
    : _api(*deps.api),
      _storage(*deps.storage),
      _scheduler(*deps.scheduler),
      _clock(*deps.clock),
      _clearStackAndShow(std::move(deps.clearStackAndShow)),
      _providers(deps)
{
    installInterceptor();
    _initFuture = core::SharedTask<void>(_loadTokens());
}

// Every coroutine of the service checks its guard after each suspension: work
// still waiting (a storage answer, a refresh shared by many callers, a time-out)
// then ends with core::OwnerGone instead of resuming into a destroyed service.
AuthService::~AuthService()
{
    _alive.kill();
}

void AuthService::installInterceptor()
{
    _api.client().addInterceptor(std::make_unique<AuthInterceptor>(*this));
}

// ---- Session queries --------------------------------------------------------

namespace {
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

bool AuthService::_isAccessTokenExpiringSoon() const
{
    const auto claims = claimsOf(_accessToken);
    if (!claims)
        return true;
    const std::optional<qint64> exp = claims->expiresAtSeconds();
    if (!exp)
        return true;
    return _clock.nowUtcMs() > *exp * 1000 - kExpiryMarginMs;
}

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

core::Task<> AuthService::_loadTokens()
{
    const auto alive = _alive.guard();
    // Where no keyring can exist at all, nothing was stored in one: start
    // signed out without asking it, and without clearing what cannot be there.
    if (!_storage.reachable()) {
        qCWarning(lcAuth).noquote()
            << QStringLiteral("No stored session to read: this computer has no keyring to keep the session in (no "
                              "session bus to reach one), so the session lives in memory only and the next start "
                              "asks to sign in again.");
        _storageUnreadable = true;
        co_return;
    }
    std::exception_ptr failure;
    try {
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
        // The stored session's account is already the one at work.
        if (_refreshToken)
            _announcedAccount = userId();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive || !failure)
        co_return;

    qCWarning(lcAuth).noquote() << QStringLiteral("Discarding unreadable stored tokens: ") + core::errorText(failure);
    _accessToken.reset();
    _refreshToken.reset();
    _storageUnreadable = true;
    // A plain array: GCC 12 does not keep a braced list's backing store alive
    // across a suspension inside a coroutine.
    static constexpr const char *storedKeys[] = {kAccessTokenKey, kRefreshTokenKey};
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

core::Task<> AuthService::setTokens(QString accessToken, QString refreshToken)
{
    co_await storeTokens(std::move(accessToken), std::move(refreshToken), true);
}

core::Task<> AuthService::storeTokens(QString accessToken, QString refreshToken, bool newSession)
{
    const auto alive = _alive.guard();
    _accessToken = accessToken;
    _refreshToken = refreshToken;
    // A refresh that lands while sign-out runs does not bring the session back.
    if (newSession)
        _sessionEnding = false;
    std::exception_ptr failure;
    try {
        co_await core::withTimeout(_storage.write(QString::fromLatin1(kRefreshTokenKey), refreshToken),
                                   kStorageWriteTimeoutMs, _scheduler);
        core::ensureAlive(alive);
        co_await core::withTimeout(_storage.write(QString::fromLatin1(kAccessTokenKey), accessToken),
                                   kStorageWriteTimeoutMs, _scheduler);
        core::ensureAlive(alive);
        _storageUnreadable = false;
    } catch (...) {
        failure = std::current_exception();
    }
    core::ensureAlive(alive);
    if (failure) {
        // Never a plain file instead: the session simply ends with this run.
        qCWarning(lcAuth).noquote()
            << QStringLiteral("Secure storage did not take the session; it is kept in memory until the application closes: ")
                   + core::errorText(failure);
    }
    if (sessionListener)
        sessionListener(_refreshToken.has_value());
    if (!_sessionEnding)
        notifySessionStarted();
}

core::Task<> AuthService::removeStoredToken(QString key)
{
    const auto alive = _alive.guard();
    std::exception_ptr failure;
    try {
        co_await core::withTimeout(_storage.remove(key), kStorageWriteTimeoutMs, _scheduler);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    core::ensureAlive(alive);
    qCWarning(lcAuth).noquote() << QStringLiteral("Removing a stored token failed, trying once more: ")
                                       + core::errorText(failure);
    co_await core::withTimeout(_storage.remove(key), kStorageWriteTimeoutMs, _scheduler);
}

core::Task<> AuthService::clearTokens()
{
    const auto alive = _alive.guard();
    _accessToken.reset();
    _refreshToken.reset();
    // The next sign-in begins a session again, whoever it is.
    _announcedAccount.reset();
    // Both deletes run at once; each is awaited.
    core::Task<> removeAccess = removeStoredToken(QString::fromLatin1(kAccessTokenKey));
    core::Task<> removeRefresh = removeStoredToken(QString::fromLatin1(kRefreshTokenKey));
    std::exception_ptr failure;
    try {
        co_await std::move(removeAccess);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        co_await std::move(removeRefresh);
    } catch (...) {
        failure = std::current_exception();
    }
    core::ensureAlive(alive);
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
    const core::SharedTask<_RefreshOutcome> pending = _pendingRefresh;
    co_return co_await pending.result();
}

core::Task<bool> AuthService::adoptNewerStoredPair(QString usedRefreshToken)
{
    const auto alive = _alive.guard();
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
        core::ensureAlive(alive);
        co_return false;
    }
    core::ensureAlive(alive);
    _refreshToken = storedRefresh;
    _accessToken = storedAccess;
    co_return true;
}

core::Task<AuthService::_RefreshOutcome> AuthService::_performRefresh()
{
    const auto alive = _alive.guard();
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
    core::ensureAlive(alive);

    if (reply) {
        const std::optional<QString> access = textAt(reply->body, "access_token");
        if (!access)
            co_return _RefreshOutcome::transientFailure;
        const QString refresh = textAt(reply->body, "refresh_token").value_or(*used);
        co_await storeTokens(*access, refresh, false);
        co_return _RefreshOutcome::success;
    }

    // A time-out or a server error leaves the session as it is: requests go on
    // with the old token.
    if (!isInvalidGrant(*refusal))
        co_return _RefreshOutcome::transientFailure;
    if (_isRefreshTokenAlreadyRedeemed(*refusal) && co_await adoptNewerStoredPair(*used))
        co_return _RefreshOutcome::success;
    co_return _RefreshOutcome::invalidGrant;
}

int AuthService::addSessionEndingListener(SessionEndingListener listener)
{
    const int id = _nextSessionEndingListenerId++;
    _sessionEndingListeners.emplace_back(id, std::move(listener));
    return id;
}

void AuthService::removeSessionEndingListener(int id)
{
    std::erase_if(_sessionEndingListeners, [id](const auto &entry) { return entry.first == id; });
}

int AuthService::addSessionStartedListener(SessionStartedListener listener)
{
    const int id = _nextSessionEndingListenerId++;
    _sessionStartedListeners.emplace_back(id, std::move(listener));
    return id;
}

void AuthService::removeSessionStartedListener(int id)
{
    std::erase_if(_sessionStartedListeners, [id](const auto &entry) { return entry.first == id; });
}

std::optional<QString> AuthService::activeAccount() const
{
    if (_sessionEnding)
        return std::nullopt;
    return userId();
}

void AuthService::notifySessionStarted()
{
    const std::optional<QString> account = userId();
    if (!account || account == _announcedAccount)
        return;
    _announcedAccount = account;
    _lastSessionEnd.reset();
    const auto listeners = _sessionStartedListeners;
    for (const auto &[id, listener] : listeners) {
        try {
            listener(*account);
        } catch (...) {
            qCWarning(lcAuth).noquote() << QStringLiteral("Resuming work for the new session failed: ")
                                               + core::errorText(std::current_exception());
        }
    }
}

void AuthService::notifySessionEnding(SessionEnd reason)
{
    // From now on no work of this account goes on, although the pair is
    // still held while sign-out runs.
    _sessionEnding = true;
    _announcedAccount.reset();
    const std::optional<QString> account = userId();
    if (!account)
        return;
    _lastSessionEnd = SessionEndRecord{reason, *account, sessionEmail()};
    // A listener may remove itself (or another) while it is told.
    const auto listeners = _sessionEndingListeners;
    for (const auto &[id, listener] : listeners) {
        try {
            listener(reason, *account);
        } catch (...) {
            qCWarning(lcAuth).noquote() << QStringLiteral("Keeping work for the ending session failed: ")
                                               + core::errorText(std::current_exception());
        }
    }
}

core::Task<> AuthService::_onInvalidGrant()
{
    // Many requests may learn of one invalid grant; the first one signs out.
    if (!_refreshToken)
        co_return;
    const auto alive = _alive.guard();
    notifySessionEnding(SessionEnd::refused);
    std::exception_ptr failure;
    try {
        co_await clearTokens();
    } catch (...) {
        failure = std::current_exception();
    }
    core::ensureAlive(alive);
    if (failure)
        qCWarning(lcAuth).noquote() << QStringLiteral("Clearing tokens after an invalid grant failed: ")
                                           + core::errorText(failure);
    auto navigate = _clearStackAndShow;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [navigate] {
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
    const auto alive = _alive.guard();
    co_await _initFuture.result();
    core::ensureAlive(alive);
    if (request.boolExtra(kSkipAuthExtra))
        co_return request;
    if (_refreshToken && _isAccessTokenExpiringSoon()) {
        const _RefreshOutcome outcome = co_await _refreshSingleFlight();
        core::ensureAlive(alive);
        if (outcome == _RefreshOutcome::invalidGrant)
            co_await _onInvalidGrant();
        core::ensureAlive(alive);
    }
    if (_accessToken)
        request.headers.set("Authorization", "Bearer " + _accessToken->toUtf8());
    co_return request;
}

core::Task<std::optional<HttpResponse>> AuthService::_onError(HttpFailure failure)
{
    if (!_isExpiredAccessToken(failure) || failure.request().boolExtra(kRetriedExtra) || !_refreshToken)
        co_return std::nullopt;

    const auto alive = _alive.guard();
    const _RefreshOutcome outcome = co_await _refreshSingleFlight();
    core::ensureAlive(alive);
    if (outcome == _RefreshOutcome::invalidGrant) {
        co_await _onInvalidGrant();
        co_return std::nullopt;
    }
    if (outcome != _RefreshOutcome::success || !_accessToken)
        co_return std::nullopt;

    HttpRequest again = failure.request();
    again.extras.insert(kRetriedExtra, true);
    again.headers.set("Authorization", "Bearer " + _accessToken->toUtf8());
    co_return co_await _api.client().send(std::move(again));
}

// ---- Token operations ---------------------------------------------------------------

core::Task<std::optional<QString>> AuthService::freshAccessToken()
{
    const auto alive = _alive.guard();
    co_await _initFuture.result();
    core::ensureAlive(alive);
    if (_refreshToken && _isAccessTokenExpiringSoon()) {
        co_await _refreshSingleFlight();
        core::ensureAlive(alive);
    }
    auto token = _accessToken;
    co_return token;
}

core::Task<bool> AuthService::ensureSession()
{
    const auto alive = _alive.guard();
    co_await _initFuture.result();
    core::ensureAlive(alive);
    if (!_refreshToken)
        co_return false;
    if (_isAccessTokenExpiringSoon()) {
        const _RefreshOutcome outcome = co_await _refreshSingleFlight();
        core::ensureAlive(alive);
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
    const auto alive = _alive.guard();
    co_await _initFuture.result();
    core::ensureAlive(alive);
    const HttpResponse response = co_await _api.client().get(QStringLiteral("/api/account/my-profile"));
    if (!response.hasBody())
        throw core::JsonTypeError::missing(QString(), QStringLiteral("an object"));
    co_return models::UserProfileDto::fromJson(*response.body);
}

// ---- Sign-in --------------------------------------------------------------------------

core::Task<> AuthService::completeServiceSignIn(QString path, core::HttpParams form)
{
    const auto alive = _alive.guard();
    co_await _initFuture.result();
    core::ensureAlive(alive);
    core::HttpRequestBody body = core::HttpForm{std::move(form)};
    std::optional<HttpResponse> reply;
    std::optional<HttpFailure> refusal;
    try {
        reply = co_await _api.tokenClient().post(path, std::move(body));
    } catch (const HttpFailure &failure) {
        refusal.emplace(failure);
    }
    core::ensureAlive(alive);
    if (refusal) {
        if (_isTherapistWebBlocked(*refusal)) {
            co_await _signOutFirebase();
            throw TherapistWebSignInNotAllowedException();
        }
        throw *refusal;
    }

    const std::optional<QString> access = textAt(reply->body, "access_token");
    const std::optional<QString> refresh = textAt(reply->body, "refresh_token");
    if (!access || !refresh)
        throw AuthFlowError(QStringLiteral("El inicio de sesión no devolvió tokens."));
    co_await setTokens(*access, *refresh);
    if (core::locator().isRegistered<CrashReportingService>())
        co_await core::locator().get<CrashReportingService>().setUser(userId().value_or(QString()));
    core::ensureAlive(alive);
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

core::HttpParams AuthService::firebaseExchangeForm(const QString &idToken)
{
    const QString placeholder = QString::fromLatin1(kFirebaseExchangePlaceholder);
    return core::HttpParams{
        {QStringLiteral("authToken"), idToken},
        {QStringLiteral("client_id"), QString::fromLatin1(kClientId)},
        {QStringLiteral("grant_type"), QStringLiteral("password")},
        {QStringLiteral("username"), placeholder},
        {QStringLiteral("password"), placeholder},
        {QStringLiteral("client_platform"), QStringLiteral("mobile")},
    };
}

core::Task<> AuthService::loginWithFirebase(QString idToken)
{
    co_await completeServiceSignIn(QStringLiteral("sso_connect/token"), firebaseExchangeForm(idToken));
}

core::Task<> AuthService::_exchangeFirebaseSession()
{
    const auto alive = _alive.guard();
    FirebaseAuth *firebase = firebaseAuth();
    std::optional<QString> idToken;
    if (firebase && firebase->currentUser())
        idToken = co_await firebase->getIdToken(true);
    core::ensureAlive(alive);
    if (!idToken || idToken->isEmpty())
        throw AuthFlowError(QStringLiteral("Firebase no devolvió un token."));
    co_await loginWithFirebase(*idToken);
}

core::Task<> AuthService::refreshFirebaseSession()
{
    FirebaseAuth *firebase = firebaseAuth();
    if (firebase && firebase->currentUser()) {
        co_await _exchangeFirebaseSession();
        co_return;
    }
    const auto alive = _alive.guard();
    co_await _initFuture.result();
    core::ensureAlive(alive);
    if (co_await _refreshSingleFlight() != _RefreshOutcome::success)
        throw AuthFlowError(QStringLiteral("No se pudo renovar la sesión tras el cambio de rol."));
}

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
    core::spawn(core::locator().get<ChatSessionService>().start(), "Chat session start");
}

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

core::Task<> AuthService::logout()
{
    const auto alive = _alive.guard();
    const std::optional<QString> account = userId();
    notifySessionEnding(SessionEnd::signedOut);
    if (core::locator().isRegistered<ChatSessionService>()) {
        try {
            co_await core::withTimeout(core::locator().get<ChatSessionService>().stop(), kChatStopTimeoutMs, _scheduler);
        } catch (...) {
            qCWarning(lcAuth).noquote() << QStringLiteral("Chat session stop failed: ")
                                               + core::errorText(std::current_exception());
        }
    }
    // The chat session's stop empties the therapist's pending booking requests;
    // without a chat session, sign-out does it here.
    if (!core::locator().isRegistered<ChatSessionService>() && core::locator().isCreated<StaffAgendaService>())
        core::locator().get<StaffAgendaService>().clearPendingRequests();
    if (core::locator().isRegistered<PushNotificationService>()) {
        try {
            co_await core::locator().get<PushNotificationService>().unregisterDevice();
        } catch (...) {
        }
    }
    co_await _signOutFirebase();
    core::ensureAlive(alive);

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
    if (core::locator().isRegistered<BookingFlowService>()) {
        BookingFlowService &flow = core::locator().get<BookingFlowService>();
        flow.clearSessionState();
        // Intake answers kept for this account leave with it: a computer
        // someone signed out of holds nothing of theirs.
        if (account)
            flow.forgetIntakeDraft(account);
    }
    if (clearFailure)
        std::rethrow_exception(clearFailure);
}

// ---- Outside identity providers ---------------------------------------------------------

std::optional<QString> AuthService::signInProvider() const
{
    FirebaseAuth *firebase = firebaseAuth();
    const std::optional<FirebaseUser> user = firebase ? firebase->currentUser() : std::nullopt;
    if (!user)
        return std::nullopt;
    if (user->providerIds.contains(QStringLiteral("apple.com")))
        return QStringLiteral("apple.com");
    if (user->providerIds.isEmpty())
        return std::nullopt;
    return user->providerIds.first();
}

// ---- Proof of the session's owner -------------------------------------------------------

core::Task<> AuthService::confirmSessionPassword(QString password)
{
    const auto alive = _alive.guard();
    co_await _initFuture.result();
    core::ensureAlive(alive);
    const std::optional<QString> email = sessionEmail();
    const std::optional<QString> subject = userId();
    if (!email || !subject)
        throw AuthFlowError(QStringLiteral("No se pudo comprobar la cuenta de esta sesión."));
    core::HttpParams form{
        {QStringLiteral("client_id"), QString::fromLatin1(kClientId)},
        {QStringLiteral("grant_type"), QStringLiteral("password")},
        {QStringLiteral("username"), *email},
        {QStringLiteral("password"), password},
        {QStringLiteral("scope"), QString::fromLatin1(kPasswordScope)},
        {QStringLiteral("client_platform"), QStringLiteral("mobile")},
    };
    core::HttpRequestBody body = core::HttpForm{std::move(form)};
    const HttpResponse reply = co_await _api.tokenClient().post(QStringLiteral("connect/token"), std::move(body));
    core::ensureAlive(alive);
    co_await adoptPairOfSameAccount(textAt(reply.body, "access_token"), textAt(reply.body, "refresh_token"),
                                    *subject);
}

core::Task<> AuthService::adoptPairOfSameAccount(std::optional<QString> access, std::optional<QString> refresh,
                                                 QString subject)
{
    if (!access || !refresh)
        throw AuthFlowError(QStringLiteral("El inicio de sesión no devolvió tokens."));
    const std::optional<AccessTokenClaims> claims = AccessTokenClaims::read(*access);
    const std::optional<QString> issuedFor = claims ? claims->text("sub") : std::nullopt;
    // Another account's pair is never adopted: the locked session stays as it was.
    if (issuedFor != subject)
        throw AuthFlowError(QStringLiteral("Esa cuenta no es la de esta sesión."));
    co_await setTokens(*access, *refresh);
}

// ---- Google and Apple ---------------------------------------------------------------------

namespace {

const QString kFirebaseUnavailable = QStringLiteral("Firebase no está disponible. Reintentá en unos segundos.");
const QString kNoFirebaseToken = QStringLiteral("Firebase no devolvió un token.");
constexpr std::chrono::milliseconds kFirebaseReadyTimeout{8000};
constexpr qint64 kAppleWindowTimeoutMs = 300'000;

FirebaseAuth &requireFirebase()
{
    FirebaseAuth *firebase = firebaseAuth();
    if (!firebase)
        throw AuthFlowError(kFirebaseUnavailable);
    return *firebase;
}

} // namespace

bool AuthService::_isAuthCanceled(const QString &firebaseErrorCode)
{
    static const QStringList codes{QStringLiteral("canceled"), QStringLiteral("web-context-canceled"),
                                   QStringLiteral("user-cancelled"), QStringLiteral("popup-closed-by-user"),
                                   QStringLiteral("cancelled-popup-request")};
    return codes.contains(firebaseErrorCode);
}

QString AuthService::_appleErrorMessage(const QString &code, const QString &message)
{
    if (code == QStringLiteral("account-exists-with-different-credential"))
        return QStringLiteral("Ya existe una cuenta con este email, ingresa con Google.");
    if (code == QStringLiteral("unauthorized-domain"))
        return QStringLiteral("Este sitio no está autorizado para Apple en Firebase.");
    if (code == QStringLiteral("operation-not-allowed"))
        return QStringLiteral("Apple no está habilitado en Firebase.");
    if (code == QStringLiteral("invalid-credential"))
        return QStringLiteral("Apple rechazó el inicio de sesión. Revisá el Services ID en Firebase.");
    if (!message.isEmpty())
        return message;
    return QStringLiteral("No se pudo completar el inicio con Apple.");
}

platform::SecureRandom &AuthService::random()
{
    if (_providers.random)
        return *_providers.random;
    if (core::locator().isRegistered<platform::SecureRandom>())
        return core::locator().get<platform::SecureRandom>();
    if (!_ownedRandom)
        _ownedRandom = std::make_unique<platform::SystemSecureRandom>();
    return *_ownedRandom;
}

platform::WebAuthSession &AuthService::webAuth()
{
    if (_providers.webAuth)
        return *_providers.webAuth;
    return core::locator().get<platform::WebAuthSession>();
}

WindowsGoogleAuthService &AuthService::googleAuth()
{
    if (_googleAuth)
        return *_googleAuth;
    WindowsGoogleAuthService::Dependencies deps;
    if (_providers.plainTransport) {
        deps.transport = _providers.plainTransport;
    } else {
        // Its own plain wire: Google's endpoint gets none of the service's
        // headers or interceptors.
        _ownedPlainTransport = std::make_unique<platform::NetworkTransport>(_scheduler);
        deps.transport = _ownedPlainTransport.get();
    }
    deps.clock = &_clock;
    deps.scheduler = &_scheduler;
    deps.random = &random();
    deps.openUrl = _providers.openUrl ? _providers.openUrl : [](const QUrl &url) {
        return core::locator().get<platform::UrlLauncher>().openExternal(url);
    };
    deps.bringToFront = _providers.bringToFront ? _providers.bringToFront : [] {
        if (core::locator().isRegistered<WindowManager>()) {
            try {
                core::locator().get<WindowManager>().focus();
            } catch (...) {
            }
        }
    };
    _googleAuth = std::make_unique<WindowsGoogleAuthService>(std::move(deps));
    return *_googleAuth;
}

core::Task<bool> AuthService::signInWithGoogle()
{
    const auto alive = _alive.guard();
    if (!co_await ensureFirebaseInitialized(kFirebaseReadyTimeout))
        throw AuthFlowError(kFirebaseUnavailable);
    core::ensureAlive(alive);
    std::exception_ptr failure;
    try {
        const std::optional<WindowsGoogleTokens> tokens = co_await googleAuth().signIn();
        if (!tokens)
            co_return false;
        const HeldFirebase firebase(&requireFirebase());
        FirebaseCredential credential = FirebaseCredential::google(tokens->idToken, tokens->accessToken);
        core::Task<FirebaseUser> signIn =
            firebase.require(kFirebaseUnavailable).signInWithCredential(std::move(credential));
        co_await std::move(signIn);
        std::optional<QString> idToken;
        if (firebase.require(kFirebaseUnavailable).currentUser()) {
            core::Task<std::optional<QString>> token = firebase.get()->getIdToken(false);
            idToken = co_await std::move(token);
        }
        if (!idToken || idToken->isEmpty())
            throw AuthFlowError(kNoFirebaseToken);
        core::ensureAlive(alive);
        co_await loginWithFirebase(*idToken);
        co_return true;
    } catch (const FirebaseAuthException &error) {
        if (_isAuthCanceled(error.code()))
            co_return false;
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    core::ensureAlive(alive);
    // A half-finished provider sign-in never lingers.
    co_await _signOutFirebase();
    std::rethrow_exception(failure);
}

core::Task<AppleWebHandoff> AuthService::_completeAppleBrowserSignIn()
{
    platform::SecureRandom &source = random();
    const QString rawNonce = source.hex(32);
    const QString nonceHash = QString::fromLatin1(platform::sha256(rawNonce).toHex());
    const QString state = source.hex(16);
    const QString verifier = source.hex(32);
    const QString challenge = platform::base64UrlNoPadding(platform::sha256(verifier));

    core::HttpParams query{
        {QStringLiteral("returnUrl"), AppleMobileCallback::returnUrl()},
        {QStringLiteral("nonce"), nonceHash},
        {QStringLiteral("state"), state},
        {QStringLiteral("handoffChallenge"), challenge},
    };
    const auto alive = _alive.guard();
    const HttpResponse start = co_await _api.tokenClient().get(QStringLiteral("api/auth/apple/start"), std::move(query));
    core::ensureAlive(alive);
    const std::optional<QString> url = textAt(start.body, "url");
    if (!url || url->isEmpty())
        throw AuthFlowError(QStringLiteral("No se pudo iniciar el acceso con Apple."));

    QUrl callback;
    bool cancelled = false;
    try {
        callback = co_await webAuth().open(QUrl(*url), AppleMobileCallback::scheme(), kAppleWindowTimeoutMs);
    } catch (const platform::WebAuthCanceled &) {
        cancelled = true;
    }
    if (cancelled)
        co_return AppleWebHandoff::cancel();
    core::ensureAlive(alive);

    const QString callbackText = callback.toString(QUrl::FullyEncoded);
    const std::optional<QString> handle = AppleMobileCallback::handoffHandle(callbackText);
    if (!handle)
        co_return AppleMobileCallback::parse(callbackText, state, rawNonce);

    core::HttpRequestBody body = core::HttpForm{{{QStringLiteral("handle"), *handle},
                                                 {QStringLiteral("verifier"), verifier}}};
    const HttpResponse redeemed = co_await _api.tokenClient().post(QStringLiteral("api/auth/apple/redeem"),
                                                                   std::move(body));
    AppleMobileCallback::Params params = AppleMobileCallback::callbackParams(callbackText);
    if (redeemed.bodyIsObject()) {
        const core::JsonRange members = redeemed.body->root().members();
        for (auto it = members.begin(); it != members.end(); ++it) {
            if (!(*it).is_string())
                continue;
            const QString value = (*it).text();
            if (!value.isEmpty())
                AppleMobileCallback::set(params, QString::fromUtf8(it.key().data(), qsizetype(it.key().size())), value);
        }
    }
    co_return AppleMobileCallback::fromParams(params, state, rawNonce);
}

core::Task<> AuthService::_signInWithAppleCredential(AppleWebHandoff handoff)
{
    FirebaseAuth &firebase = requireFirebase();
    try {
        co_await firebase.signInWithCredential(FirebaseCredential::apple(*handoff.idToken, *handoff.rawNonce));
    } catch (const FirebaseAuthException &error) {
        qCWarning(lcAuth).noquote() << QStringLiteral("Apple web sign-in failed: ") + error.code() + QStringLiteral(" ")
                                           + error.message();
        throw;
    }
}

core::Task<> AuthService::_applyAppleName(std::optional<QString> userJson)
{
    try {
        FirebaseAuth *firebase = firebaseAuth();
        if (!userJson || userJson->isEmpty() || !firebase)
            co_return;
        const std::optional<FirebaseUser> user = firebase->currentUser();
        if (!user || !user->displayName.trimmed().isEmpty())
            co_return;
        const std::optional<Json> json = core::parseJson(userJson->toUtf8());
        if (!json || !json->is_object())
            co_return;
        const auto nameIt = json->find("name");
        if (nameIt == json->end() || !nameIt->is_object())
            co_return;
        QStringList parts;
        for (const char *key : {"firstName", "lastName"}) {
            const auto it = nameIt->find(key);
            if (it != nameIt->end() && it->is_string()) {
                const QString part = QString::fromStdString(it->get<std::string>()).trimmed();
                if (!part.isEmpty())
                    parts.append(part);
            }
        }
        if (!parts.isEmpty())
            co_await firebase->updateDisplayName(parts.join(QLatin1Char(' ')));
    } catch (...) {
        // The name is a courtesy: nothing here stops the sign-in.
    }
}

core::Task<bool> AuthService::signInWithApple()
{
    const auto alive = _alive.guard();
    std::exception_ptr failure;
    std::optional<QString> appleMessage;
    try {
        const AppleWebHandoff handoff = co_await _completeAppleBrowserSignIn();
        if (handoff.cancelled)
            co_return false;
        if (handoff.errorText)
            throw AuthFlowError(*handoff.errorText);
        co_await _signInWithAppleCredential(handoff);
        co_await _applyAppleName(handoff.userJson);
        core::ensureAlive(alive);
        co_await _exchangeFirebaseSession();
        co_return true;
    } catch (const FirebaseAuthException &error) {
        if (_isAuthCanceled(error.code()))
            co_return false;
        appleMessage = _appleErrorMessage(error.code(), error.message());
    } catch (...) {
        failure = std::current_exception();
    }
    core::ensureAlive(alive);
    co_await _signOutFirebase();
    if (appleMessage)
        throw AuthFlowError(*appleMessage);
    std::rethrow_exception(failure);
}

core::Task<bool> AuthService::deleteAccount()
{
    const auto alive = _alive.guard();
    std::optional<QString> appleCode;
    if (signInProvider() == QStringLiteral("apple.com")) {
        const QString noSession = QStringLiteral("No hay una sesión de Firebase activa.");
        const HeldFirebase firebase(firebaseAuth());
        if (!firebase.get() || !firebase.get()->currentUser())
            throw AuthFlowError(noSession);
        const AppleWebHandoff handoff = co_await _completeAppleBrowserSignIn();
        if (handoff.cancelled)
            co_return false;
        if (handoff.errorText)
            throw AuthFlowError(*handoff.errorText);
        bool cancelled = false;
        try {
            FirebaseCredential credential = FirebaseCredential::apple(*handoff.idToken, *handoff.rawNonce);
            core::Task<> proof = firebase.require(noSession).reauthenticateWithCredential(std::move(credential));
            co_await std::move(proof);
        } catch (const FirebaseAuthException &error) {
            if (!_isAuthCanceled(error.code()))
                throw;
            cancelled = true;
        }
        if (cancelled)
            co_return false;
        appleCode = handoff.authorizationCode;
    }

    if (core::locator().isRegistered<PushNotificationService>()) {
        try {
            co_await core::locator().get<PushNotificationService>().unregisterDevice();
        } catch (...) {
        }
    }
    // The account's own deletion on the service; a refusal ends here with the
    // session and the Firebase user kept.
    core::ensureAlive(alive);
    if (core::locator().isRegistered<CuentaApiService>()) {
        co_await core::locator().get<CuentaApiService>().eliminarMiCuenta();
    } else {
        // An application assembled without the account client (a reduced
        // service table) deletes through the same API client.
        CuentaApiService cuenta(_api);
        co_await cuenta.eliminarMiCuenta();
    }

    // The account is gone on the service: the Firebase side is tidied as far
    // as its instance is still there.
    const HeldFirebase firebase(firebaseAuth());
    if (firebase.get() && appleCode && !appleCode->isEmpty()) {
        try {
            core::Task<> revoke = firebase.get()->revokeTokenWithAuthorizationCode(*appleCode);
            co_await std::move(revoke);
        } catch (...) {
        }
    }
    if (firebase.get() && firebase.get()->currentUser()) {
        try {
            core::Task<> removal = firebase.get()->deleteUser();
            co_await std::move(removal);
        } catch (...) {
        }
    }
    co_await _signOutFirebase();
    core::ensureAlive(alive);
    co_await clearTokens();
    co_return true;
}

core::Task<bool> AuthService::confirmSessionWithProvider()
{
    const QString unconfirmable = QStringLiteral("No se pudo comprobar la cuenta de esta sesión.");
    const auto alive = _alive.guard();
    co_await _initFuture.result();
    core::ensureAlive(alive);
    const std::optional<QString> provider = signInProvider();
    const std::optional<QString> subject = userId();
    const HeldFirebase firebase(firebaseAuth());
    if (!provider || !subject || !firebase.get())
        throw AuthFlowError(unconfirmable);

    std::optional<FirebaseCredential> credential;
    if (*provider == QStringLiteral("google.com")) {
        const std::optional<WindowsGoogleTokens> tokens = co_await googleAuth().signIn();
        if (!tokens)
            co_return false;
        credential = FirebaseCredential::google(tokens->idToken, tokens->accessToken);
    } else if (*provider == QStringLiteral("apple.com")) {
        const AppleWebHandoff handoff = co_await _completeAppleBrowserSignIn();
        if (handoff.cancelled)
            co_return false;
        if (handoff.errorText)
            throw AuthFlowError(*handoff.errorText);
        credential = FirebaseCredential::apple(*handoff.idToken, *handoff.rawNonce);
    } else {
        throw AuthFlowError(unconfirmable);
    }
    core::ensureAlive(alive);

    std::optional<QString> mismatch;
    bool cancelled = false;
    try {
        core::Task<> proof = firebase.require(unconfirmable).reauthenticateWithCredential(*credential);
        co_await std::move(proof);
    } catch (const FirebaseAuthException &error) {
        if (_isAuthCanceled(error.code()))
            cancelled = true;
        else if (error.code() == QStringLiteral("user-mismatch"))
            mismatch = QStringLiteral("Esa cuenta no es la de esta sesión.");
        else
            throw;
    }
    if (cancelled)
        co_return false;
    if (mismatch)
        throw AuthFlowError(*mismatch);
    core::ensureAlive(alive);

    core::Task<std::optional<QString>> renewal = firebase.require(unconfirmable).getIdToken(true);
    const std::optional<QString> idToken = co_await std::move(renewal);
    if (!idToken || idToken->isEmpty())
        throw AuthFlowError(kNoFirebaseToken);
    core::ensureAlive(alive);
    core::HttpRequestBody body = core::HttpForm{firebaseExchangeForm(*idToken)};
    const HttpResponse reply = co_await _api.tokenClient().post(QStringLiteral("sso_connect/token"), std::move(body));
    core::ensureAlive(alive);
    co_await adoptPairOfSameAccount(textAt(reply.body, "access_token"), textAt(reply.body, "refresh_token"),
                                    *subject);
    co_return true;
}
