/*
 * Answers with the user and token the test sets, and logs token reads and sign-outs when given a
 * list.
 */
#pragma once

#include "firebase/firebase_auth.h"

#include <QStringList>

// A Firebase session in memory: a signed-in user and the ID token it yields.
class FakeFirebaseAuth final : public FirebaseAuth
{
public:
    std::optional<FirebaseUser> user;
    std::optional<QString> idToken;
    bool failSignOut = false;
    QStringList *calls = nullptr; // "firebase.signOut", "firebase.getIdToken(force)"

    std::optional<FirebaseUser> currentUser() const override { return user; }

    core::Task<std::optional<QString>> getIdToken(bool forceRefresh) override
    {
        if (calls)
            calls->append(forceRefresh ? QStringLiteral("firebase.getIdToken(force)") : QStringLiteral("firebase.getIdToken"));
        // Without a user the answer is none, even if idToken is set; forceRefresh changes only the
        // log entry.
        co_return user ? idToken : std::nullopt;
    }

    core::Task<> signOut() override
    {
        if (calls)
            calls->append(QStringLiteral("firebase.signOut"));
        // Cleared before the scripted failure, so a sign-out that throws still leaves no current
        // user.
        user.reset();
        if (failSignOut)
            throw std::runtime_error("network");
        co_return;
    }
};
