#pragma once

#include <QString>

#include <functional>

// What the privacy covers can ask of their host. An absent action is shown
// disabled (signing out while a sign-out runs).
struct PrivacyCoverActions {
    std::function<void()> unlock;
    std::function<void(const QString &password)> unlockWithPassword;
    std::function<void()> unlockWithProvider;
    std::function<void()> signOut;
};
