#pragma once

#include "app_export.h"
#include "services/session/privacy_session.h"

class AuthService;

// The privacy lock's view of the signed-in session, over AuthService: a session
// exists while a refresh token is held; the lock takes the session's one
// listener slot; an e-mail account proves itself with its password, a Google or
// Apple account with that provider's sign-in.
class APP_EXPORT AuthPrivacySession final : public PrivacySession
{
public:
    explicit AuthPrivacySession(AuthService &auth);

    // Why a password cannot be checked without the network; the longest
    // refusal the lock shows.
    static QString connectionNeededText()
    {
        return QStringLiteral(
            "Para desbloquear con la contraseña hace falta conexión. Revisá tu conexión e intentá de nuevo.");
    }

    bool isAuthenticated() const override;
    core::Task<bool> ensureSession() override;
    core::Task<> logout() override;
    void setSessionListener(std::function<void(bool signedIn)> listener) override;
    std::optional<QString> email() const override;
    IdentityProofKind proofKind() const override;
    core::Task<IdentityProofResult> provePassword(QString password) override;
    core::Task<IdentityProofResult> proveWithProvider() override;

private:
    AuthService &_auth;
};
