#pragma once

#include "app_export.h"

#include <QString>

#include <functional>

class PrivacyLockService;
class PrivacyProofForm;

// What the privacy covers can ask of their host. An absent action is shown
// disabled (signing out while a sign-out runs).
struct APP_EXPORT PrivacyCoverActions {
    std::function<void()> unlock;
    std::function<void(const QString &password)> unlockWithPassword;
    std::function<void()> unlockWithProvider;
    std::function<void()> signOut;

    // What a press on either cover's unlock button asks for: the device's own
    // lock where there is one, else the proof the session offers (the typed
    // password, taken from `proof`, or the sign-in provider). Nothing while
    // an unlock runs.
    void pressUnlock(const PrivacyLockService &service, PrivacyProofForm &proof) const;
};
