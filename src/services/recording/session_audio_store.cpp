/*
 * Keeps recordings on disk, one folder per session with a manifest, the sealed running recording
 * and sealed tramos. Operations that change the manifest or append audio check the id, then queue
 * behind earlier ones of the same session in _withSessionLock(), which runs the matching ...Locked
 * method. Those methods read the manifest from disk, change it and write it back whole, while
 * audio passes through the key from _keyring. The lock gates, unsaved byte counts, append states
 * and manifest sightings live in process-wide tables keyed by path, so several stores on one
 * folder share them.
 */
#include "services/recording/session_audio_store.h"

#include "core/app_time.h"
#include "core/owner_gone.h"
#include "core/service_locator.h"
#include "platform/durable_file.h"
#include "platform/secure_store.h"
#include "services/recording/sealed_audio_file.h"
#include "services/session/auth_service.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <coroutine>
#include <vector>

Q_LOGGING_CATEGORY(lcSessionStore, "halvora.audio.store")

namespace {

// ---- Tables shared by every store of the process, keyed by session folder ----

// The tail of one session's chain of operations.
struct LockGate {
    // Once true it stays true, so an operation that finds its predecessor done goes on without
    // suspending.
    bool settled = false;
    std::vector<std::coroutine_handle<>> waiters;
};

struct LockAwaiter {
    // Shared ownership keeps the gate alive while someone waits on it, even after the table has
    // moved on to a later gate.
    std::shared_ptr<LockGate> gate;
    bool await_ready() const noexcept { return gate->settled; }
    void await_suspend(std::coroutine_handle<> handle) { gate->waiters.push_back(handle); }
    void await_resume() const noexcept {}
};

void openGate(const std::shared_ptr<LockGate> &gate)
{
    // Marked first, so that a caller who checks the gate from here on passes straight through and
    // does not join a list that has already been emptied.
    gate->settled = true;
    auto waiters = std::move(gate->waiters);
    gate->waiters.clear();
    for (auto handle : waiters) {
        // The next operation starts from the event loop, never inside the
        // frame of the one that just ended.
        if (auto *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [handle] { handle.resume(); }, Qt::QueuedConnection);
        else
            handle.resume();
    }
}

// Opens the gate however the operation ends.
struct GateOpener {
    std::shared_ptr<LockGate> gate;
    ~GateOpener() { openGate(gate); }
};

// Holds the newest gate of a session folder. A newcomer waits on that one and puts its own in its
// place.
QHash<QString, std::shared_ptr<LockGate>> &sessionWrites()
{
    static QHash<QString, std::shared_ptr<LockGate>> table;
    return table;
}

// PCM bytes appended since the manifest last absorbed them.
QHash<QString, qint64> &pendingRecordedBytes()
{
    // Kept in memory so that an append needs no manifest rewrite; the next _writeManifest() for
    // the folder adds the sum and clears it.
    static QHash<QString, qint64> table;
    return table;
}

QHash<QString, SealedAudioFile::AppendState> &appendStates()
{
    static QHash<QString, SealedAudioFile::AppendState> table;
    return table;
}

// Whether a manifest file was readable when it looked like this (size and
// modification time), so that appending 50 pieces a second does not parse it
// every time.
struct ManifestSighting {
    // No real file has size -1, so the first comparison fails and the manifest is parsed.
    qint64 size = -1;
    QDateTime modified;
    bool readable = false;
};

QHash<QString, ManifestSighting> &manifestSightings()
{
    static QHash<QString, ManifestSighting> table;
    return table;
}

// The length file: always this many decimal digits, so each note overwrites
// the same bytes.
constexpr int kHeardDigits = 16;

QByteArray heardText(qint64 heardMs)
{
    // 61500 becomes "0000000000061500". A negative value is written as zeros, which heardUntil()
    // reads as no length.
    return QByteArray::number(std::max<qint64>(heardMs, 0)).rightJustified(kHeardDigits, '0', true);
}

// Accepts 1 to 64 ASCII letters, digits and hyphens. With dots and slashes ruled out, an id such
// as "../x" cannot lead out of the store's folder.
const QRegularExpression &sessionIdPattern()
{
    // \A and \z: "$" would also accept a trailing line break.
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Za-z0-9-]{1,64}\\z"));
    return pattern;
}

// Without a registered AuthService no owner is recorded, and claimOwner() can fill it in later.
std::optional<QString> locatorAccount()
{
    auto &locator = core::locator();
    if (!locator.isRegistered<AuthService>())
        return std::nullopt;
    return locator.get<AuthService>().activeAccount();
}

