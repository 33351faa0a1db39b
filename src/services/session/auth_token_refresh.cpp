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

void AuthService::installInterceptor()
{
    _api.client().addInterceptor(std::make_unique<AuthInterceptor>(*this));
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
    // After a session ended the keyring holds no pair of this one (its own
    // was never written there): what it holds is never taken up again.
    if (_abandoned.ended())
        co_return false;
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
    if (_abandoned.ended())
        co_return false;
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
    const std::shared_ptr<core::HttpCancelToken> session = _api.sessionScope().current();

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
    // The answer counts only for the session that asked and the refresh token
    // it used: after a sign-out (or a new sign-in) it is dropped unseen, and
    // a refusal no longer ends anything.
    if (session->isCancelled() || _refreshToken != used)
        co_return _RefreshOutcome::transientFailure;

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
    const QString resentWith = *_accessToken;
    again.headers.set("Authorization", "Bearer " + resentWith.toUtf8());
    const std::shared_ptr<core::HttpCancelToken> session = _api.sessionScope().current();
    std::optional<HttpResponse> repaired;
    std::exception_ptr refusal;
    bool expiredAgain = false;
    try {
        repaired = co_await _api.client().send(std::move(again));
    } catch (const HttpFailure &resendFailure) {
        refusal = std::current_exception();
        expiredAgain = _isExpiredAccessToken(resendFailure);
    }
    core::ensureAlive(alive);
    if (repaired)
        co_return repaired;
    // The server refused the token it has just issued: nothing this session
    // sends will be accepted again, and a page that tells its therapist to
    // sign out would make them throw away what they typed. The session ends
    // as when the refresh itself is refused, which keeps the open text for
    // the next sign-in. Only while that token is still the one held: a newer
    // one (another refresh, another sign-in) is not judged by this answer.
    if (expiredAgain && !session->isCancelled() && _accessToken == resentWith) {
        qCWarning(lcAuth).noquote() << QStringLiteral("The server refused the token it had just issued: the session ends.");
        co_await _onInvalidGrant();
    }
    std::rethrow_exception(refusal);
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
            // Refused at the start as later: the account's work hears of
            // it, and the sign-in page says why (the start shows it).
            co_await endRefusedSession();
            core::ensureAlive(alive);
            co_return false;
        }
    }
    co_await identifySessionReplayUser();
    co_return true;
}
