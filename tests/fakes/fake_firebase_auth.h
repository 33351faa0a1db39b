#pragma once

#include "firebase/firebase_auth.h"

#include <QList>
#include <QStringList>

#include <optional>

// A Firebase session in memory: a signed-in user and the ID token it yields;
// provider sign-ins answer with the user (and token) the test scripted, or
// with a scripted refusal.
class FakeFirebaseAuth final : public FirebaseAuth
{
public:
    std::optional<FirebaseUser> user;
    std::optional<QString> idToken;
    bool failSignOut = false;
    QStringList *calls = nullptr; // "firebase.signOut", "firebase.getIdToken(force)", ...

    // What the next provider sign-in or re-authentication gives.
    std::optional<FirebaseUser> signInUser;
    std::optional<QString> signInIdToken;
    std::optional<FirebaseAuthException> signInError;
    QList<FirebaseCredential> credentials;
    QStringList displayNames;
    bool failDelete = false;

    std::optional<FirebaseUser> currentUser() const override { return user; }

    core::Task<std::optional<QString>> getIdToken(bool forceRefresh) override
    {
        record(forceRefresh ? QStringLiteral("firebase.getIdToken(force)") : QStringLiteral("firebase.getIdToken"));
        co_return user ? idToken : std::nullopt;
    }

    core::Task<> signOut() override
    {
        record(QStringLiteral("firebase.signOut"));
        user.reset();
        if (failSignOut)
            throw std::runtime_error("network");
        co_return;
    }

    core::Task<FirebaseUser> signInWithCredential(FirebaseCredential credential) override
    {
        record(QStringLiteral("firebase.signInWithCredential(") + credential.providerId + QStringLiteral(")"));
        credentials.append(credential);
        if (signInError)
            throw FirebaseAuthException(*signInError);
        user = signInUser.value_or(FirebaseUser{QStringLiteral("fb-user"), {}, {}, {credential.providerId}});
        idToken = signInIdToken;
        co_return FirebaseUser(*user);
    }

    core::Task<> reauthenticateWithCredential(FirebaseCredential credential) override
    {
        record(QStringLiteral("firebase.reauthenticate(") + credential.providerId + QStringLiteral(")"));
        credentials.append(credential);
        if (signInError)
            throw FirebaseAuthException(*signInError);
        if (!user)
            throw FirebaseAuthException(QStringLiteral("user-mismatch"), QString());
        co_return;
    }

    core::Task<> updateDisplayName(QString displayName) override
    {
        record(QStringLiteral("firebase.updateDisplayName"));
        displayNames.append(displayName);
        if (user)
            user->displayName = displayName;
        co_return;
    }

    core::Task<> deleteUser() override
    {
        record(QStringLiteral("firebase.deleteUser"));
        if (failDelete)
            throw FirebaseAuthException(QStringLiteral("requires-recent-login"), QString());
        user.reset();
        co_return;
    }

    core::Task<> revokeTokenWithAuthorizationCode(QString) override
    {
        record(QStringLiteral("firebase.revokeToken"));
        throw FirebaseAuthException(QStringLiteral("unimplemented"), QString());
        co_return;
    }

private:
    void record(const QString &call)
    {
        if (calls)
            calls->append(call);
    }
};
