#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QString>
#include <QStringList>

#include <optional>

// The signed-in Firebase user, as the session reads it.
struct FirebaseUser {
    QString uid;
    QString displayName;
    QString photoUrl;
    QStringList providerIds;
};

// Firebase Authentication, as far as the session uses it: who is signed in, a
// fresh ID token to exchange for the service's tokens, and signing out. It is
// looked up only when the locator has it.
class APP_EXPORT FirebaseAuth
{
public:
    virtual ~FirebaseAuth();

    virtual std::optional<FirebaseUser> currentUser() const = 0;
    // The signed-in user's ID token, renewed first when `forceRefresh` is set;
    // nothing when nobody is signed in.
    virtual core::Task<std::optional<QString>> getIdToken(bool forceRefresh) = 0;
    virtual core::Task<> signOut() = 0;
};
