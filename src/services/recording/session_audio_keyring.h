#pragma once

#include "app_export.h"
#include "core/async.h"
#include "services/recording/sealed_audio_file.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <coroutine>
#include <functional>
#include <optional>
#include <vector>

class SecureStore;

// The one key per installation that seals session audio at rest. It lives in
// the operating system's secure storage, never beside the audio. Secure
// storage is asked once per run, however many callers want the key.
//
// A stored key is never replaced while audio sealed with it is on this
// computer. A locked keyring answers "no key" as a new computer does; the
// audio's own headers tell the two apart: when sealed audio of the stored key
// (or, before its fingerprint was noted, any sealed audio) is on the disk, the
// key is only out of reach for now, and that audio waits for a start that can
// read it. Whenever the stored key cannot be had, a key kept in memory seals
// this run's audio; recordings of such a run cannot be opened after a restart,
// but nothing is ever written in the clear.
class APP_EXPORT SessionAudioKeyring
{
public:
    static constexpr const char *kSecureStoreKey = "session_audio_key";

    // How this run holds its key.
    enum class Standing {
        saved,       // read from secure storage, or made and saved there
        noKeyring,   // this computer has no secure storage: a key for this run only
        notSaved,    // secure storage took no new key: a key for this run only
        outOfReach,  // secure storage holds a key it could not give now (locked,
                     // no answer) while audio sealed with it is on the disk
    };

    // What the keyring learns of the sealed data on the disk, so that a
    // keyring that cannot answer is never taken for a first run. Both empty:
    // nothing is known, and a missing key is a first run.
    struct SealedData {
        // Fingerprints (SealedAudioFile::keyIdOf) of the keys that sealed the
        // data now on the disk.
        std::function<QSet<QByteArray>()> keyIds;
        // A small file beside the data that keeps the fingerprint of the key
        // saved in secure storage (never the key).
        std::function<QString()> savedKeyIdFile;

        // The data of a store whose sealed files `sealedFiles` lists (each
        // names in its header the key that sealed it), with the note of the
        // saved key's fingerprint at `noteFile`.
        static SealedData ofFiles(std::function<QStringList()> sealedFiles, std::function<QString()> noteFile);
        // The data of a store that keeps its sealed files directly in one
        // folder, named as `nameFilter` says ("*.texts"); the note lies
        // beside that folder as `noteName`.
        static SealedData inFolder(std::function<QString()> folder, QString nameFilter, QString noteName);
    };

    // `secureStore` is asked on first use; it answers none where there is no
    // secure storage at all. `secureStoreKey` names the entry, so that other
    // data sealed at rest the same way keeps a key of its own.
    explicit SessionAudioKeyring(std::function<SecureStore *()> secureStore,
                                 QString secureStoreKey = QString::fromLatin1(kSecureStoreKey),
                                 SealedData sealedData = {});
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
    // How this run holds its key. Loads the key first.
    core::Task<Standing> standing();
    // Whether audio sealed under the key with fingerprint `keyId` waits for
    // the stored key, out of reach this run: it opens at a later start. False
    // before the key is loaded.
    bool waitsForStoredKey(const QByteArray &keyId) const;

private:
    core::Task<> load();
    // Whether a missing stored key would cost sealed data on the disk.
    bool sealedDataNeedsStoredKey();
    void useKeyForThisRun(Standing standing);
    QString noteFile() const;
    std::optional<QByteArray> noteOfSavedKey() const;
    QSet<QByteArray> runOnlyKeyIdsNoted() const;
    void noteSavedKey(const AudioKey &key);
    void noteRunOnlyKey(const AudioKey &key);

    std::function<SecureStore *()> _secureStore;
    QString _secureStoreKey;
    SealedData _sealedData;
    std::optional<AudioKey> _key;
    Standing _standing = Standing::saved;
    // Out of reach: the fingerprint of the stored key as noted on the disk
    // (none when it was never noted).
    std::optional<QByteArray> _storedKeyId;
    bool _loading = false;
    std::vector<std::coroutine_handle<>> _waiters;
    // Coroutines check it after each suspension (core::OwnerGone once gone).
    core::AliveToken _alive;
};
