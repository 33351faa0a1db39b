#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/promise.h"
#include "core/scheduler.h"
#include "models/recording/blocked_recording.h"
#include "models/recording/lost_audio_notice.h"
#include "models/recording/pending_session_upload.h"
#include "models/recording/recording_awaiting_key.h"
#include "models/recording/session_gone_recording.h"
#include "models/recording/unreadable_recording.h"
#include "models/recording/upload_trouble.h"
#include "models/shared/tramo_dto.h"
#include "services/recording/session_audio_manifest.h"
#include "services/recording/tramo_upload.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class AuthService;
class SesionesApiService;
class SessionAudioStore;
class WakeLock;

namespace models {
struct SubirTramoResult;
}

// Delivers the tramos of every recorded session to the server in order and
// ends each recording on the server once all of its audio is there. One queue
// per session: the session being recorded (bound by the recording screen) and
// any earlier session whose audio is still on disk (rebuilt by the recovery).
// Uploads retry with a capped exponential wait, a lost connection is waited
// out by probing the API server, and nothing is deleted from disk before the
// server has confirmed it. Every visible change increases the change counter,
// which is what screens follow.
class APP_EXPORT TramoUploadQueueService : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxAttempts = 5;
    static constexpr int kSlots = 2;
    // Sends under way at once across every session: a relaunch may find
    // hundreds of stored sessions, and each send holds its tramo in memory.
    static constexpr int kSendLimit = 4;
    static constexpr qint64 kPollMs = 50;
    static constexpr qint64 kBackoffBaseMs = 400;
    static constexpr qint64 kBackoffCapMs = 8000;
    static constexpr qint64 kProbePauseMs = 2000;
    static constexpr qint64 kLagMs = 20'000;
    static constexpr int kCapacity = 2;
    // Finish calls tried in a row before a session shows its error.
    static constexpr int kMaxFinishAttempts = 5;

    struct Collaborators {
        SesionesApiService *api = nullptr;
        SessionAudioStore *store = nullptr;   // none: nothing is kept on disk
        core::Scheduler *scheduler = nullptr;
        const core::Clock *clock = nullptr;
        WakeLock *wakeLock = nullptr;          // none: the computer may sleep
        // Whether the API server accepts a connection; none: no probing, a
        // wait for the network ends at once.
        std::function<core::Task<bool>()> probe;
        // Hands a finished session to the note generation watcher, for the
        // account that recorded it; none when no watcher is registered.
        std::function<core::Task<>(QString sesionId, std::optional<QString> pacienteNombre,
                                   std::optional<QString> owner)>
            watchNote;
    };

    explicit TramoUploadQueueService(Collaborators collaborators, QObject *parent = nullptr);
    // The application's queue: the sessions client, the session store, the
    // scheduler, clock, wake lock, connectivity probe and note watcher of the
    // service locator (the optional ones only when registered).
    static TramoUploadQueueService *fromLocator();
    ~TramoUploadQueueService() override;

    // ---- Sending ------------------------------------------------------------------------
    void bind(QString sesionId, std::optional<QString> pacienteId = std::nullopt,
              std::optional<QString> pacienteNombre = std::nullopt, bool parallel = false);
    void enqueue(TramoUpload tramo);
    // Adds a tramo to the queue of `sesionId` whoever is signed in: a
    // recording's last tramos, cut as its account's session ends, stay with
    // that account. Nothing when the session has no queue or holds the index.
    void enqueueFor(const QString &sesionId, TramoUpload tramo);
    core::Task<> markSessionFinalized(QString sesionId, int totalTramos, int duracionGrabadaSeg, bool autoClosed = false,
                                      std::optional<QString> pacienteId = std::nullopt,
                                      std::optional<QString> pacienteNombre = std::nullopt);
    core::Task<> drainUntilSuccess(std::optional<QString> sesionId = std::nullopt);
    // The recording screen of `sesionId` went away without "Finalizar" (the
    // therapist opened another section, signed out): its capture has stopped
    // and no more audio comes. The session then goes the way a recording cut
    // by a crash goes, at once: the rest of its raw audio is cut into tramos,
    // the recording ends where its audio ends, and everything is sent and
    // finished. Nothing for a session that is finished or not being recorded.
    core::Task<> endInterruptedRecording(QString sesionId);
    void wakeUploads();
    core::Task<> waitForCapacity();

    QList<TramoUpload> items() const;
    bool isDrained() const;
    // The server said it no longer has the session of the recording being
    // made or just finished: nothing of it will be sent, so nothing waits
    // for its uploads.
    bool isServerGone() const;
    int missingCount() const;
    // Tramos of `sesionId` whose audio lives only in memory (the disk would
    // not take them) and has not reached the server yet: lost if the program
    // quits now.
    int heldOnlyInMemory(const QString &sesionId) const;
    // How many of this account's pending recordings hold such audio.
    int pendingHeldInMemoryCount() const;
    bool isUploading() const;
    bool isOffline() const { return _isOffline; }
    // The last upload of some session's tramo that failed was answered by the
    // server with a refusal (an error status other than 409 or 404): the server
    // is up but does not take that session's audio. Each session has its own:
    // cleared by the next answer to one of its tramos that is not a refusal.
    bool isRefused() const;
    // Gives every tramo of the session that was given up while its audio is
    // still at hand a new round of attempts, and starts sending at once.
    void retryFailed(const QString &sesionId);

    // ---- Accounts ----------------------------------------------------------------------------
    // From now on only the recordings of the account signed in to `auth` are
    // listed, sent and finished, and its sign-outs and sign-ins set them
    // aside and resume them. `auth` outlives this queue. Without it (a rig
    // with no session) every recording is everybody's.
    void followSessionsOf(AuthService &auth);
    // Each recording belongs to the account that recorded it. When that
    // account's session ends, its recordings stay sealed on this computer:
    // nothing of them is sent, finished or listed (here, on Hoy, the pending
    // uploads page or the recording's mini window) until it signs in again.
    void setAsideWorkOf(const QString &userId);
    // The account signed in: its recordings kept on this computer go on.
    void resumeWorkOf(const QString &userId);
    // How many recordings of `userId` this computer keeps for it, not yet
    // all on the server (a recording cut short counts before its first minute).
    int keptCountFor(const QString &userId) const;
    // How many of those hold audio only in memory (the disk would not take
    // it): lost if Halvora closes before they are sent.
    int keptInMemoryCountFor(const QString &userId) const;

    // ---- Recovery and summaries ------------------------------------------------------------
    core::Task<> recoverPendingSessions();
    core::Task<> onAppResumed();
    core::Task<> retrySession(QString sesionId);
    QList<models::PendingSessionUpload> pendingSessions() const;
    int pendingUploadsCount() const;
    std::optional<models::PendingSessionUpload> pendingForPaciente(const QString &pacienteId) const;
    std::optional<models::PendingSessionUpload> pendingForSesion(const QString &sesionId) const;
    bool isUploadLagging() const;
    // Recordings the last recovery found on disk but could not open (their
    // key is gone, or they are damaged), newest first. They are never sent;
    // each stays until the therapist discards it.
    QList<models::UnreadableRecording> unreadableRecordings() const { return _unreadable; }
    // Deletes the folder of a recording listed by unreadableRecordings();
    // nothing for any other session.
    core::Task<> discardUnreadable(QString sesionId);
    // Recordings the last recovery could not prepare for sending because the
    // disk took no tramo files (full, or not writable), newest first. Their
    // audio stays on disk; the next recovery, or retrySession of one of them,
    // tries again.
    QList<models::BlockedRecording> blockedRecordings() const { return _blocked; }
    // Recordings the last recovery left alone because their audio is sealed
    // with the key in the system keyring, which this run could not read
    // (locked, or no answer), newest first. Nothing of them is lost; they are
    // sent by the first start that reads the key, and cannot be discarded.
    QList<models::RecordingAwaitingKey> recordingsAwaitingKey() const { return _awaitingKey; }
    // Recordings finished after a crash whose audio partly lived in memory
    // only, with how much was lost; each until dismissLostAudio.
    QList<models::LostAudioNotice> lostAudio() const { return _lostAudio; }
    void dismissLostAudio(const QString &sesionId);
    // Recordings of the account signed in whose session the server answered
    // it does not have, in the order their queues were made (the recording in
    // progress only once it has ended). Nothing of them is sent any more;
    // each stays on this computer until discardGoneRecording.
    QList<models::SessionGoneRecording> recordingsGoneFromServer() const;
    // Deletes the audio of a recording listed by recordingsGoneFromServer();
    // nothing for any other session.
    core::Task<> discardGoneRecording(QString sesionId);
    // What keeps the audio of `sesionId` (none: of any session) from the
    // server: nothing while all of it is sent or on its way without trouble.
    UploadTrouble uploadTrouble(const std::optional<QString> &sesionId = std::nullopt) const;

    // The reactive value: increases with every visible change.
    quint64 changeCounter() const { return _changeCounter; }
    std::optional<QString> activeSesionId() const { return _activeSesionId; }
    bool isRecovering() const { return _recovering; }
    bool holdsWakeLock() const { return _wakeLockHeld; }

