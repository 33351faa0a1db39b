/*
 * Runs the Google and Apple sign-ins, account deletion and the renewed proof of identity for
 * AuthService. Each sign-in first obtains provider tokens, then signs in to Firebase with them,
 * and last exchanges the Firebase session for the service's own. Apple adds a hand-off through the
 * service: a start call, a browser window and, if the callback carries a handle, a redeem call.
 * The public coroutines may outlive their owner, so they take an alive guard and check it between
 * waits. A user who gives up yields false; failures arrive as exceptions.
 */
#include "services/session/auth_service.h"

#include "core/http_client.h"
#include "core/http_interceptor.h"
#include "core/owner_gone.h"
#include "core/service_locator.h"
#include "core/with_timeout.h"
#include "services/session/api_service.h"
#include "services/session/auth_service_internals.h"

#include <QCoreApplication>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcAuth)

using core::HttpErrorStep;
using core::HttpFailure;
using core::HttpRequest;
using core::HttpRequestStep;
using core::HttpResponse;
using core::Json;
using namespace auth_internals;
#include "core/app_time.h"
#include "firebase/firebase_setup.h"
#include "platform/network_transport.h"
#include "platform/secure_random.h"
#include "platform/url_launcher.h"
#include "platform/web_auth_session.h"
#include "platform/window_manager.h"
#include "services/account/cuenta_api_service.h"
#include "services/account/push_notification_service.h"
#include "services/session/apple_mobile_callback.h"
#include "services/session/windows_google_auth_service.h"

// ---- Outside identity providers ---------------------------------------------------------

std::optional<QString> AuthService::signInProvider() const
{
    // Apple wins when several providers are linked: with google.com and apple.com the answer is
    // apple.com, whatever their order. deleteAccount relies on this to fetch the code it needs for
    // revoking Apple's tokens. No Firebase, no user and no linked provider all give nothing.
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

// These codes mean that the user backed out; the callers answer them with false instead of an
// error text.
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

// An injected source wins over the locator's, and the system source is created only when neither
// exists; it is then kept for later calls.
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

// Built at first use and then kept, so _providers must be filled in before that: a later change of
// its entries does not reach the finished service. The dependencies hold plain pointers to
// members, which therefore have to outlive _googleAuth.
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

// Returns true once loginWithFirebase has finished, false when the user backs out, and throws
// otherwise. That last step runs only with a non-empty Firebase token.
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
        // The user is looked up again after the wait, and no user ends in the same error as an
        // empty token. The false argument accepts a token Firebase already holds;
        // confirmSessionWithProvider passes true to force a new one.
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
        // The language does not allow co_await in a handler, so the exception is kept here,
        // Firebase is signed out below, and the original error is then thrown again.
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    core::ensureAlive(alive);
    // A half-finished provider sign-in never lingers.
    co_await _signOutFirebase();
    std::rethrow_exception(failure);
}

