#include "services/session/auth_service.h"

#include "core/owner_gone.h"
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
#include "platform/network_transport.h"
#include "platform/preferences.h"
#include "platform/secure_random.h"
#include "platform/secure_store_error.h"
#include "services/session/access_token_claims.h"
#include "services/session/api_service.h"
#include "services/patient_side/booking_flow_service.h"
#include "services/agenda/staff_agenda_service.h"
#include "services/chat/chat_session_service.h"
#include "services/chat/chat_state_service.h"
#include "services/account/notification_preferences_service.h"
#include "services/shell/crash_reporting_service.h"
#include "services/account/push_notification_service.h"
#include "services/session/windows_google_auth_service.h"
#include "time/clinic_time.h"

#include <QLoggingCategory>
#include <QMetaObject>

Q_LOGGING_CATEGORY(lcAuth, "halvora.auth")

using core::HttpErrorStep;
using core::HttpFailure;
using core::HttpRequest;
using core::HttpRequestStep;
using core::HttpResponse;
using core::Json;

#include "services/session/auth_service_internals.h"

using namespace auth_internals;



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
    // The session has ended: nothing a page asks can keep it.
    deps.clearStackAndShow = [navigation](const QString &path) {
        navigation->clearStackAndShow(path, {}, core::Leaving::decided);
    };
    if (core::locator().isRegistered<SecureStore>()) {
        deps.storage = &core::locator().get<SecureStore>();
    } else {
        parts.ownedStorage =
            std::make_unique<platform::ChunkedSecureStore>(std::make_unique<platform::KeychainSecureStore>());
        deps.storage = parts.ownedStorage.get();
    }
    deps.scheduler = &core::appScheduler();
    deps.clock = &core::appClock();
    if (core::locator().isRegistered<platform::Preferences>())
        deps.preferences = &core::locator().get<platform::Preferences>();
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
      _providers(deps),
      _abandoned(deps.preferences)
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
    // Changes of the stored pair still waiting for their turn end with the service.
    for (core::VoidPromise &waiting : _storageWaiters)
        waiting.resolve();
}


// ---- Session queries --------------------------------------------------------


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
    // The last run's session lived in memory only: whatever the keyring
    // holds of it is older (the service has replaced it), signs nobody in,
    // and this start says why the session is gone. Said by this start only.
    if (_abandoned.notKept()) {
        _storedSessionNotKept = true;
        _abandoned.notKeptTold();
    }
    // Where no keyring can exist at all, nothing was stored in one: start
    // signed out without asking it, and without clearing what cannot be there.
    if (!_storage.reachable()) {
        qCWarning(lcAuth).noquote()
            << QStringLiteral("No stored session to read: this computer has no keyring to keep the session in (no "
                              "session bus to reach one), so the session lives in memory only and the next start "
                              "asks to sign in again.");
        _noKeyring = true;
        co_return;
    }
    // A keyring locked at this start shows its unlock prompt first: the reads'
    // time-outs count from the person's answer, or the stored session would be
    // discarded while its owner types the keyring's password.
    // Named before the await: GCC 12 destroys a temporary inside a co_await twice.
    const std::function<void()> promptShown = [this, alive] {
        if (alive)
            _waitingForKeyring.setValue(true);
    };
    // A keyring still locked answers every read with nothing, whatever it holds.
    bool readable = true;
    try {
        readable = co_await _storage.unlockPromptAnswered(promptShown);
    } catch (...) {
    }
    if (!alive)
        co_return;
    _waitingForKeyring.setValue(false);
    _keyringMayHoldPair = !readable;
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
        if (access || refresh)
            _keyringMayHoldPair = true;
        if (_abandoned.ended()) {
            // The last session on this computer ended and no sign-in has
            // stored a pair since: whatever the keyring holds (the ended
            // session's pair, or one an earlier run wrote while this one
            // could not read it) signs nobody in, and goes now if the
            // keyring lets it.
            if (access || refresh)
                co_await removeAbandonedPair();
            co_return;
        }
        _accessToken = std::move(access);
        _refreshToken = std::move(refresh);
        // The stored session's account is already the one at work.
        if (_refreshToken)
            _announcedAccount = userId();
    } catch (...) {
        failure = std::current_exception();
    }
    // A read cut short by the service's end touches nothing of it.
    if (!alive || !failure)
        co_return;
    try {
        std::rethrow_exception(failure);
    } catch (const platform::NoKeyringError &) {
        // A bus without a keyring service: it holds nothing of ours.
        _noKeyring = true;
    } catch (...) {
        _keyringMayHoldPair = true;
    }

    qCWarning(lcAuth).noquote() << QStringLiteral("Discarding unreadable stored tokens: ") + core::errorText(failure);
    _accessToken.reset();
    _refreshToken.reset();
    if (_noKeyring)
        co_return;
    // The session already starts signed out; what stays is tried again by
    // the next start.
    co_await removeStoredPair();
}