signals:
    // Emitted with every increase of the change counter.
    void changed();

private:
    struct _SessionQueue {
        QString sesionId;
        // The account that recorded it.
        std::optional<QString> owner;
        std::optional<QString> pacienteId;
        std::optional<QString> pacienteNombre;
        bool parallel = false;
        bool draining = false;
        bool live = false;
        bool finalized = false;
        bool finalizing = false;
        bool serverFinalized = false;
        std::optional<int> totalTramos;
        std::optional<int> duracionGrabadaSeg;
        std::optional<core::Instant> startedAt;
        // By index, ascending. Shared so that a send keeps its tramo even when
        // the queue is reset under it.
        std::map<int, std::shared_ptr<TramoUpload>> items;
        int inFlight = 0;
        int generation = 0;
        // Finish calls that failed in a row. Another one is due on a timer
        // until kMaxFinishAttempts have failed; then the session shows its error and
        // waits for the therapist's retry (or a later pump).
        int finishFailures = 0;
        // Rebuilt from disk after the program stopped: the server may hold
        // more of it than the disk (audio kept in memory and sent), which it
        // is asked for once before the finish.
        bool recovered = false;
        bool serverAsked = false;
        // The server already ended this recording in an earlier run (its
        // answer was lost with that run, or the disk could not note it): it
        // is not finished a second time, which would move its end.
        bool finishedBefore = false;
        // The server answered that it has no such session: nothing more is
        // sent, and the audio waits for the therapist.
        bool serverGone = false;
        // The question to the server that a "not found" raised, while it is
        // asked: every tramo or finish answered so waits for the same answer.
        std::shared_ptr<core::SharedTask<bool>> goneCheck;
        // The server answered the last failed upload of this session's audio
        // with a refusal; other sessions have their own answers.
        bool refused = false;
        // Sends a retry of the session found on the wire, by index: the
        // generation each was started in. They are not sent again; their
        // answers count as this generation's.
        std::map<int, int> carriedSends;
    };
    using Queue = std::shared_ptr<_SessionQueue>;
    using Tramo = std::shared_ptr<TramoUpload>;

    // What the sending loop decides for one answer.
    enum class Outcome { delivered, failed, retry };

    Queue _queueOf(const QString &sesionId) const;
    std::optional<QString> _currentAccount() const;
    // The queue belongs to the account signed in now (always, without accounts).
    bool _isOwn(const _SessionQueue &queue) const;
    // A stored recording the account signed in now may take up: its own, or
    // one of an older version that names no owner.
    bool _mayRecover(const SessionAudioManifest &manifest) const;
    // A queue rebuilt from its folder takes the folder's owner; a folder of an
    // older version is given to the account signed in now.
    core::Task<> _adoptOwner(Queue queue, std::optional<QString> manifestOwner);
    Queue _activeQueue() const;
    Queue _takeQueue(const QString &sesionId, const std::optional<QString> &pacienteId,
                     const std::optional<QString> &pacienteNombre, bool parallel);
    void _removeQueue(const QString &sesionId);
    void _bump();

    core::Task<> _pump(Queue queue);
    // Starts the queue's sends its own limit and the shared one allow; true
    // when it has nothing left to start (not when the shared limit stopped it).
    bool _startSends(const Queue &queue);
    Tramo _nextTramo(const _SessionQueue &queue) const;
    // Hands free send slots out: the recording being made first, then the
    // other sessions in the order their queues were made.
    void _fillSlots();
    bool _previousSettled(const _SessionQueue &queue, int indice) const;
    core::Task<> _send(Queue queue, Tramo tramo, int generation);
    core::Task<> _sendOnce(Queue queue, Tramo tramo, int generation);
    core::Task<> _handleSendFailure(Queue queue, Tramo tramo, int generation, std::exception_ptr error);
    core::Task<std::optional<QByteArray>> _bytesFor(Queue queue, Tramo tramo);
    static bool _shouldMarkEnviado(const models::SubirTramoResult &result);
    static bool _isTerminalConflict(const models::SubirTramoResult &result);
    static std::optional<models::TramoDto> _adoptConflictException(const std::exception_ptr &error);
    core::Task<> _markDelivered(Queue queue, Tramo tramo, std::optional<models::TramoDto> record);
    core::Task<> _markFailed(Queue queue, Tramo tramo);
    core::Task<> _retryRule(Queue queue, Tramo tramo, bool afterConnectionFailure);
    core::Task<> _persistChunkState(Queue queue, Tramo tramo);
    // Failed tramos that still have their audio go back to waiting, with
    // their attempts counted anew; true when any did.
    bool _repend(_SessionQueue &queue);
    void _release(Queue queue, Tramo tramo, int generation);
    core::Task<> _backoff(int attempts, bool afterConnectionFailure);
    core::Task<> _waitForConnectivity(std::shared_ptr<core::VoidPromise> wait);
    core::Task<> _maybeFinalize(Queue queue);
    // Whether the queue holds a finished recording whose finish the server
    // still owes and nothing blocks (every tramo settled, totals known, no
    // failed tramo that still has audio).
    bool _finishPossible(const _SessionQueue &queue) const;
    void _scheduleFinishRetry(const Queue &queue);
    bool _sessionDrained(const _SessionQueue &queue) const;
    void _syncWakelock();

    core::Task<> _deleteConfirmedFolders(QList<SessionAudioManifest> all);
    // Rebuilds one stored session; false when its audio does not open. Other
    // failures are passed on.
    core::Task<bool> _recoverOne(SessionAudioManifest manifest);
    core::Task<> _hydrateFromManifest(SessionAudioManifest manifest);
    core::Task<> _backfillMissingFromPcm(Queue queue);
    // Takes the server's tramos of a recovered session into its totals before
    // the finish, and notes audio that was lost with the memory it lived in.
    // False when the server could not be asked: the finish waits for it.
    core::Task<bool> _learnWhatServerHolds(Queue queue);
    // What the server says of a recording stored here.
    enum class _ServerStanding { open, finished, gone, unknown };
    core::Task<_ServerStanding> _askServerStanding(QString sesionId);
    // A "not found" on a tramo or on the finish is a question to the server,
    // not its answer (a proxy or a route that lost its way answers the same):
    // the session is asked for, and the recording is gone only when the
    // server says it has no such session. True then; false while it still
    // has it, or when it could not be asked (the send is tried again).
    core::Task<bool> _confirmServerGone(Queue queue);
    core::Task<bool> _askWhetherGone(Queue queue);
    // A stored recording the server already finished: its folder goes, and
    // until it can, a finished queue keeps it from being rebuilt.
    core::Task<> _settleFinishedElsewhere(SessionAudioManifest manifest);
    void _markServerGone(const Queue &queue);
    static bool _isSessionNotFound(const std::exception_ptr &error);
    void _resetSessionUploadState(_SessionQueue &queue);
    // Whether a send started in `generation` still speaks for the queue: its
    // own generation, or one a retry carried over while it was on the wire.
    static bool _isCurrentSend(const _SessionQueue &queue, const TramoUpload &tramo, int generation);
    // Every session's refusal is forgotten (a new account, a retry of all).
    void _forgetRefusals();
    // The summary's status; `delivered`, when given, gets the count of sent
    // tramos from the same walk over the queue.
    models::PendingUploadStatus _statusFor(const _SessionQueue &queue, int *delivered = nullptr) const;
    static int _highestIndexPlusOne(const _SessionQueue &queue);
    // Durations (how long a tramo has waited) are read on the steady clock:
    // a change of the computer's clock moves none of them.
    qint64 _steadyMs() const;

    SesionesApiService &_api;
    SessionAudioStore *_store;
    core::Scheduler &_scheduler;
    const core::Clock &_clock;
    WakeLock *_wakeLock;
    std::function<core::Task<bool>()> _probe;
    std::function<core::Task<>(QString, std::optional<QString>, std::optional<QString>)> _watchNote;
    std::function<std::optional<QString>()> _account;

    QStringList _order;
    QHash<QString, Queue> _queues;
    quint64 _changeCounter = 0;
    // Sends started and not yet ended, of any queue and generation.
    int _sendsUnderWay = 0;
    std::optional<QString> _activeSesionId;
    bool _isOffline = false;
    bool _wakeLockHeld = false;
    bool _recovering = false;
    QList<models::UnreadableRecording> _unreadable;
    QList<models::BlockedRecording> _blocked;
    QList<models::RecordingAwaitingKey> _awaitingKey;
    QList<models::LostAudioNotice> _lostAudio;
    std::shared_ptr<core::VoidPromise> _wakeSignal;
    // The next finish attempt of each session whose last finish call failed.
    std::map<QString, core::TimerHandle> _finishRetries;
    core::AliveToken _alive;
};
