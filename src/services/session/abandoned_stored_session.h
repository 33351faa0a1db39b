#pragma once

#include "app_export.h"

#include <QString>

namespace platform {
class Preferences;
}

// Whether what the keyring holds may still sign anyone in. When a session
// ends on this computer (a sign-out, a deletion, a refusal) a mark is kept in
// the program's preferences, before its stored pair is removed: from then on
// no start and no refresh takes up a pair found in the keyring, whoever
// stored it and in whichever run, until a sign-in's own pair has been
// written there whole. So a keyring that was locked when the session ended,
// or when the program started, or that holds a pair an earlier run wrote,
// never opens a session nobody signed into. The mark names no account and
// holds nothing of the tokens.
class APP_EXPORT AbandonedStoredSession
{
public:
    static constexpr char kPreferenceKey[] = "abandoned_stored_session";
    static constexpr char kEndedValue[] = "ended";
    // The keyring did not take the pair of the session held then: what it
    // holds is older than that session (a pair the service has already
    // replaced), and the session itself lived in memory only.
    static constexpr char kNotKeptValue[] = "not_kept";

    // Without preferences the mark lives in this run only.
    explicit AbandonedStoredSession(platform::Preferences *preferences);

    // A session ended: nothing in the keyring is used from now on.
    void sessionEnded();
    // This run could not remove the ended session's pair: the sign-in page
    // says so until a new pair is written over it.
    void pairLeftBehind() { _leftBehindThisRun = true; }
    // The pair of the session held now was written whole: the keyring holds
    // that session and nothing of an ended one.
    void pairWritten();
    // The keyring refused (or never answered) the pair of the session held
    // now: the next start uses nothing it finds there, and says that this
    // computer did not keep the session.
    void pairNotKept();
    // A start has told of the session not kept: from now on the mark only
    // keeps what the keyring holds from being used.
    void notKeptTold();
    // What the keyring holds belongs to a session that ended, or is older
    // than the last session: it is removed, never used.
    bool ended() const { return _ended; }
    // The last session's pair was not kept by the keyring.
    bool notKept() const { return _notKept; }
    bool leftBehindThisRun() const { return _leftBehindThisRun; }

private:
    void store(bool ended, bool notKept = false);

    platform::Preferences *_preferences;
    bool _ended = false;
    bool _notKept = false;
    bool _leftBehindThisRun = false;
};
