#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/bool_notifier.h"
#include "core/clock.h"
#include "core/http_failure.h"
#include "core/http_request.h"
#include "core/http_transport.h"
#include "core/promise.h"
#include "core/scheduler.h"
#include "models/session/user_profile_dto.h"
#include "platform/secure_store.h"
#include "services/session/abandoned_stored_session.h"
#include "services/session/apple_web_handoff.h"

#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

class ApiService;
class AuthInterceptor;
class WindowsGoogleAuthService;

namespace platform {
class Preferences;
class SecureRandom;
class WebAuthSession;
}

// The service refused a therapist's sign-in from this client; the sign-in
// screen answers with the install-app dialog.
class APP_EXPORT TherapistWebSignInNotAllowedException : public std::runtime_error
{
public:
    TherapistWebSignInNotAllowedException();
};

// A sign-in or session step failed with a finished Spanish text that screens
// show unchanged.
class APP_EXPORT AuthFlowError : public std::runtime_error
{
public:
    explicit AuthFlowError(const QString &userText);
};

// The stored session could not be removed from this computer: the screen must
// say so instead of looking signed out while the tokens survive the next start.
class APP_EXPORT SessionStorageError : public std::runtime_error
{
public:
    SessionStorageError();
};

// The signed-in session: the service's token pair in secure storage, the
// expiry check from the access token's own claims, one refresh at a time for
// every request that needs it, the bearer on every request of the authenticated
// client and one repair of a request refused for an expired token; sign-in with
// a password or a Firebase identity, the profile and sign-out.
class APP_EXPORT AuthService
{
public:
    static constexpr char kAccessTokenKey[] = "oauth_access_token";
    static constexpr char kRefreshTokenKey[] = "oauth_refresh_token";
    static constexpr char kClientId[] = "Mivano_App";
    static constexpr char kPasswordScope[] = "openid offline_access email profile roles Mivano";
    // Protocol filler of the Firebase exchange: the service identifies the user
    // by "authToken" alone.
    static constexpr char kFirebaseExchangePlaceholder[] = "_";
    static constexpr qint64 kStorageReadTimeoutMs = 2000;
    static constexpr qint64 kStorageWriteTimeoutMs = 1000;
    static constexpr qint64 kExpiryMarginMs = 60'000;
    static constexpr qint64 kChatStopTimeoutMs = 5000;

    struct Dependencies {
        ApiService *api = nullptr;
        SecureStore *storage = nullptr;
        core::Scheduler *scheduler = nullptr;
        const core::Clock *clock = nullptr;
        // Clears the navigation stack and shows a route.
        std::function<void(const QString &path)> clearStackAndShow;
        // Where the fingerprint of a stored session that could not be
        // removed outlives the run; none: this run only.
        platform::Preferences *preferences = nullptr;

        // The outside identity providers' collaborators; each left empty is
        // taken from the locator (or made) when first needed.
        // The plain wire of Google's token endpoint.
        core::Transport *plainTransport = nullptr;
        platform::SecureRandom *random = nullptr;
        platform::WebAuthSession *webAuth = nullptr;
        // Opens an address in the external browser.
        std::function<bool(const QUrl &)> openUrl;
        // Brings the main window to the front.
        std::function<void()> bringToFront;
    };

    // Product: reads ApiService and the navigation service from the locator and
    // keeps the pair in the platform's secure storage.
    AuthService();
    explicit AuthService(Dependencies dependencies);
    ~AuthService();
    AuthService(const AuthService &) = delete;
    AuthService &operator=(const AuthService &) = delete;

    // Told whether a session exists (a refresh token is held) whenever the pair
    // is stored or cleared. One slot; the privacy lock sets it.
    std::function<void(bool hasSession)> sessionListener;

    // Why a session ends: the person signed out, or the service refused the
    // session (the refresh token was not accepted).
    enum class SessionEnd { signedOut, refused };
    // Told synchronously, while the tokens are still held, that the session of
    // `userId` ends and why, so a screen or service with unsent work can keep it
    // for that account before anything else happens. Returns the id for removal.
    using SessionEndingListener = std::function<void(SessionEnd reason, const QString &userId)>;
    int addSessionEndingListener(SessionEndingListener listener);
    void removeSessionEndingListener(int id);
    // Told when an account's session begins on this computer (a sign-in; not
    // a refresh of the same session), with its user id, once its pair is held.
    using SessionStartedListener = std::function<void(const QString &userId)>;
    int addSessionStartedListener(SessionStartedListener listener);
    void removeSessionStartedListener(int id);

