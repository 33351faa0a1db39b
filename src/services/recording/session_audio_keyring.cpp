/*
 * Obtains the key that seals audio at rest, from secure storage when it answers and otherwise from
 * a generator for this run alone. The first key() call runs load(), which settles _key and
 * _standing together; callers arriving meanwhile park in _waiters and are resumed when it ends.
 * When storage gives no key, load() compares the key fingerprints found in sealed files with those
 * in a small text note, to choose between making a new stored key and waiting for the old one. The
 * note is updated when a key is saved or made for one run, so later runs can tell them apart.
 */
#include "services/recording/session_audio_keyring.h"

#include "core/owner_gone.h"
#include "platform/durable_file.h"
#include "platform/secure_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QLoggingCategory>

#include <sodium.h>

Q_LOGGING_CATEGORY(lcAudioKey, "halvora.audio.key")

namespace {
// Parks a key() caller until the running load ends. It suspends without a test of its own, because
// key() has already seen _loading set; key() later resumes the stored handle.
struct LoadWaiter {
    std::vector<std::coroutine_handle<>> *waiters;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { waiters->push_back(handle); }
    void await_resume() const noexcept {}
};

QString encode(const AudioKey &key)
{
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(key.data()), qsizetype(key.size())).toBase64());
}

std::optional<AudioKey> decode(const QString &text)
{
    // Bad characters and a wrong length both give no key, which load() treats as a malformed
    // entry. The size test has to come before the memcpy, which copies a full key's worth of bytes
    // whatever the text held.
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != qsizetype(sizeof(AudioKey)))
        return std::nullopt;
    AudioKey key;
    std::memcpy(key.data(), decoded.decoded.constData(), key.size());
    return key;
}
} // namespace

SessionAudioKeyring::SealedData SessionAudioKeyring::SealedData::ofFiles(std::function<QStringList()> sealedFiles,
                                                                       std::function<QString()> noteFile)
{
    SealedData data;
    // The file list is asked for at each call, so the result shows the disk at that moment. Files
    // that yield no key id are skipped, and the set folds many files of one key into one entry.
    data.keyIds = [sealedFiles] {
        QSet<QByteArray> ids;
        for (const QString &path : sealedFiles())
            if (const auto keyId = SealedAudioFile::keyIdIn(path))
                ids.insert(*keyId);
        return ids;
    };
    data.savedKeyIdFile = std::move(noteFile);
    return data;
}

SessionAudioKeyring::SealedData SessionAudioKeyring::SealedData::inFolder(std::function<QString()> folder,
                                                                        QString nameFilter, QString noteName)
{
    const auto files = [folder, nameFilter] {
        QStringList paths;
        const QDir dir(folder());
        for (const QString &name : dir.entryList({nameFilter}, QDir::Files))
            paths.append(dir.filePath(name));
        return paths;
    };
    // For the folder "/data/texts" and the note name "texts.note" this gives "/data/texts.note".
    const auto note = [folder, noteName] {
        // Beside the folder, which holds the sealed files alone.
        const QString parent = QFileInfo(folder()).absolutePath();
        // The note of a first run comes before any sealed file.
        QDir().mkpath(parent);
        return parent + QLatin1Char('/') + noteName;
    };
    return ofFiles(files, note);
}

SessionAudioKeyring::SessionAudioKeyring(std::function<SecureStore *()> secureStore, QString secureStoreKey,
                                         SealedData sealedData)
    : _secureStore(std::move(secureStore)), _secureStoreKey(std::move(secureStoreKey)),
      _sealedData(std::move(sealedData))
{}

SessionAudioKeyring::~SessionAudioKeyring()
{
    // sodium_memzero is not optimised away, as a plain memset just before destruction could be. It
    // wipes this copy; those handed out by key() belong to their callers.
    if (_key)
        sodium_memzero(_key->data(), _key->size());
}

core::Task<AudioKey> SessionAudioKeyring::key()
{
    const auto alive = _alive.guard();
    if (!_key) {
        if (_loading) {
            LoadWaiter waiter{&_waiters};
            co_await waiter;
        } else {
            // Set before the first suspension, so that a second caller queues in _waiters and does
            // not start another load.
            _loading = true;
            co_await load();
            core::ensureAlive(alive);
            _loading = false;
            // The list is moved out first because resume() runs the waiting coroutine right here,
            // and that coroutine may call back into this object. By now _key is set, so such a
            // call returns without queuing.
            auto waiters = std::move(_waiters);
            _waiters.clear();
            for (auto handle : waiters)
                handle.resume();
        }
    }
    // _key holds a value here: load() sets it on each path that returns normally, with a stored, a
    // fresh or a run-only key.
    const AudioKey key = *_key;
    co_return key;
}

core::Task<bool> SessionAudioKeyring::isForThisRunOnly()
{
    const Standing held = co_await standing();
    co_return held != Standing::saved;
}