// A null result is what the keyring takes as a computer without secure storage.
SecureStore *locatorSecureStore()
{
    auto &locator = core::locator();
    return locator.isRegistered<SecureStore>() ? &locator.get<SecureStore>() : nullptr;
}

} // namespace

// The empty root path selects the application data folder in _ensureRoot(), and the null clock
// selects core::appClock().
SessionAudioStore::SessionAudioStore()
    : SessionAudioStore(Options{QString(), &locatorSecureStore, nullptr, &locatorAccount})
{
}

// The two lambdas hold this and run later, when the keyring loads its key or consults its note, so
// construction itself does not touch the disk through them.
SessionAudioStore::SessionAudioStore(Options options)
    : _options(std::move(options)),
      _keyring(_options.secureStore, QString::fromLatin1(SessionAudioKeyring::kSecureStoreKey),
               SessionAudioKeyring::SealedData::ofFiles(
                   [this] { return _allSealedFiles(); },
                   [this] { return _ensureRoot() + QStringLiteral("/audio_key.fingerprint"); }))
{}

SessionAudioStore::~SessionAudioStore() = default;

bool SessionAudioStore::isValidSessionId(const QString &sesionId)
{
    return sessionIdPattern().match(sesionId).hasMatch();
}

// Has to come before an id is joined into a path, since _sessionDirectory() checks nothing itself.
void SessionAudioStore::_requireValid(const QString &sesionId) const
{
    if (!isValidSessionId(sesionId))
        throw InvalidSessionIdError("session id not usable as a folder name");
}

// ---- Paths -----------------------------------------------------------------

QString SessionAudioStore::_ensureRoot()
{
    if (_root)
        return *_root;
    QString root = _options.rootPath;
    if (root.isEmpty()) {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        if (base.isEmpty())
            throw FileError(FileError::Kind::other, QStringLiteral("session_uploads"),
                            QStringLiteral("no application-support directory"));
        root = base + QStringLiteral("/session_uploads");
    }
    // One spelling per folder matters because these paths are keys of the process-wide tables:
    // "/a/b/../c" and "/a/c" become the same key.
    root = QDir::cleanPath(QDir(root).absolutePath());
    if (!QDir().mkpath(root))
        throw FileError(FileError::Kind::other, root, QStringLiteral("cannot create the recording store"));
    _makePrivate(root);
    // Remembered after the folder exists, so a failure above is tried again at the next call.
    _root = root;
    return root;
}

QString SessionAudioStore::_sessionDirectory(const QString &sesionId)
{
    return _ensureRoot() + QLatin1Char('/') + sesionId;
}

void SessionAudioStore::_createSessionDir(const QString &sesionId)
{
    const QString dir = _sessionDirectory(sesionId);
    if (QFileInfo(dir).isDir())
        return;
    // Made closed from the start: the folder names the patient and holds
    // the session's audio.
    if (!QDir().mkdir(dir, DurableFile::kPrivateFolder) && !QFileInfo(dir).isDir()) {
        // mkpath also makes missing parents, but with default permissions, which is why
        // _makePrivate() follows. The second isDir() test above accepts a folder that something
        // else made in the meantime.
        if (!QDir().mkpath(dir))
            throw FileError(FileError::Kind::other, dir, QStringLiteral("cannot create the session folder"));
        _makePrivate(dir);
    }
}

void SessionAudioStore::_makePrivate(const QString &folder)
{
#ifdef Q_OS_UNIX
    constexpr QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
        QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileInfo info(folder);
    // A folder with mode 0755 has group and other bits and goes on; one with 0700 returns here,
    // and its files are not looked at.
    if (!info.isDir() || !(info.permissions() & others))
        return;
    QFile::setPermissions(folder, DurableFile::kPrivateFolder);
    // Links are left out because setPermissions would act on their target. Subfolders are not
    // entered; listSessions() calls this for session folders one by one.
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &file : files)
        QFile::setPermissions(file.filePath(), DurableFile::kPrivateFile);
#else
    // Elsewhere the folder lies in the account's own application data, which
    // the system already keeps from other accounts.
    Q_UNUSED(folder);
#endif
}

// Readers pass false, so that looking for a manifest does not bring back the folder of a deleted
// session.
QString SessionAudioStore::_manifestFile(const QString &sesionId, bool createDir)
{
    if (createDir)
        _createSessionDir(sesionId);
    return _sessionDirectory(sesionId) + QStringLiteral("/manifest.json");
}

