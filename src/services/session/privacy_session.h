#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QString>

#include <functional>
#include <optional>

// How the person at a locked computer without a usable authenticator proves
// that the session is theirs.
enum class IdentityProofKind {
    none,     // no way to prove it here: only signing out is offered
    password, // the account's password, checked by the service
    google,   // Google's sign-in again, for the same account
    apple,    // Apple's sign-in again, for the same account
};

// The end of one proof attempt.
struct APP_EXPORT IdentityProofResult {
    bool verified = false;
    // The person closed the provider's window: no message.
    bool cancelled = false;
    // A finished Spanish text for the cover, empty when there is none.
    QString errorText;

    static IdentityProofResult success() { return {true, false, {}}; }
    static IdentityProofResult cancel() { return {false, true, {}}; }
    static IdentityProofResult refused(QString text) { return {false, false, std::move(text)}; }
};

// What the privacy lock needs of the signed-in session.
class APP_EXPORT PrivacySession
{
public:
    virtual ~PrivacySession();

    // A session exists (a refresh token is held).
    virtual bool isAuthenticated() const = 0;
    // True when a usable session exists.
    virtual core::Task<bool> ensureSession() = 0;
    virtual core::Task<> logout() = 0;
    // Told true or false whenever a session is stored or removed. One slot.
    virtual void setSessionListener(std::function<void(bool signedIn)> listener) = 0;

    // The session's e-mail, shown on the cover.
    virtual std::optional<QString> email() const = 0;
    virtual IdentityProofKind proofKind() const = 0;
    // Checks the password against the service for this session's account; a
    // different account never counts.
    virtual core::Task<IdentityProofResult> provePassword(QString password) = 0;
    // Runs the account's provider sign-in again; it must yield this session's
    // account.
    virtual core::Task<IdentityProofResult> proveWithProvider() = 0;
};