// The raw nonce, the state and the verifier stay in this frame for the whole round trip. The start
// call sends the state itself but only hashes of the other two; the raw nonce later goes to
// Firebase with the ID token, and the verifier goes out at the redeem step.
core::Task<AppleWebHandoff> AuthService::_completeAppleBrowserSignIn()
{
    platform::SecureRandom &source = random();
    const QString rawNonce = source.hex(32);
    const QString nonceHash = QString::fromLatin1(platform::sha256(rawNonce).toHex());
    const QString state = source.hex(16);
    const QString verifier = source.hex(32);
    // A SHA-256 digest has 32 bytes, so the challenge is 43 characters without padding, while
    // nonceHash has 64 hex digits.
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
    // There are two forms of return: with a handle the values are fetched from the service, and
    // without one they are read from the address itself. An address with another scheme or host
    // has no handle either and becomes a failed hand-off in parse.
    const std::optional<QString> handle = AppleMobileCallback::handoffHandle(callbackText);
    if (!handle)
        co_return AppleMobileCallback::parse(callbackText, state, rawNonce);

    // The verifier leaves the application here for the first time; its hash was sent as
    // handoffChallenge at the start, so the two can be matched.
    core::HttpRequestBody body = core::HttpForm{{{QStringLiteral("handle"), *handle},
                                                 {QStringLiteral("verifier"), verifier}}};
    const HttpResponse redeemed = co_await _api.tokenClient().post(QStringLiteral("api/auth/apple/redeem"),
                                                                   std::move(body));
    // The address's values are the base and the reply's non-empty strings are laid over them;
    // other members are passed over. If the reply has no apple_state, the one in the address still
    // counts for the check in fromParams. From here on only locals are used, not members of this
    // object.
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

// Needs a completed hand-off: idToken and rawNonce are dereferenced without a test, so callers
// must have dealt with cancelled and errorText first. It is taken by value, so that the coroutine
// frame owns it during the wait.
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
        // A name already on the Firebase user is never overwritten; only a blank one is filled.
        if (!user || !user->displayName.trimmed().isEmpty())
            co_return;
        const std::optional<Json> json = core::parseJson(userJson->toUtf8());
        if (!json || !json->is_object())
            co_return;
        const auto nameIt = json->find("name");
        if (nameIt == json->end() || !nameIt->is_object())
            co_return;
        QStringList parts;
        // Each part is trimmed and blank parts are dropped, so firstName " Ana " with an empty
        // lastName gives "Ana" without a trailing space.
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

// Works like signInWithGoogle, except that Firebase errors are put into words by
// _appleErrorMessage and thrown as AuthFlowError; other exceptions keep their type. Both kinds
// wait in a local until Firebase is signed out, and at that point exactly one of them is set.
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

// The order matters: proof with Apple, push unregistration, deletion on the service, Firebase
// clean-up, end of the local session. Giving up at Apple or a refused proof stops everything
// before the account is touched; once eliminarMiCuenta has succeeded, errors from the token
// revocation and the user's removal are swallowed, because there is no account left to go back to.
core::Task<bool> AuthService::deleteAccount()
{
    const auto alive = _alive.guard();
    std::optional<QString> appleCode;
    // Only Apple accounts go through the browser again, since revoking their tokens needs a fresh
    // authorization code.
    if (signInProvider() == QStringLiteral("apple.com")) {
        const QString noSession = QStringLiteral("No hay una sesión de Firebase activa.");
        const HeldFirebase firebase(firebaseAuth());
        // Checked before the window opens, so nobody is sent to Apple when there is no Firebase
        // user to prove.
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
        // Done while the account still exists; a failure does not hold up the deletion.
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
    // The session ends here as it does at a sign-out: whatever keeps work of
    // this account (unsent chat texts, recordings, note watches) hears of it
    // while the tokens are still held, before they go.
    const std::optional<QString> account = userId();
    // The account id was read beforehand, because closeSignedOutSession still needs it after the
    // session's end has been announced.
    notifySessionEnding(SessionEnd::signedOut, true);
    // From here on it ends where a sign-out ends: the account is gone on the
    // service, so a keyring that keeps its pair does not make it fail.
    co_await closeSignedOutSession(account);
    core::ensureAlive(alive);
    co_return true;
}

// Has the user prove again to be the owner of the running session, then fetches a new token pair.
// Unlike in the sign-ins, a failure does not sign out of Firebase, and the new pair is handed over
// only in the last step, adoptPairOfSameAccount.
core::Task<bool> AuthService::confirmSessionWithProvider()
{
    const QString unconfirmable = QStringLiteral("No se pudo comprobar la cuenta de esta sesión.");
    const auto alive = _alive.guard();
    co_await _initFuture.result();
    core::ensureAlive(alive);
    const std::optional<QString> provider = signInProvider();
    // Taken before the browser opens and handed to adoptPairOfSameAccount at the end, so the new
    // pair is tied to the account that started the check.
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
        // Reauthenticating, unlike signing in, does not switch the Firebase user: another account
        // is answered with user-mismatch.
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

    // The proof is followed by a forced renewal, so the token sent to the service is newer than
    // the proof.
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