QString SessionAudioStore::_recordingPath(const QString &sesionId)
{
    return _sessionDirectory(sesionId) + QStringLiteral("/recording.pcm");
}

QString SessionAudioStore::_chunkPath(const QString &sesionId, int indice)
{
    // The name has to match the "tramo-*.wav" filter in _sealedFilesIn() and opensWithThisKey(),
    // or the key checks would miss the file. The bytes inside are sealed, so it is not a playable
    // WAV file.
    return _sessionDirectory(sesionId) + QStringLiteral("/tramo-") + QString::number(indice) + QStringLiteral(".wav");
}

QString SessionAudioStore::_heardPath(const QString &sesionId)
{
    return _sessionDirectory(sesionId) + QStringLiteral("/heard.length");
}

QString SessionAudioStore::_temporaryPathFor(const QString &path) const
{
    // The temporary file sits in the target's own folder, next to the file it will replace. Its
    // name ends in .tmp, so a leftover does not match the filters for sealed files.
    const core::Clock *clock = _options.clock ? _options.clock : &core::appClock();
    return path + QLatin1Char('.') + QString::number(clock->nowUtcMicros()) + QStringLiteral(".tmp");
}

// ---- Manifest --------------------------------------------------------------

std::optional<SessionAudioManifest> SessionAudioStore::_readManifestNow(const QString &sesionId)
{
    // A missing and a malformed manifest both give none. Bytes still waiting in
    // pendingRecordedBytes() are not part of the result.
    QFile file(_manifestFile(sesionId, false));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return SessionAudioManifest::fromJson(file.readAll());
}

void SessionAudioStore::_foldPendingRecordedBytes(const QString &sesionId, SessionAudioManifest &manifest)
{
    // take() reads and removes in one step, so the bytes are counted once. With 1000 recorded and
    // two pieces of 320 appended since, the manifest goes to 1640.
    const qint64 pending = pendingRecordedBytes().take(_sessionDirectory(sesionId));
    if (pending > 0)
        manifest.recordedBytes += pending;
}

void SessionAudioStore::_writeManifestOnce(const QString &sesionId, const QByteArray &json)
{
    const QString path = _manifestFile(sesionId, true);
    const QString temporary = _temporaryPathFor(path);
    DurableFile::writeAll(temporary, json, true);
    try {
        DurableFile::replace(temporary, path);
    } catch (const FileError &) {
        if (!QFileInfo::exists(path))
            throw;
        QFile::remove(temporary);
    }
}

// Call it inside the session lock, since callers read, change and write back the whole manifest.
// The caller's object changes too: the pending bytes are added to it.
void SessionAudioStore::_writeManifest(const QString &sesionId, SessionAudioManifest &manifest)
{
    _foldPendingRecordedBytes(sesionId, manifest);
    const QByteArray json = manifest.toJson();
    // Forgetting the sighting makes the next append look at the new file, even if its size and
    // time happen to match the old ones.
    manifestSightings().remove(_manifestFile(sesionId, false));
    try {
        _writeManifestOnce(sesionId, json);
    } catch (const FileError &error) {
        // A missing path is the one error worth a second try, with the folder made again; others
        // go to the caller.
        if (!error.isPathNotFound())
            throw;
        _createSessionDir(sesionId);
        try {
            _writeManifestOnce(sesionId, json);
        } catch (const FileError &again) {
            if (!again.isPathNotFound())
                throw;
        }
    }
}

