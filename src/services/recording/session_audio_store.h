#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/clock.h"
#include "services/recording/session_audio_keyring.h"
#include "services/recording/session_audio_manifest.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class SecureStore;

// A session id that cannot name a folder of ours: only letters, digits and "-",
// 1 to 64 of them, ever reach the disk.
class APP_EXPORT InvalidSessionIdError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// Every recording the server has not confirmed yet, kept on the local disk so
// that it survives a crash, a closed window or a lost connection. One folder per
// session under "session_uploads" holds "manifest.json" (in the clear: ids,
// windows, upload states), "recording.pcm" (the whole live audio) and
// "tramo-<i>.wav" for every tramo not yet delivered. The audio files are sealed
// (see SealedAudioFile) with the installation's key and opened only in memory,
// for upload and for cutting tramos again after a crash.
class APP_EXPORT SessionAudioStore
{
public:
    struct Options {
        QString rootPath; // the "session_uploads" folder itself
        std::function<SecureStore *()> secureStore; // where the audio key lives
        const core::Clock *clock = nullptr; // none: the system clock
        // The account signed in now (its user id), written into each new
        // recording as its owner; none: recordings get no owner.
        std::function<std::optional<QString>()> account;
    };

    // The application's store: the application-support directory, the secure
    // storage and the clock of the service locator, all found on first use.
    SessionAudioStore();
    explicit SessionAudioStore(Options options);
    ~SessionAudioStore();

    static bool isValidSessionId(const QString &sesionId);

    core::Task<SessionAudioManifest> beginSession(QString sesionId, std::optional<QString> pacienteId,
                                                  std::optional<QString> pacienteNombre,
                                                  std::optional<QString> reservationId, bool esPrueba, bool esArchivo,
                                                  bool procesarInmediato, QDateTime startedAt);
    core::Task<> appendPcm(QString sesionId, QByteArray pcm);
    core::Task<> writeChunk(QString sesionId, int indice, qint64 audioInicioMs, qint64 audioFinMs, bool tieneVoz,
                            QByteArray wav, int tramoSegundos = 60);
    core::Task<> updateChunkState(QString sesionId, int indice, TramoQueueState state, int attempts);
    core::Task<> markFinalized(QString sesionId, int totalTramos, int duracionGrabadaSeg, bool autoClosed = false);
    core::Task<> markServerFinalized(QString sesionId);
    // Gives a recording of an older version, which names no owner, to
    // `ownerUserId`; a recording that has one keeps it. The owner it has now.
    core::Task<std::optional<QString>> claimOwner(QString sesionId, QString ownerUserId);
    core::Task<> deleteSession(QString sesionId);
    core::Task<> deleteChunk(QString sesionId, int indice);

    core::Task<std::optional<SessionAudioManifest>> readManifest(QString sesionId);
    core::Task<QList<SessionAudioManifest>> listSessions();
    core::Task<QList<SessionAudioManifest>> pendingSessions();
    // Whether a listed session still owes the server something: a tramo, its
    // finish, or (cut short by a crash) the rest of its raw recording.
    bool isPending(const SessionAudioManifest &manifest);

    core::Task<QString> sessionDir(QString sesionId);
    core::Task<QString> chunkFile(QString sesionId, int indice);
    core::Task<QString> recordingFile(QString sesionId);

    // The sealed audio, opened in memory. A tramo's WAV bytes; throws
    // FileError when it is missing and SealedAudioError when it was altered.
    core::Task<QByteArray> readChunk(QString sesionId, int indice);
    // Bytes of raw PCM recorded so far (0 without a recording).
    core::Task<qint64> recordingLength(QString sesionId);
    // Raw PCM bytes [fromByte, toByte) of the recording, clamped to its length.
    core::Task<QByteArray> readRecording(QString sesionId, qint64 fromByte, qint64 toByte);