core::Task<SessionAudioKeyring::Standing> SessionAudioKeyring::standing()
{
    const auto alive = _alive.guard();
    // Awaited for its side effect: _standing starts out as saved and means something only after
    // load() has run.
    const AudioKey loaded = co_await key();
    Q_UNUSED(loaded);
    core::ensureAlive(alive);
    const Standing held = _standing;
    co_return held;
}

bool SessionAudioKeyring::waitsForStoredKey(const QByteArray &keyId) const
{
    // Works by exclusion. This run's key and the noted run-only keys cannot be the stored one;
    // what remains is compared with the noted fingerprint, or accepted as it is when none was
    // noted. With stored A, run-only B and this run's C, the answer is true for A and false for B,
    // C and an unknown D.
    if (!_key || _standing != Standing::outOfReach || keyId == SealedAudioFile::keyIdOf(*_key))
        return false;
    if (runOnlyKeyIdsNoted().contains(keyId))
        return false;
    return !_storedKeyId || keyId == *_storedKeyId;
}

// Tries the cases in order and returns at the first that settles the key: no store, a failed read,
// a valid stored key, an empty answer that sealed audio contradicts. What is left, a malformed
// entry or an empty answer without such audio, ends in a new key that is written back.
core::Task<> SessionAudioKeyring::load()
{
    SecureStore *store = nullptr;
    try {
        store = _secureStore ? _secureStore() : nullptr;
    } catch (...) {
        qCWarning(lcAudioKey).noquote() << QStringLiteral("Secure storage unavailable: ") +
                core::errorText(std::current_exception());
    }
    // An empty _secureStore function, a null result, an exception and an unreachable store end
    // here alike.
    if (!store || !store->reachable()) {
        qCWarning(lcAudioKey) << "No secure storage: session audio is sealed with a key kept for this run only";
        useKeyForThisRun(Standing::noKeyring);
        co_return;
    }

    const auto alive = _alive.guard();
    const QString name = _secureStoreKey;
    std::optional<QString> stored;
    // The catch records the failure and leaves the members alone. They are touched after
    // ensureAlive below, since the keyring may be gone by the time the read comes back.
    bool readable = true;
    try {
        stored = co_await store->read(name);
    } catch (...) {
        readable = false;
        qCWarning(lcAudioKey).noquote() << QStringLiteral("Secure storage unreadable (") +
                core::errorText(std::current_exception()) +
                QStringLiteral("): session audio is sealed with a key kept for this run only");
    }
    core::ensureAlive(alive);
    if (!readable) {
        // Never replace a key we could not read: older recordings still need it.
        _storedKeyId = noteOfSavedKey();
        useKeyForThisRun(Standing::outOfReach);
        co_return;
    }
    if (stored) {
        if (auto key = decode(*stored)) {
            _key = key;
            _standing = Standing::saved;
            noteSavedKey(*key);
            co_return;
        }
        qCWarning(lcAudioKey) << "The stored session audio key is malformed; a new one replaces it";
    } else if (sealedDataNeedsStoredKey()) {
        // A locked keyring answers as an empty one does. The audio on the disk
        // says a key was saved: it is out of reach now, not missing.
        qCWarning(lcAudioKey) << "Secure storage gave no session audio key while audio sealed with the stored one is "
                                 "on this computer: the key is kept, that audio waits for a start that can read it, "
                                 "and this run seals with a key of its own";
        // Lets waitsForStoredKey() tell audio of the stored key from audio of unknown keys. It
        // stays empty when no fingerprint was noted.
        _storedKeyId = noteOfSavedKey();
        useKeyForThisRun(Standing::outOfReach);
        co_return;
    }

    const AudioKey fresh = SealedAudioFile::generateKey();
    const QString encoded = encode(fresh);
    bool saved = true;
    try {
        co_await store->write(name, encoded);
    } catch (...) {
        saved = false;
        qCWarning(lcAudioKey).noquote() << QStringLiteral("Could not save the session audio key (") +
                core::errorText(std::current_exception()) + QStringLiteral("): it is kept for this run only");
    }
    core::ensureAlive(alive);
    // The key is set after the write has ended, together with its standing, so that callers do not
    // see a key whose fate is still open.
    _key = fresh;
    if (saved) {
        _standing = Standing::saved;
        noteSavedKey(fresh);
    } else {
        _standing = Standing::notSaved;
        noteRunOnlyKey(fresh);
    }
}

// The fingerprint goes into the note at once, so that a later run does not mistake this run's
// audio for audio of the stored key.
void SessionAudioKeyring::useKeyForThisRun(Standing standing)
{
    _key = SealedAudioFile::generateKey();
    _standing = standing;
    noteRunOnlyKey(*_key);
}

// ---- What the disk holds ----------------------------------------------------
//
// The note beside the sealed data is a few lines of text: "saved <fingerprint>"
// for the key in secure storage, "run <fingerprint>" for each key that lived in
// memory only. Fingerprints are hexadecimal; the note never holds a key.