void SessionAudioStore::_atomicWrite(const QString &path, const QByteArray &bytes)
{
    // The bytes are first written elsewhere, so a failed write leaves the file at path as it was.
    // A failure at either step removes the temporary file and is passed on.
    const QString temporary = _temporaryPathFor(path);
    try {
        DurableFile::writeAll(temporary, bytes, true);
        DurableFile::replace(temporary, path);
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
}

// ---- The session lock ------------------------------------------------------

// Callers pass the action as a named std::function, never as a lambda written
// inside the co_await expression: GCC 12 destroys such a temporary twice.
template<typename T>
core::Task<T> SessionAudioStore::_withSessionLock(QString sesionId, std::function<core::Task<T>()> action)
{
    // Forms a queue per session folder. With calls A, B and C in that order, B waits on A's gate
    // and C on B's, so they run one at a time and in the order they came.
    const QString key = _sessionDirectory(sesionId);
    std::shared_ptr<LockGate> previous = sessionWrites().value(key);
    auto mine = std::make_shared<LockGate>();
    // Lookup and insert stay before the first suspension: a call coming in between would wait on
    // the same gate, and both would then run together.
    sessionWrites().insert(key, mine);
    const auto alive = _alive.guard();
    if (previous && !previous->settled) {
        LockAwaiter awaiter{previous};
        co_await awaiter;
    }
    GateOpener opener{mine};
    // Leaving here still opens the gate for the next writer of this session.
    core::ensureAlive(alive);
    // The action must not ask for the lock of the same session: it would wait on a gate that opens
    // when the action itself has ended. The ...Locked methods therefore use the plain helpers.
    if constexpr (std::is_void_v<T>)
        co_await action();
    else
        co_return co_await action();
}

// ---- Operations ------------------------------------------------------------

core::Task<SessionAudioManifest> SessionAudioStore::beginSession(QString sesionId, std::optional<QString> pacienteId,
                                                                 std::optional<QString> pacienteNombre,
                                                                 std::optional<QString> reservationId, bool esPrueba,
                                                                 bool esArchivo, bool procesarInmediato,
                                                                 QDateTime startedAt)
{
    _requireValid(sesionId);
    SessionAudioManifest fresh;
    fresh.sesionId = sesionId;
    fresh.pacienteId = pacienteId;
    fresh.pacienteNombre = pacienteNombre;
    fresh.reservationId = reservationId;
    fresh.esPrueba = esPrueba;
    fresh.esArchivo = esArchivo;
    fresh.procesarInmediato = procesarInmediato;
    fresh.startedAtMs = startedAt.toMSecsSinceEpoch();
    // The account is read before the wait for the lock, so a change of account during that wait
    // does not change the owner.
    if (_options.account)
        fresh.ownerUserId = _options.account();
    // The action holds a bare this; _withSessionLock() checks that the store is still alive before
    // running it.
    std::function<core::Task<SessionAudioManifest>()> action = [this, fresh] { return _beginSessionLocked(fresh); };
    co_return co_await _withSessionLock<SessionAudioManifest>(sesionId, std::move(action));
}

core::Task<SessionAudioManifest> SessionAudioStore::_beginSessionLocked(SessionAudioManifest fresh)
{
    // A second begin for the same id returns the stored manifest with its tramos and ignores the
    // new arguments.
    if (auto existing = _readManifestNow(fresh.sesionId)) {
        SessionAudioManifest manifest = *existing;
        co_return manifest;
    }
    _writeManifest(fresh.sesionId, fresh);
    // Its room is taken now, while the disk still has some.
    try {
        // noteHeardUntil() overwrites an existing file and does not create one, so this is where
        // the length file has to come from.
        DurableFile::writeAll(_heardPath(fresh.sesionId), heardText(0), false);
    } catch (const FileError &) {
        // Without it a loss after a crash is told without its length.
    }
    co_return fresh;
}

core::Task<> SessionAudioStore::appendPcm(QString sesionId, QByteArray pcm)
{
    // An empty piece leaves before the id check and takes no place in the queue.
    if (pcm.isEmpty())
        co_return;
    _requireValid(sesionId);
    std::function<core::Task<void>()> action = [this, sesionId, pcm] { return _appendPcmLocked(sesionId, pcm); };
    co_await _withSessionLock<void>(sesionId, std::move(action));
}

core::Task<> SessionAudioStore::_appendPcmLocked(QString sesionId, QByteArray pcm)
{
    // Audio of a session without a (readable) manifest is dropped.
    const QString manifestPath = _manifestFile(sesionId, false);
    const QFileInfo manifestInfo(manifestPath);
    if (!manifestInfo.exists())
        co_return;
    ManifestSighting &sighting = manifestSightings()[manifestPath];
    // Parses again after a change of size or modification time. Otherwise the earlier verdict
    // stands, a negative one included.
    if (sighting.size != manifestInfo.size() || sighting.modified != manifestInfo.lastModified()) {
        sighting.size = manifestInfo.size();
        sighting.modified = manifestInfo.lastModified();
        sighting.readable = _readManifestNow(sesionId).has_value();
    }
    if (!sighting.readable)
        co_return;

    const auto alive = _alive.guard();
    // Awaited inside the session lock, so pieces keep their order even when the first one has to
    // wait for the key to load.
    const AudioKey key = co_await _keyring.key();
    core::ensureAlive(alive);
    const QString path = _recordingPath(sesionId);
    // Looked up after the await: another session may insert into the table during a suspension,
    // and an insert can invalidate references into a QHash. The sighting reference above must not
    // be used past that point either.
    SealedAudioFile::AppendState &state = appendStates()[path];
    bool appended = false;
    bool retry = false;
    try {
        SealedAudioFile::append(key, path, pcm, state);
        appended = true;
    } catch (const FileError &error) {
        if (!error.isPathNotFound())
            throw;
        // A deleted session drops its late audio; a folder that vanished
        // under a live session is made again.
        retry = QFileInfo(_sessionDirectory(sesionId)).isDir();
    }
    if (retry) {
        try {
            _createSessionDir(sesionId);
            SealedAudioFile::append(key, path, pcm, state);
            appended = true;
        } catch (const FileError &error) {
            if (!error.isPathNotFound())
                throw;
        }
    }
    // Counts the plain bytes handed in, not the sealed size on the disk, and does so after an
    // append that went through.
    if (appended)
        pendingRecordedBytes()[_sessionDirectory(sesionId)] += pcm.size();
}

core::Task<> SessionAudioStore::writeChunk(QString sesionId, int indice, qint64 audioInicioMs, qint64 audioFinMs,
                                           bool tieneVoz, QByteArray wav, int tramoSegundos)
{
    _requireValid(sesionId);
    SessionAudioChunk chunk;
    chunk.indice = indice;
    chunk.audioInicioMs = audioInicioMs;
    chunk.audioFinMs = audioFinMs;
    chunk.tieneVoz = tieneVoz;
    chunk.tramoSegundos = tramoSegundos;
    std::function<core::Task<void>()> action = [this, sesionId, chunk, wav] {
        return _writeChunkLocked(sesionId, chunk, wav);
    };
    co_await _withSessionLock<void>(sesionId, std::move(action));
}

core::Task<> SessionAudioStore::_writeChunkLocked(QString sesionId, SessionAudioChunk chunk, QByteArray wav)
{
    const auto alive = _alive.guard();
    const AudioKey key = co_await _keyring.key();
    core::ensureAlive(alive);
    _createSessionDir(sesionId);
    // The audio goes to disk before the manifest mentions it. If sealing or writing throws, the
    // manifest is not touched.
    _atomicWrite(_chunkPath(sesionId, chunk.indice), SealedAudioFile::seal(key, wav));

    SessionAudioManifest manifest;
    if (auto existing = _readManifestNow(sesionId)) {
        manifest = *existing;
    } else {
        // A tramo without a readable manifest still gets one, holding the session id and defaults;
        // its owner is empty until claimOwner() sets it.
        manifest.sesionId = sesionId;
    }
    // Writing a tramo again replaces its window and audio but keeps its delivery record: one that
    // was enviado after 2 attempts stays so. The copy has to come before upsertChunk(), which
    // overwrites the whole entry.
    if (const SessionAudioChunk *previous = manifest.chunk(chunk.indice)) {
        chunk.state = previous->state;
        chunk.attempts = previous->attempts;
    }
    manifest.upsertChunk(chunk);
    _writeManifest(sesionId, manifest);
}

core::Task<> SessionAudioStore::updateChunkState(QString sesionId, int indice, TramoQueueState state, int attempts)
{
    _requireValid(sesionId);
    std::function<core::Task<void>()> action = [this, sesionId, indice, state, attempts] {
        return _updateChunkStateLocked(sesionId, indice, state, attempts);
    };
    co_await _withSessionLock<void>(sesionId, std::move(action));
}

core::Task<> SessionAudioStore::_updateChunkStateLocked(QString sesionId, int indice, TramoQueueState state,
                                                        int attempts)
{
    auto manifest = _readManifestNow(sesionId);
    // An update for an unknown session or tramo ends without a write, so a late upload result does
    // not bring back a deleted session.
    if (!manifest || !manifest->chunk(indice))
        co_return;
    for (SessionAudioChunk &chunk : manifest->chunks) {
        if (chunk.indice == indice) {
            chunk.state = state;
            chunk.attempts = attempts;
            break;
        }
    }
    _writeManifest(sesionId, *manifest);
}

core::Task<> SessionAudioStore::markFinalized(QString sesionId, int totalTramos, int duracionGrabadaSeg,
                                              bool autoClosed)
{
    _requireValid(sesionId);
    std::function<core::Task<void>()> action = [this, sesionId, totalTramos, duracionGrabadaSeg, autoClosed] {
        return _markFinalizedLocked(sesionId, totalTramos, duracionGrabadaSeg, autoClosed);
    };
    co_await _withSessionLock<void>(sesionId, std::move(action));
}

core::Task<> SessionAudioStore::_markFinalizedLocked(QString sesionId, int totalTramos, int duracionGrabadaSeg,
                                                     bool autoClosed)
{
    auto manifest = _readManifestNow(sesionId);
    if (!manifest)
        co_return;
    // With finalized and totalTramos both set, isPending() keeps the session listed until the
    // server's finish is marked, even when its tramos are delivered.
    manifest->finalized = true;
    manifest->totalTramos = totalTramos;
    manifest->duracionGrabadaSeg = duracionGrabadaSeg;
    manifest->autoClosed = autoClosed;
    _writeManifest(sesionId, *manifest);
}

core::Task<> SessionAudioStore::markServerFinalized(QString sesionId)
{
    _requireValid(sesionId);
    std::function<core::Task<void>()> action = [this, sesionId] { return _markServerFinalizedLocked(sesionId); };
    co_await _withSessionLock<void>(sesionId, std::move(action));
}

core::Task<> SessionAudioStore::_markServerFinalizedLocked(QString sesionId)
{
    auto manifest = _readManifestNow(sesionId);
    if (!manifest)
        co_return;
    // Ends the pending state whatever the tramos say, because isPending() tests this flag first.
    manifest->serverFinalized = true;
    _writeManifest(sesionId, *manifest);
}

core::Task<std::optional<QString>> SessionAudioStore::claimOwner(QString sesionId, QString ownerUserId)
{
    _requireValid(sesionId);
    std::function<core::Task<std::optional<QString>>()> action = [this, sesionId, ownerUserId] {
        return _claimOwnerLocked(sesionId, ownerUserId);
    };
    co_return co_await _withSessionLock<std::optional<QString>>(sesionId, std::move(action));
}

core::Task<std::optional<QString>> SessionAudioStore::_claimOwnerLocked(QString sesionId, QString ownerUserId)
{
    auto manifest = _readManifestNow(sesionId);
    if (!manifest)
        co_return std::nullopt;
    // Check and write happen under one lock, so the first claim wins. A later claimant gets the
    // earlier owner back and has to compare it with its own id; none means no readable manifest.
    if (!manifest->ownerUserId) {
        manifest->ownerUserId = ownerUserId;
        _writeManifest(sesionId, *manifest);
    }
    std::optional<QString> owner = manifest->ownerUserId;
    co_return owner;
}

core::Task<> SessionAudioStore::deleteSession(QString sesionId)
{
    _requireValid(sesionId);
    std::function<core::Task<void>()> action = [this, sesionId] { return _deleteSessionLocked(sesionId); };
    co_await _withSessionLock<void>(sesionId, std::move(action));
}

core::Task<> SessionAudioStore::_deleteSessionLocked(QString sesionId)
{
    const QString dir = _sessionDirectory(sesionId);
    // Cleared so that a later session with the same id does not inherit byte counts, append state
    // or a sighting. The lock table is left alone, since this operation's own gate or a later one
    // is in it.
    pendingRecordedBytes().remove(dir);
    appendStates().remove(_recordingPath(sesionId));
    manifestSightings().remove(_manifestFile(sesionId, false));
    const QFileInfo info(dir);
    // exists() follows links and is false for a broken one, so isSymLink() is asked as well; such
    // a link goes on to the refusal below.
    if (!info.exists() && !info.isSymLink())
        co_return;
    // Only ever delete a real folder directly inside the store.
    const QString canonicalRoot = QFileInfo(_ensureRoot()).canonicalFilePath();
    // With the root "/data/store", the folder "/data/store/s1" has the root as its parent and
    // passes, while one that resolves to "/other/s1" is refused. An empty canonical path means it
    // could not be resolved.
    const QString canonicalDir = info.canonicalFilePath();
    if (info.isSymLink() || !info.isDir() || canonicalDir.isEmpty() ||
        QFileInfo(canonicalDir).absolutePath() != canonicalRoot)
        throw FileError(FileError::Kind::other, dir, QStringLiteral("refusing to delete outside the recording store"));
    if (!QDir(dir).removeRecursively())
        throw FileError(FileError::Kind::other, dir, QStringLiteral("cannot delete the session folder"));
    co_return;
}

core::Task<> SessionAudioStore::deleteChunk(QString sesionId, int indice)
{
    _requireValid(sesionId);
    const QString path = _chunkPath(sesionId, indice);
    // A file that is already gone counts as deleted. The manifest entry stays, with its state.
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw FileError(FileError::Kind::other, path, QStringLiteral("cannot delete the tramo"));
    co_return;
}

core::Task<std::optional<SessionAudioManifest>> SessionAudioStore::readManifest(QString sesionId)
{
    // A bad id gives none here and no exception, the same answer as for a session that has no
    // manifest.
    if (!isValidSessionId(sesionId))
        co_return std::nullopt;
    try {
        co_return _readManifestNow(sesionId);
    } catch (...) {
        // Never fails: a store that cannot be reached has no manifest to give.
    }
    co_return std::nullopt;
}

core::Task<QList<SessionAudioManifest>> SessionAudioStore::listSessions()
{
    const QDir root(_ensureRoot());
    QList<SessionAudioManifest> manifests;
    const QFileInfoList entries = root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        const QString sesionId =
            entry.filePath().replace(QLatin1Char('\\'), QLatin1Char('/')).section(QLatin1Char('/'), -1);
        if (!isValidSessionId(sesionId))
            continue;
        // Done before the manifest is read, so folders whose manifest turns out unreadable are
        // closed to other accounts too.
        _makePrivate(entry.filePath());
        auto manifest = _readManifestNow(sesionId);
        // A manifest that names another session than its folder is not ours.
        if (manifest && manifest->sesionId == sesionId)
            manifests.append(*manifest);
    }
    // Newest first. A missing start time counts as 0 and sorts behind later dates, and equal times
    // keep the order of the folder listing.
    std::stable_sort(manifests.begin(), manifests.end(),
                     [](const SessionAudioManifest &a, const SessionAudioManifest &b) {
                         return a.startedAtMs.value_or(0) > b.startedAtMs.value_or(0);
                     });
    co_return manifests;
}