    // How the last session on this computer ended, until the next one begins:
    // the sign-in screen says why a session it did not end was closed.
    struct SessionEndRecord {
        SessionEnd reason = SessionEnd::signedOut;
        QString userId;
        std::optional<QString> email;
        // The person signed out by deleting the account.
        bool accountDeleted = false;
    };
    const std::optional<SessionEndRecord> &lastSessionEnd() const { return _lastSessionEnd; }
    // A session of this run ended but the keyring kept a stored pair (it
    // was locked, or would not answer): no pair in the keyring is used again
    // until a sign-in writes its own, and what is there is removed at the
    // next chance (the next sign-in's write, the next start).
    bool storedSessionLeftBehind() const { return _abandoned.leftBehindThisRun(); }
    // This start found that the keyring had not taken the last session's
    // pair (it was refused, or never answered, when it was written): that
    // session lived in memory only, and what the keyring still held of it
    // was older and is not used. Until a session begins again.
    bool storedSessionNotKept() const { return _storedSessionNotKept; }
    // Told whenever storedSessionLeftBehind() changes: the sign-in page may
    // be shown before the sign-out it tells of has ended (the privacy cover
    // shows it first). Returns the id for removal.
    int addStoredSessionListener(std::function<void()> listener);
    void removeStoredSessionListener(int id);

    // The account whose work may go on now: the signed-in user, and nobody
    // from the moment its session starts to end (its tokens may still be held
    // while sign-out runs) until a session begins again.
    std::optional<QString> activeAccount() const;

    // Session queries, from the access token in memory.
    std::optional<QString> userId() const;
    std::optional<QString> sessionEmail() const;
    bool isPatientSession() const;
    bool _accessTokenHasRole(const QString &role) const;
    bool _accessTokenHasTherapistRole() const;
    std::optional<QString> photoUrl() const;
    // A session exists exactly when a refresh token is held.
    const std::optional<QString> &heldRefreshToken() const { return _refreshToken; }
    const std::optional<QString> &heldAccessToken() const { return _accessToken; }

    // Completes when the stored pair has been read (or discarded).
    core::Task<> tokensLoaded();
    // True while the stored pair waits for the system keyring's unlock prompt
    // to be answered (a keyring locked when the program starts).
    core::BoolNotifier &waitingForKeyring() { return _waitingForKeyring; }
    core::Task<std::optional<QString>> freshAccessToken();
    core::Task<bool> ensureSession();
    core::Task<> setTokens(QString accessToken, QString refreshToken);
    // Fails with SessionStorageError when the stored pair stays in the
    // keyring; the session has ended all the same, and no start takes up a
    // pair from the keyring until a sign-in has written its own.
    core::Task<> clearTokens();
    core::Task<models::UserProfileDto> myProfile();

    core::Task<> loginWithPassword(QString userName, QString password);
    core::Task<> loginWithFirebase(QString idToken);
    core::Task<> _exchangeFirebaseSession();
    core::Task<> refreshFirebaseSession();
    void startChatSession();
    // Ends the session. A stored pair the keyring would not let go of does
    // not fail it: the sign-in page tells of it (storedSessionLeftBehind).
    core::Task<> logout();
    core::Task<> _signOutFirebase();

    // ---- Outside identity providers
    // "apple.com" when any provider of the signed-in Firebase user is Apple,
    // else the first provider's id; nothing without a Firebase user.
    std::optional<QString> signInProvider() const;
    // True when signed in, false when the person cancelled.
    core::Task<bool> signInWithGoogle();
    core::Task<bool> signInWithApple();
    // True when the account was deleted and the session ended, false when the
    // Apple re-authentication was cancelled.
    core::Task<bool> deleteAccount();
    core::Task<AppleWebHandoff> _completeAppleBrowserSignIn();
    static bool _isAuthCanceled(const QString &firebaseErrorCode);
    static QString _appleErrorMessage(const QString &firebaseErrorCode, const QString &message);

    // ---- Proof that the session is still this person's (the privacy cover of
    // a computer without an authenticator)
    // Checks the password with a password grant for the session's e-mail; the
    // new pair is adopted only when it belongs to the session's account.
    // Fails with the refusal (HTTP) or a finished text.
    core::Task<> confirmSessionPassword(QString password);
    // Runs the account's provider sign-in again (Google or Apple); it must
    // yield the session's account, whose pair is then renewed. False when the
    // person cancelled.
    core::Task<bool> confirmSessionWithProvider();

    bool _isAccessTokenExpiringSoon() const;
    static bool _isExpiredAccessToken(const core::HttpFailure &failure);

private:
    friend class AuthInterceptor;
    struct ProductParts {
        Dependencies dependencies;
        std::unique_ptr<SecureStore> ownedStorage;
    };
    static ProductParts productParts();
    explicit AuthService(ProductParts parts);