    // Whether every sealed audio file of the session (its raw recording and
    // its tramos) was sealed with this run's key, read from their headers.
    // False for a folder left by a run whose key is gone: its audio can never
    // be opened again. Throws FileError, and SealedAudioError for a file that
    // is not sealed audio at all.
    core::Task<bool> opensWithThisKey(QString sesionId);
    // Whether this run's key lives in memory only (no usable secure storage):
    // a recording cut short by a crash then cannot be reopened.
    core::Task<bool> keyKeptForThisRunOnly();
    // How this run holds the audio key (see SessionAudioKeyring).
    core::Task<SessionAudioKeyring::Standing> keyStanding();
    // Whether the session's audio was sealed with the key kept in secure
    // storage, which this run could not read (the keyring is locked or did
    // not answer): nothing of it is lost, it opens at a start that reads the
    // key. False whenever the key was read.
    core::Task<bool> waitsForStoredKey(QString sesionId);

    // How far a recording went, in milliseconds of audio, kept apart from its
    // raw recording in a small file made when the session begins and then
    // only overwritten in place, which needs no new room on the disk: when
    // the disk is full and the audio lives in memory only, a recovery after a
    // crash can still tell how much of it was lost. Best effort: a write that
    // fails is dropped.
    void noteHeardUntil(const QString &sesionId, qint64 heardMs);
    // The last length noted for the session; none when nothing was noted.
    std::optional<qint64> heardUntil(const QString &sesionId);

    // An unfinished recording holding at least this much audio (300 ms) is
    // finished by the recovery even when all its cut tramos were delivered.
    static constexpr qint64 kRecoverableRecordingBytes = 9600;

private:
    QString _ensureRoot();
    QString _sessionDirectory(const QString &sesionId);
    QString _manifestFile(const QString &sesionId, bool createDir = true);
    QString _recordingPath(const QString &sesionId);
    QString _chunkPath(const QString &sesionId, int indice);
    QString _heardPath(const QString &sesionId);
    // The sealed audio files of one session folder, and of every folder.
    static QStringList _sealedFilesIn(const QString &folder);
    QStringList _allSealedFiles();
    void _createSessionDir(const QString &sesionId);
    // Closes a folder of an older version (made open to other accounts) and
    // the files in it to the therapist's own account.
    static void _makePrivate(const QString &folder);
    std::optional<SessionAudioManifest> _readManifestNow(const QString &sesionId);
    void _writeManifest(const QString &sesionId, SessionAudioManifest &manifest);
    void _writeManifestOnce(const QString &sesionId, const QByteArray &json);
    void _foldPendingRecordedBytes(const QString &sesionId, SessionAudioManifest &manifest);
    void _atomicWrite(const QString &path, const QByteArray &bytes);
    QString _temporaryPathFor(const QString &path) const;
    void _requireValid(const QString &sesionId) const;

    template<typename T>
    core::Task<T> _withSessionLock(QString sesionId, std::function<core::Task<T>()> action);

    core::Task<SessionAudioManifest> _beginSessionLocked(SessionAudioManifest fresh);
    core::Task<> _appendPcmLocked(QString sesionId, QByteArray pcm);
    core::Task<> _writeChunkLocked(QString sesionId, SessionAudioChunk chunk, QByteArray wav);
    core::Task<> _updateChunkStateLocked(QString sesionId, int indice, TramoQueueState state, int attempts);
    core::Task<> _markFinalizedLocked(QString sesionId, int totalTramos, int duracionGrabadaSeg, bool autoClosed);
    core::Task<> _markServerFinalizedLocked(QString sesionId);
    core::Task<std::optional<QString>> _claimOwnerLocked(QString sesionId, QString ownerUserId);
    core::Task<> _deleteSessionLocked(QString sesionId);

    Options _options;
    std::optional<QString> _root;
    SessionAudioKeyring _keyring;
    // Coroutines check it after each suspension (core::OwnerGone once gone).
    core::AliveToken _alive;
};
