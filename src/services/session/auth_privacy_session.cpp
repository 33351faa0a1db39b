#include "services/session/auth_privacy_session.h"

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

core::Task<IdentityProofResult> AuthPrivacySession::provePassword(QString password)
{
    AuthService *auth = &_auth;
    try {
        co_await auth->confirmSessionPassword(std::move(password));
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