core::Task<bool> AuthService::removeStoredPair()
{
    const auto alive = _alive.guard();
    // A plain array: GCC 12 does not keep a braced list's backing store alive
    // across a suspension inside a coroutine.
    static constexpr const char *storedKeys[] = {kAccessTokenKey, kRefreshTokenKey};
    bool removed = true;
    for (const char *key : storedKeys) {
        const QString storedKey = QString::fromLatin1(key);
        try {
            co_await core::withTimeout(_storage.remove(storedKey), kStorageWriteTimeoutMs, _scheduler);
        } catch (...) {
            removed = false;
        }
        if (!alive)
            co_return false;
    }
    if (removed)
        _keyringMayHoldPair = false;
    co_return removed;
}

core::Task<> AuthService::removeAbandonedPair()
{
    const auto alive = _alive.guard();
    qCWarning(lcAuth).noquote()
        << QStringLiteral("The stored session is one whose sign-out could not remove it: removing it, not using it");
    const bool removed = co_await removeStoredPair();
    if (!alive)
        co_return;
    // Still there or not, the mark stays until a sign-in writes its own pair.
    if (!removed)
        qCWarning(lcAuth).noquote() << QStringLiteral("The stored session left behind could not be removed yet");
}

core::Task<> AuthService::setTokens(QString accessToken, QString refreshToken)
{
    co_await storeTokens(std::move(accessToken), std::move(refreshToken), true);
}

