/*
 * Trades credentials or a Firebase ID token for the service's own token pair and stores it. The
 * password and Firebase sign-ins differ just in route and form: both end in completeServiceSignIn,
 * which posts the form, sorts the refusals, hands the pair to setTokens and then names the user to
 * crash reporting and session replay. Confirming the password of a locked session takes a separate
 * path that adopts the new pair only when it belongs to the same account. The flows wait for
 * _initFuture before they post, and check after a suspension that the service still exists before
 * going on with its members.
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
#include "config/flavor.h"
#include "services/shell/crash_reporting_service.h"
#include "services/shell/log_rocket.h"

// ---- Sign-in --------------------------------------------------------------------------

core::Task<> AuthService::completeServiceSignIn(QString path, core::HttpParams form)
{
    const auto alive = _alive.guard();
    co_await _initFuture.result();
    core::ensureAlive(alive);
    // Held in a named variable, not a temporary inside the co_await, for the compiler reason given
    // in _performRefresh.
    core::HttpRequestBody body = core::HttpForm{std::move(form)};
    std::optional<HttpResponse> reply;
    std::optional<HttpFailure> refusal;
    try {
        reply = co_await _api.tokenClient().post(path, std::move(body));
    } catch (const HttpFailure &failure) {
        // Kept for after the handler, because C++ allows no co_await inside a catch block and the
        // blocked-therapist case has to await the Firebase sign-out.
        refusal.emplace(failure);
    }
    core::ensureAlive(alive);
    if (refusal) {
        if (_isTherapistWebBlocked(*refusal)) {
            // Firebase is signed out before the exception leaves, so refreshFirebaseSession does
            // not find a Firebase user whose exchange this service has just refused.
            co_await _signOutFirebase();
            throw TherapistWebSignInNotAllowedException();
        }
        throw *refusal;
    }

    // A body that is missing, is no object or holds a non-text token gives nullopt here. Both
    // tokens are required: half a pair is refused before anything is stored.
    const std::optional<QString> access = textAt(reply->body, "access_token");
    const std::optional<QString> refresh = textAt(reply->body, "refresh_token");
    if (!access || !refresh)
        throw AuthFlowError(QStringLiteral("El inicio de sesión no devolvió tokens."));
    // The tokens go first: the user id and the claims read below are those of the new session.
    co_await setTokens(*access, *refresh);
    if (core::locator().isRegistered<CrashReportingService>())
        co_await core::locator().get<CrashReportingService>().setUser(userId().value_or(QString()));
    core::ensureAlive(alive);
    co_await identifySessionReplayUser();
}

// The strings are taken by value because the coroutine's frame then owns them across its
// suspensions, where a reference could dangle.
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

// The identity travels in authToken alone. The password grant still carries a username and a
// password, so both fields hold the same placeholder. Unlike the password form, this one sends no
// scope.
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

// Without a Firebase instance or a current user idToken stays unset and ends in the same error as
// an empty token, before any request to the service.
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

// Renews the pair by a new exchange while Firebase has a user, otherwise by the refresh token.
// PostAuthRouter awaits it when the held access token lacks the therapist role.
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
    // A transient failure throws just as a refused grant does, since the caller needs a renewed
    // token and the old one would not do. The refused session is not ended here.
    if (co_await _refreshSingleFlight() != _RefreshOutcome::success)
        throw AuthFlowError(QStringLiteral("No se pudo renovar la sesión tras el cambio de rol."));
}

// Best effort: a failure is logged and swallowed, so it cannot undo a sign-in that has already
// stored its tokens. Without a user id nothing is sent, and a missing name or email claim only
// leaves that trait out.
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

// ---- Proof of the session's owner -------------------------------------------------------

core::Task<> AuthService::confirmSessionPassword(QString password)
{
    const auto alive = _alive.guard();
    co_await _initFuture.result();
    core::ensureAlive(alive);
    // Both are read before the request: the email is the username to prove, and the subject is
    // what the answer is compared with.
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
    // A refusal reaches the caller as the HttpFailure itself. This path neither signs out of
    // Firebase nor touches the held tokens on failure.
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
    // An unreadable token or one without "sub" leaves this empty, and an empty optional never
    // equals the subject, so it is refused too. With subject "17", a pair issued for "17" is
    // stored and one for "18" throws.
    const std::optional<QString> issuedFor = claims ? claims->text("sub") : std::nullopt;
    // Another account's pair is never adopted: the locked session stays as it was.
    if (issuedFor != subject)
        throw AuthFlowError(QStringLiteral("Esa cuenta no es la de esta sesión."));
    co_await setTokens(*access, *refresh);
}