core::Task<QList<SessionAudioManifest>> SessionAudioStore::pendingSessions()
{
    const auto alive = _alive.guard();
    const QList<SessionAudioManifest> all = co_await listSessions();
    core::ensureAlive(alive);
    QList<SessionAudioManifest> pending;
    for (const SessionAudioManifest &m : all)
        if (isPending(m))
            pending.append(m);
    co_return pending;
}

bool SessionAudioStore::isPending(const SessionAudioManifest &m)
{
    // The server's finish outweighs the rest. After that an undelivered tramo, or a finalized
    // session with a known count, is enough. What remains counts only while it is not finalized
    // and its recording holds at least kRecoverableRecordingBytes of plain audio.
    if (m.serverFinalized)
        return false;
    if (m.hasPendingChunks() || (m.finalized && m.totalTramos.has_value()))
        return true;
    // A recording cut short by a crash after its last delivered tramo still
    // owes its final minute and its finish.
    return !m.finalized &&
        SealedAudioFile::plainLengthForSize(QFileInfo(_recordingPath(m.sesionId)).size()) >= kRecoverableRecordingBytes;
}

core::Task<QString> SessionAudioStore::sessionDir(QString sesionId)
{
    _requireValid(sesionId);
    _createSessionDir(sesionId);
    co_return _sessionDirectory(sesionId);
}