core::Task<> AuthService::storeTokens(QString accessToken, QString refreshToken, bool newSession)
{
    const auto alive = _alive.guard();
    // A refresh keeps its pair only for the session it was asked for: one
    // that ended meanwhile (or whose pair was replaced) gets nothing back.
    const std::shared_ptr<core::HttpCancelToken> session = _api.sessionScope().current();
    if (!newSession && (_sessionEnding || !session || session->isCancelled() || !_refreshToken))
        co_return;
    _accessToken = accessToken;
    _refreshToken = refreshToken;
    if (newSession)
        _sessionEnding = false;
    std::exception_ptr failure;
    try {
        // In turn with every other change of the stored pair: a sign-out that
        // begins while this is written removes it after it, never before.
        co_await storageTurn();
        core::ensureAlive(alive);
        const bool stillHeld = _refreshToken == refreshToken && (newSession || !session->isCancelled());
        if (stillHeld) {
            // The keyring's own answer is noted whenever it comes; this waits
            // for it as long as the two writes may take.
            const int generation = ++_pairWrites;
            const core::SharedTask<void> writing(writeStoredPair(generation, accessToken, refreshToken));
            co_await core::withTimeout(writing.result(), 2 * kStorageWriteTimeoutMs, _scheduler);
            core::ensureAlive(alive);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    core::ensureAlive(alive);
    endStorageTurn();
    // Signed out (or into another account) while the pair was written: the
    // ended session is not announced again.
    if (_refreshToken != refreshToken || (!newSession && session->isCancelled()))
        co_return;
    if (failure) {
        // Never a plain file instead: the session simply ends with this run.
        qCWarning(lcAuth).noquote()
            << QStringLiteral("Secure storage did not take the session; it is kept in memory until the application closes: ")
                   + core::errorText(failure);
        // Noted outside the keyring, so the next start neither takes up the
        // older pair the keyring may still hold nor blames the service for
        // refusing it; a late answer that took the pair takes the note back.
        _abandoned.pairNotKept();
    }
    if (sessionListener)
        sessionListener(_refreshToken.has_value());
    if (!_sessionEnding)
        notifySessionStarted();
}

core::Task<> AuthService::writeStoredPair(int generation, QString accessToken, QString refreshToken)
{
    const auto alive = _alive.guard();
    std::exception_ptr failure;
    try {
        co_await _storage.write(QString::fromLatin1(kRefreshTokenKey), refreshToken);
        core::ensureAlive(alive);
        // From here on the keyring holds a token of ours, whatever comes next.
        _keyringMayHoldPair = true;
        co_await _storage.write(QString::fromLatin1(kAccessTokenKey), accessToken);
        core::ensureAlive(alive);
    } catch (...) {
        failure = std::current_exception();
    }
    core::ensureAlive(alive);
    if (failure)
        std::rethrow_exception(failure);
    // Only for the pair still held and written last: a session that ended
    // meanwhile keeps its mark, and the pair it left is never used.
    if (generation != _pairWrites || _refreshToken != refreshToken)
        co_return;
    // Written over: the keyring holds this session's pair and nothing of an
    // ended one, or of one it did not keep.
    const bool toldOfIt = _abandoned.leftBehindThisRun();
    _abandoned.pairWritten();
    if (toldOfIt)
        notifyStoredSession();
}

core::Task<> AuthService::storageTurn()
{
    if (!_storageBusy) {
        _storageBusy = true;
        co_return;
    }
    core::VoidPromise turn;
    _storageWaiters.push_back(turn);
    // The one finishing before hands its turn straight to this one.
    co_await turn.wait();
}

void AuthService::endStorageTurn()
{
    if (_storageWaiters.empty()) {
        _storageBusy = false;
        return;
    }
    core::VoidPromise next = _storageWaiters.front();
    _storageWaiters.pop_front();
    next.resolve();
}

// However the session ended (signed out, refused, the account deleted), the
// services that keep an account's state start empty for the next one. Only
// services already made are asked: one never made holds nothing.
void AuthService::forgetAccountState()
{
    core::ServiceLocator &locator = core::locator();
    // The clinic's zone stays in force, but is not the next account's.
    ClinicTime::forgetTimeZoneRead();
    if (locator.isCreated<ChatStateService>())
        locator.get<ChatStateService>().clear();
    if (locator.isCreated<StaffAgendaService>())
        locator.get<StaffAgendaService>().forgetAccount();
    if (locator.isCreated<NotificationPreferencesService>())
        locator.get<NotificationPreferencesService>().forgetAccount();
    if (locator.isCreated<BookingFlowService>())
        locator.get<BookingFlowService>().clearSessionState();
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
    // Nothing still on the wire for this session is applied from here on.
    _api.sessionScope().end();
    _accessToken.reset();
    _refreshToken.reset();
    // The next sign-in begins a session again, whoever it is.
    _announcedAccount.reset();
    // Before anything is removed: should the keyring keep the pair (or keep
    // one this run never saw), no start takes it up again.
    _abandoned.sessionEnded();
    std::exception_ptr failure;
    try {
        co_await storageTurn();
    } catch (...) {
    }
    core::ensureAlive(alive);
    // Both deletes run at once; each is awaited.
    core::Task<> removeAccess = removeStoredToken(QString::fromLatin1(kAccessTokenKey));
    core::Task<> removeRefresh = removeStoredToken(QString::fromLatin1(kRefreshTokenKey));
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
    if (!failure)
        _keyringMayHoldPair = false;
    endStorageTurn();
    // Requests of the sign-in page belong to no account; a sign-in that
    // arrived meanwhile already began its own session.
    if (!_refreshToken)
        _api.sessionScope().begin();
    forgetAccountState();
    if (sessionListener)
        sessionListener(false);
    if (!failure)
        co_return;
    qCWarning(lcAuth).noquote() << QStringLiteral("Removing the stored session failed: ") + core::errorText(failure);
    // Nothing was ever stored to be left behind: no keyring at all, or one
    // that took no pair of ours and held none at the start.
    if (!_keyringMayHoldPair)
        co_return;
    // The keyring kept a pair: whoever finds it there again removes it
    // instead of signing in with it (the mark above), and the sign-in page
    // says it stayed.
    _abandoned.pairLeftBehind();
    notifyStoredSession();
    throw SessionStorageError();
}

// ---- Session beginnings and ends -------------------------------------------------------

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

int AuthService::addStoredSessionListener(std::function<void()> listener)
{
    const int id = _nextSessionEndingListenerId++;
    _storedSessionListeners.emplace_back(id, std::move(listener));
    return id;
}

void AuthService::removeStoredSessionListener(int id)
{
    std::erase_if(_storedSessionListeners, [id](const auto &entry) { return entry.first == id; });
}

void AuthService::notifyStoredSession()
{
    const auto listeners = _storedSessionListeners;
    for (const auto &[id, listener] : listeners)
        listener();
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
    _storedSessionNotKept = false;
    // Whatever the sign-in page still waits for belongs to nobody; the new
    // account's requests start afresh.
    _api.sessionScope().begin();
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

void AuthService::notifySessionEnding(SessionEnd reason, bool accountDeleted)
{
    // From now on no work of this account goes on, although the pair is
    // still held while sign-out runs: what it has on the wire is cancelled,
    // and its hubs close.
    _sessionEnding = true;
    _announcedAccount.reset();
    _api.sessionScope().end();
    const std::optional<QString> account = userId();
    if (!account)
        return;
    _lastSessionEnd = SessionEndRecord{reason, *account, sessionEmail(), accountDeleted};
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

core::Task<bool> AuthService::endRefusedSession()
{
    // Many requests may learn of one invalid grant; the first one ends it.
    if (!_refreshToken)
        co_return false;
    const auto alive = _alive.guard();
    notifySessionEnding(SessionEnd::refused);
    std::exception_ptr failure;
    try {
        co_await dropEndedPair();
    } catch (...) {
        failure = std::current_exception();
    }
    core::ensureAlive(alive);
    if (failure)
        qCWarning(lcAuth).noquote() << QStringLiteral("Clearing tokens after an invalid grant failed: ")
                                           + core::errorText(failure);
    co_return true;
}

core::Task<> AuthService::dropEndedPair()
{
    try {
        co_await clearTokens();
    } catch (const SessionStorageError &) {
        // The session has ended; only its stored pair stayed, no start takes
        // it up, and the sign-in page says so: no end of a session stops
        // short of that page.
        qCWarning(lcAuth).noquote() << QStringLiteral("The session ended; its stored pair stays until the keyring lets it go");
    }
}

core::Task<> AuthService::_onInvalidGrant()
{
    const auto alive = _alive.guard();
    const bool ended = co_await endRefusedSession();
    core::ensureAlive(alive);
    if (!ended)
        co_return;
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
    // The therapist's pending booking requests leave with the rest of the
    // agenda once the session is gone (forgetAccountState).
    if (core::locator().isRegistered<PushNotificationService>()) {
        try {
            co_await core::locator().get<PushNotificationService>().unregisterDevice();
        } catch (...) {
        }
    }
    co_await _signOutFirebase();
    core::ensureAlive(alive);

    co_await closeSignedOutSession(account);
}

// Where a sign-out and an account's deletion end alike, once the account's
// work has heard of it: the pair goes (a keyring that keeps it fails neither),
// the crash reports name nobody, and nothing of the account stays.
core::Task<> AuthService::closeSignedOutSession(std::optional<QString> account)
{
    std::exception_ptr clearFailure;
    try {
        co_await dropEndedPair();
    } catch (...) {
        clearFailure = std::current_exception();
    }

    if (core::locator().isRegistered<CrashReportingService>()) {
        try {
            co_await core::locator().get<CrashReportingService>().setUser(QString());
        } catch (...) {
        }
    }
    // The booking flow's state went with the tokens (forgetAccountState);
    // intake answers kept for this account leave with it too: a computer
    // someone signed out of holds nothing of theirs.
    if (account && core::locator().isRegistered<BookingFlowService>())
        core::locator().get<BookingFlowService>().forgetIntakeDraft(account);
    if (clearFailure)
        std::rethrow_exception(clearFailure);
}
