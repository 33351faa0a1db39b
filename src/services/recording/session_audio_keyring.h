#pragma once

#include "app_export.h"
#include "core/async.h"
#include "services/recording/sealed_audio_file.h"

#include <QString>

#include <coroutine>
#include <functional>
#include <optional>
#include <vector>

class SecureStore;

// The one key per installation that seals session audio at rest. It lives in
// the operating system's secure storage, never beside the audio. When secure
// storage cannot be read, or the new key cannot be saved, a key kept in memory
// seals this run's audio; recordings of such a run cannot be opened after a
// restart, but nothing is ever written in the clear.
class APP_EXPORT SessionAudioKeyring
{
public:
    static constexpr const char *kSecureStoreKey = "session_audio_key";

    // `secureStore` is asked on first use; it answers none where there is no
    // secure storage at all. `secureStoreKey` names the entry, so that other
    // data sealed at rest the same way keeps a key of its own.
    explicit SessionAudioKeyring(std::function<SecureStore *()> secureStore,
                                 QString secureStoreKey = QString::fromLatin1(kSecureStoreKey));
    ~SessionAudioKeyring();
    SessionAudioKeyring(const SessionAudioKeyring &) = delete;
    SessionAudioKeyring &operator=(const SessionAudioKeyring &) = delete;

    // Loads (or creates and saves) the key once; callers that ask meanwhile
    // wait for the same load. Never fails.
    core::Task<AudioKey> key();
    // Whether the key is kept in memory for this run only (no secure storage,
    // or it could not be read or written): audio of a recording cut short by
    // a crash cannot be opened after the restart. Loads the key first.
    core::Task<bool> isForThisRunOnly();

private:
    core::Task<> load();

    std::function<SecureStore *()> _secureStore;
    QString _secureStoreKey;
    std::optional<AudioKey> _key;
    bool _forThisRunOnly = false;
    bool _loading = false;
    std::vector<std::coroutine_handle<>> _waiters;
    // Coroutines check it after each suspension (core::OwnerGone once gone).
    core::AliveToken _alive;
};
