#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

// The signed-in Firebase user, as the session reads it.
struct FirebaseUser {
    QString uid;
    QString displayName;
    QString photoUrl;
    QStringList providerIds;
    QString email;
};

// A provider's credential for Firebase: Google's ID and access token, or
// Apple's ID token with the raw nonce of its hand-off.
struct APP_EXPORT FirebaseCredential {
    QString providerId; // "google.com" or "apple.com"
    QString idToken;
    QString accessToken;
    QString rawNonce;

    static FirebaseCredential google(QString idToken, QString accessToken)
    {
        return {QStringLiteral("google.com"), std::move(idToken), std::move(accessToken), QString()};
    }
    static FirebaseCredential apple(QString idToken, QString rawNonce)
    {
        return {QStringLiteral("apple.com"), std::move(idToken), QString(), std::move(rawNonce)};
    }
};

// A refusal of Firebase Authentication, with its error code in the form the
// sign-in flows know ("account-exists-with-different-credential",
// "invalid-credential", "user-mismatch", "canceled", ...).
class APP_EXPORT FirebaseAuthException : public std::runtime_error
{
public:
    FirebaseAuthException(QString code, QString message);
    QString code() const { return _code; }
    // Firebase's own message; may be empty.
    QString message() const { return _message; }

private:
    QString _code;
    QString _message;
};

// Firebase Authentication, as far as the session uses it: who is signed in, a
// fresh ID token to exchange for the service's tokens, signing in or
// re-authenticating with a provider's credential, the display name, deleting
// the user and signing out. It is looked up only when the locator has it.
class APP_EXPORT FirebaseAuth
{
public:
    virtual ~FirebaseAuth();

    // The locator may replace or destroy this instance while a flow that
    // looked it up waits for a browser or the network; such a flow keeps this
    // guard beside the pointer and asks it after every suspension.
    core::AliveToken::Guard lifetime() const { return _lifetime.guard(); }

    virtual std::optional<FirebaseUser> currentUser() const = 0;
    // The signed-in user's ID token, renewed first when `forceRefresh` is set;
    // nothing when nobody is signed in.
    virtual core::Task<std::optional<QString>> getIdToken(bool forceRefresh) = 0;
    virtual core::Task<> signOut() = 0;

    // Signs in with the credential (replacing any signed-in user).
    virtual core::Task<FirebaseUser> signInWithCredential(FirebaseCredential credential) = 0;
    // Proves again that the signed-in user is the credential's; another
    // account fails with "user-mismatch" and changes nothing.
    virtual core::Task<> reauthenticateWithCredential(FirebaseCredential credential) = 0;
    virtual core::Task<> updateDisplayName(QString displayName) = 0;
    virtual core::Task<> deleteUser() = 0;
    // Revokes Apple's token with its authorization code (not offered on the
    // desktop: always fails).
    virtual core::Task<> revokeTokenWithAuthorizationCode(QString authorizationCode) = 0;

private:
    core::AliveToken _lifetime;
};