core::Task<QString> SessionAudioStore::chunkFile(QString sesionId, int indice)
{
    _requireValid(sesionId);
    _createSessionDir(sesionId);
    // The folder exists after this call, but the file need not; writeChunk() is what puts it
    // there.
    co_return _chunkPath(sesionId, indice);
}

core::Task<QString> SessionAudioStore::recordingFile(QString sesionId)
{
    _requireValid(sesionId);
    _createSessionDir(sesionId);
    co_return _recordingPath(sesionId);
}

core::Task<QByteArray> SessionAudioStore::readChunk(QString sesionId, int indice)
{
    _requireValid(sesionId);
    // Built before the await; after it the code works with locals alone, which is why there is no
    // check here that the store is still alive.
    const QString path = _chunkPath(sesionId, indice);
    const AudioKey key = co_await _keyring.key();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        DurableFile::fail(path, file.errorString());
    co_return SealedAudioFile::unseal(key, file.readAll());
}

core::Task<bool> SessionAudioStore::opensWithThisKey(QString sesionId)
{
    _requireValid(sesionId);
    const auto alive = _alive.guard();
    const AudioKey key = co_await _keyring.key();
    core::ensureAlive(alive);
    const QString folder = _sessionDirectory(sesionId);
    // One file without this key is enough for false. The tramos are checked as well as the
    // recording, because a session's files may have been sealed in runs with different keys.
    if (!SealedAudioFile::carriesKey(key, _recordingPath(sesionId)))
        co_return false;
    const QStringList tramos = QDir(folder).entryList({QStringLiteral("tramo-*.wav")}, QDir::Files);
    for (const QString &name : tramos)
        if (!SealedAudioFile::carriesKey(key, folder + QLatin1Char('/') + name))
            co_return false;
    co_return true;
}