    enum class _RefreshOutcome { success, invalidGrant, transientFailure };

    void installInterceptor();
    core::Task<> _loadTokens();
    // `newSession`: a sign-in (the session begins again even while an ended
    // one was still being signed out); false for a refresh.
    core::Task<> storeTokens(QString accessToken, QString refreshToken, bool newSession);
    // Writes the pair, refresh token first, and notes the keyring's answer
    // whenever it comes, also after the writer stopped waiting for it: a
    // pair written whole is the stored session; one refused is noted as
    // not kept (by the writer, which also counts the time-out).
    core::Task<> writeStoredPair(int generation, QString accessToken, QString refreshToken);
    core::Task<_RefreshOutcome> _refreshSingleFlight();
    core::Task<_RefreshOutcome> _performRefresh();
    core::Task<bool> adoptNewerStoredPair(QString usedRefreshToken);
    core::Task<> _onInvalidGrant();
    // The service refused the session: its work hears of it, then its pair
    // goes. False when it had already ended.
    core::Task<bool> endRefusedSession();
    // clearTokens, where a pair the keyring keeps fails nothing (the
    // sign-in page tells of it).
    core::Task<> dropEndedPair();
    core::Task<> closeSignedOutSession(std::optional<QString> account);
    core::Task<core::HttpRequest> _onRequest(core::HttpRequest request);
    core::Task<std::optional<core::HttpResponse>> _onError(core::HttpFailure failure);
    core::Task<> completeServiceSignIn(QString path, core::HttpParams form);
    WindowsGoogleAuthService &googleAuth();
    platform::SecureRandom &random();
    platform::WebAuthSession &webAuth();
    core::Task<> _signInWithAppleCredential(AppleWebHandoff handoff);
    core::Task<> _applyAppleName(std::optional<QString> userJson);
    static core::HttpParams firebaseExchangeForm(const QString &idToken);
    core::Task<> adoptPairOfSameAccount(std::optional<QString> access, std::optional<QString> refresh,
                                        QString subject);
    core::Task<> identifySessionReplayUser();
    core::Task<> removeStoredToken(QString key);
    // Removes both stored tokens, each with its time-out; true when both went.
    core::Task<bool> removeStoredPair();
    // The stored pair just read belongs to a session that ended without
    // removing it: removed now (or at a later start), never used.
    core::Task<> removeAbandonedPair();
    // Changes of the stored pair run one after another, in the order asked.
    core::Task<> storageTurn();
    void endStorageTurn();
    void forgetAccountState();

    std::unique_ptr<SecureStore> _ownedStorage;
    ApiService &_api;
    SecureStore &_storage;
    core::Scheduler &_scheduler;
    const core::Clock &_clock;
    std::function<void(const QString &)> _clearStackAndShow;
    Dependencies _providers;
    std::unique_ptr<core::Transport> _ownedPlainTransport;
    std::unique_ptr<platform::SecureRandom> _ownedRandom;
    std::unique_ptr<WindowsGoogleAuthService> _googleAuth;

    void notifySessionEnding(SessionEnd reason, bool accountDeleted = false);

    std::optional<QString> _accessToken;
    std::optional<QString> _refreshToken;
    std::vector<std::pair<int, SessionEndingListener>> _sessionEndingListeners;
    int _nextSessionEndingListenerId = 1;
    std::vector<std::pair<int, SessionStartedListener>> _sessionStartedListeners;
    // The account whose session listeners were last told of (or that was
    // stored when the application started); none after a session ended.
    std::optional<QString> _announcedAccount;
    bool _sessionEnding = false;
    std::optional<SessionEndRecord> _lastSessionEnd;
    void notifySessionStarted();
    // This computer has no keyring at all.
    bool _noKeyring = false;
    // Whether the keyring may hold a pair of ours: it answered one at the
    // start (or could not tell what it holds), or took a write since, and
    // no removal has emptied it. A failed removal of nothing leaves nothing
    // behind to tell of.
    bool _keyringMayHoldPair = false;
    bool _storedSessionNotKept = false;
    // The latest writing of the pair; an earlier one's late answer decides nothing.
    int _pairWrites = 0;
    core::BoolNotifier _waitingForKeyring;
    AbandonedStoredSession _abandoned;
    std::vector<std::pair<int, std::function<void()>>> _storedSessionListeners;
    void notifyStoredSession();
    // Storage answers can arrive after a test has discarded the session.
    core::AliveToken _alive;
    core::SharedTask<void> _initFuture;
    core::SharedTask<_RefreshOutcome> _pendingRefresh;
    bool _storageBusy = false;
    std::deque<core::VoidPromise> _storageWaiters;
};