bool SessionAudioKeyring::sealedDataNeedsStoredKey()
{
    if (!_sealedData.keyIds)
        return false;
    QSet<QByteArray> ids;
    try {
        ids = _sealedData.keyIds();
    } catch (...) {
        // The disk cannot be looked at: assume the worst, keep the key.
        qCWarning(lcAudioKey).noquote() << QStringLiteral("Could not look for sealed audio: ") +
                core::errorText(std::current_exception());
        return true;
    }
    // Audio sealed with keys that lived in memory only never needed the stored key.
    ids.subtract(runOnlyKeyIdsNoted());
    // With files of keys A and B on the disk and a note of saved A and run B, A is left and the
    // stored key is needed. With B's files alone nothing is left, and a new key may be made.
    if (ids.isEmpty())
        return false;
    // Never noted (written by an older version): any of it may be the stored key's.
    const std::optional<QByteArray> saved = noteOfSavedKey();
    return !saved || ids.contains(*saved);
}

namespace {
// A missing note reads as no lines. The trailing line break leaves an empty last element, which
// the callers' prefix tests pass over.
QList<QByteArray> noteLines(const QString &path)
{
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().split('\n');
}

void writeNote(const QString &path, const QList<QByteArray> &lines)
{
    if (path.isEmpty())
        return;
    try {
        // Written in full beside the note and then moved over it, so the old note stays until the
        // new one is complete.
        const QString temporary = path + QStringLiteral(".tmp");
        DurableFile::writeAll(temporary, lines.join('\n') + '\n', true);
        DurableFile::replace(temporary, path);
    } catch (...) {
        // Best effort: without the note a missing key keeps waiting rather
        // than being replaced, which loses nothing.
        qCWarning(lcAudioKey).noquote() << QStringLiteral("Could not note the session audio key's fingerprint: ") +
                core::errorText(std::current_exception());
    }
}
} // namespace

// An empty path stands for no note: noteLines() then reads nothing and writeNote() writes nothing,
// so callers need no error handling.
QString SessionAudioKeyring::noteFile() const
{
    try {
        return _sealedData.savedKeyIdFile ? _sealedData.savedKeyIdFile() : QString();
    } catch (...) {
        return QString(); // no folder for it: nothing noted, nothing to note
    }
}

std::optional<QByteArray> SessionAudioKeyring::noteOfSavedKey() const
{
    if (!_sealedData.savedKeyIdFile)
        return std::nullopt;
    for (const QByteArray &line : noteLines(noteFile()))
        if (line.startsWith("saved "))
            return QByteArray::fromHex(line.mid(6).trimmed());
    return std::nullopt;
}

QSet<QByteArray> SessionAudioKeyring::runOnlyKeyIdsNoted() const
{
    QSet<QByteArray> ids;
    if (!_sealedData.savedKeyIdFile)
        return ids;
    for (const QByteArray &line : noteLines(noteFile()))
        if (line.startsWith("run "))
            ids.insert(QByteArray::fromHex(line.mid(4).trimmed()));
    return ids;
}

void SessionAudioKeyring::noteSavedKey(const AudioKey &key)
{
    if (!_sealedData.savedKeyIdFile)
        return;
    const QByteArray id = SealedAudioFile::keyIdOf(key);
    // An unchanged fingerprint skips the rewrite. Otherwise one saved line replaces the earlier
    // one and the run lines are carried over, since sealedDataNeedsStoredKey() still subtracts
    // them.
    if (noteOfSavedKey() == id)
        return;
    QList<QByteArray> lines{QByteArray("saved ") + id.toHex()};
    for (const QByteArray &run : runOnlyKeyIdsNoted())
        lines.append(QByteArray("run ") + run.toHex());
    writeNote(noteFile(), lines);
}

void SessionAudioKeyring::noteRunOnlyKey(const AudioKey &key)
{
    if (!_sealedData.savedKeyIdFile)
        return;
    QList<QByteArray> lines;
    // Carried over because writeNote() replaces the whole file, and a later start needs this
    // fingerprint to recognise audio that waits.
    if (const auto saved = noteOfSavedKey())
        lines.append(QByteArray("saved ") + saved->toHex());
    QSet<QByteArray> runs = runOnlyKeyIdsNoted();
    // Only keys whose audio is still on the disk need remembering.
    if (_sealedData.keyIds) {
        // If the disk cannot be read, the exception comes before intersect() runs, and the full
        // set is kept.
        try {
            runs.intersect(_sealedData.keyIds());
        } catch (...) {
        }
    }
    // Added after the pruning: this key may have no audio on the disk yet, and the intersection
    // would then drop it.
    runs.insert(SealedAudioFile::keyIdOf(key));
    for (const QByteArray &run : runs)
        lines.append(QByteArray("run ") + run.toHex());
    writeNote(noteFile(), lines);
}