core::Task<bool> SessionAudioStore::keyKeptForThisRunOnly()
{
    co_return co_await _keyring.isForThisRunOnly();
}

core::Task<SessionAudioKeyring::Standing> SessionAudioStore::keyStanding()
{
    co_return co_await _keyring.standing();
}

core::Task<bool> SessionAudioStore::waitsForStoredKey(QString sesionId)
{
    _requireValid(sesionId);
    const auto alive = _alive.guard();
    const auto standing = co_await _keyring.standing();
    core::ensureAlive(alive);
    // In the other standings no stored key is being waited for, so the files need not be looked
    // at.
    if (standing != SessionAudioKeyring::Standing::outOfReach)
        co_return false;
    // One waiting file is enough for true, whereas opensWithThisKey() wants them all to match.
    // Files under this run's key or a noted run-only key do not count.
    for (const QString &path : _sealedFilesIn(_sessionDirectory(sesionId)))
        if (const auto keyId = SealedAudioFile::keyIdIn(path); keyId && _keyring.waitsForStoredKey(*keyId))
            co_return true;
    co_return false;
}

QStringList SessionAudioStore::_sealedFilesIn(const QString &folder)
{
    QStringList paths;
    const QDir dir(folder);
    // manifest.json and heard.length are not sealed and stay out. A new kind of sealed file has to
    // be added here, or the keyring would not see it when it decides whether the stored key is
    // still needed.
    const QStringList names =
        dir.entryList({QStringLiteral("recording.pcm"), QStringLiteral("tramo-*.wav")}, QDir::Files);
    for (const QString &name : names)
        paths.append(dir.filePath(name));
    return paths;
}

