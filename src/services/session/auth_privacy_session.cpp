#include "services/session/auth_privacy_session.h"

#include "core/http_failure.h"
#include "services/session/api_service.h"
#include "services/session/auth_service.h"

AuthPrivacySession::AuthPrivacySession(AuthService &auth) : _auth(auth) {}

bool AuthPrivacySession::isAuthenticated() const
{
    return _auth.heldRefreshToken().has_value();
}

core::Task<bool> AuthPrivacySession::ensureSession()
{
    return _auth.ensureSession();
}

core::Task<> AuthPrivacySession::logout()
{
    return _auth.logout();
}

void AuthPrivacySession::setSessionListener(std::function<void(bool signedIn)> listener)
{
    _auth.sessionListener = std::move(listener);
}

std::optional<QString> AuthPrivacySession::email() const
{
    return _auth.sessionEmail();
}

IdentityProofKind AuthPrivacySession::proofKind() const
{
    const std::optional<QString> provider = _auth.signInProvider();
    if (provider == QStringLiteral("google.com"))
        return IdentityProofKind::google;
    if (provider == QStringLiteral("apple.com"))
        return IdentityProofKind::apple;
    if (provider)
        return IdentityProofKind::none;
    // Without a provider the account signed in with its e-mail and password.
    return _auth.sessionEmail() && _auth.userId() ? IdentityProofKind::password : IdentityProofKind::none;
}

namespace {

// The token service turns a wrong password away with "invalid_grant"; its own
// text speaks of user and password, but the lock asked for the password only.
bool refusesThePassword(const core::HttpFailure &failure)
{
    const auto &response = failure.response();
    if (!response || !response->body || !response->body->is_object())
        return false;
    const core::JsonValue error = response->body->root().member("error");
    return error.is_string() && error.utf8() == "invalid_grant";
}

} // namespace

core::Task<IdentityProofResult> AuthPrivacySession::provePassword(QString password)
{
    AuthService *auth = &_auth;
    try {
        co_await auth->confirmSessionPassword(std::move(password));
    } catch (const core::HttpFailure &failure) {
        if (refusesThePassword(failure))
            co_return IdentityProofResult::refused(QStringLiteral("Contraseña incorrecta."));
        // The password is checked by the server: without it the lock cannot
        // be lifted this way, and the person should know that is why.
        if (ApiService::isConnectionFailure(failure))
            co_return IdentityProofResult::refused(connectionNeededText());
        co_return IdentityProofResult::refused(ApiService::messageFrom(failure));
    } catch (...) {
        co_return IdentityProofResult::refused(ApiService::messageFrom(std::current_exception()));
    }
    co_return IdentityProofResult::success();
}

core::Task<IdentityProofResult> AuthPrivacySession::proveWithProvider()
{
    AuthService *auth = &_auth;
    bool confirmed = false;
    try {
        confirmed = co_await auth->confirmSessionWithProvider();
    } catch (...) {
        co_return IdentityProofResult::refused(ApiService::messageFrom(std::current_exception()));
    }
    co_return confirmed ? IdentityProofResult::success() : IdentityProofResult::cancel();
}
