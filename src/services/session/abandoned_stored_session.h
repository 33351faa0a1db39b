#pragma once

#include "app_export.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace platform {
class Preferences;
}

// The stored token pair of a session that ended while the keyring would not
// let it go (locked, its prompt dismissed). The pair itself cannot be touched
// then, so a fingerprint of it is kept outside the keyring, in the program's
// preferences: whenever that pair is found in the keyring again (the next
// start, a refresh that looks for a newer pair) it is removed, never used, so
// the ended session cannot sign anyone in. Only one-way digests are kept:
// they name the pair without being usable as it.
class APP_EXPORT AbandonedStoredSession
{
public:
    static constexpr char kPreferenceKey[] = "abandoned_stored_session";

    // Without preferences the fingerprint lives in this run only.
    explicit AbandonedStoredSession(platform::Preferences *preferences);

    // The pair `access`/`refresh` stayed in the keyring after its session ended.
    void remember(const std::optional<QString> &access, const std::optional<QString> &refresh);
    // The keyring no longer holds that pair (removed, or written over by a
    // newer one).
    void forget();
    // A pair read from the keyring is (partly) the abandoned one.
    bool matches(const std::optional<QString> &access, const std::optional<QString> &refresh) const;
    bool pending() const { return !_digests.isEmpty(); }
    // This run ended a session whose pair it could not remove, and that pair
    // has not been removed since: the sign-in page says so.
    bool leftBehindThisRun() const { return _leftBehindThisRun; }

private:
    // Pairs kept at once: each sign-out the keyring refused adds its own,
    // as none of them is known to be the one stored now.
    static constexpr int kMaxDigests = 16;

    static QString digestOf(const QString &token);
    void store(QStringList digests);

    platform::Preferences *_preferences;
    // Digests of the tokens of every pair left behind and not yet removed.
    QStringList _digests;
    bool _leftBehindThisRun = false;
};