QStringList SessionAudioStore::_allSealedFiles()
{
    QStringList paths;
    // If the root cannot be made, the exception reaches the keyring, which then assumes that the
    // stored key is needed.
    const QDir root(_ensureRoot());
    for (const QString &folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        paths.append(_sealedFilesIn(root.filePath(folder)));
    return paths;
}

void SessionAudioStore::noteHeardUntil(const QString &sesionId, qint64 heardMs)
{
    if (!isValidSessionId(sesionId))
        return;
    try {
        // In place, never created here: a deleted session stays deleted.
        QFile file(_heardPath(sesionId));
        // Opening for reading and writing does not truncate, so the 16 digits land on the same
        // bytes and the file keeps its length.
        if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
            return;
        file.write(heardText(heardMs));
        file.flush();
    } catch (...) {
        // Best effort, as said.
    }
}

std::optional<qint64> SessionAudioStore::heardUntil(const QString &sesionId)
{
    if (!isValidSessionId(sesionId))
        return std::nullopt;
    try {
        QFile file(_heardPath(sesionId));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        // One byte more than expected is asked for, so a file that is too long shows up as 17
        // bytes and is refused.
        const QByteArray text = file.read(kHeardDigits + 1);
        bool ok = false;
        // On a wrong size nothing is parsed and ok stays false. Sixteen decimal digits fit in a
        // qint64.
        const qint64 heardMs = text.size() == kHeardDigits ? text.toLongLong(&ok) : 0;
        // Zero is what beginSession() writes, so it means that nothing has been noted yet.
        if (!ok || heardMs <= 0)
            return std::nullopt;
        return heardMs;
    } catch (...) {
        return std::nullopt;
    }
}

core::Task<qint64> SessionAudioStore::recordingLength(QString sesionId)
{
    _requireValid(sesionId);
    const QString path = _recordingPath(sesionId);
    const AudioKey key = co_await _keyring.key();
    // No session lock is taken, so an append that follows can make the recording longer than the
    // length returned.
    co_return SealedAudioFile::Reader(key, path).length();
}

core::Task<QByteArray> SessionAudioStore::readRecording(QString sesionId, qint64 fromByte, qint64 toByte)
{
    _requireValid(sesionId);
    const QString path = _recordingPath(sesionId);
    const AudioKey key = co_await _keyring.key();
    // A new Reader is built for each call, so no position carries over from one read to the next.
    co_return SealedAudioFile::Reader(key, path).read(fromByte, toByte);
}
