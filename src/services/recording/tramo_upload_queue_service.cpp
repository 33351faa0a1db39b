#include "services/recording/tramo_upload_queue_service.h"

#include "audio/session_pcm_format.h"
#include "audio/tramo_plan.h"
#include "audio/wav_audio.h"
#include "config/app_settings.h"
#include "core/http_failure.h"
#include "core/json.h"
#include "core/service_locator.h"
#include "models/recording/subir_tramo_result.h"
#include "platform/durable_file.h"
#include "platform/wake_lock.h"
#include "services/notes/nota_generacion_watcher_service.h"
#include "services/notes/sesiones_api_service.h"
#include "services/recording/sealed_audio_file.h"
#include "services/recording/session_audio_store.h"
#include "services/session/auth_service.h"
#include "services/shell/connectivity_service.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <span>

Q_LOGGING_CATEGORY(lcUploadQueue, "halvora.audio.uploads")

namespace {

constexpr qint64 kPcmBytesPerMs = 32; // 16 kHz mono, 16-bit
constexpr qint64 kPcmBytesPerSecond = 32'000;

bool isHttpFailure(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const core::HttpFailure &) {
        return true;
    } catch (...) {
        return false;
    }
}

std::optional<int> conflictStatusOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const core::HttpFailure &failure) {
        if (failure.response())
            return failure.response()->status;
    } catch (...) {
    }
    return std::nullopt;
}

bool isMissingFile(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const FileError &failure) {
        return failure.isPathNotFound() || !QFileInfo::exists(failure.path());
    } catch (...) {
        return false;
    }
}

core::Task<bool> probeApiServer(QUrl address, core::Scheduler *scheduler)
{
    co_return co_await probeInternet(address, *scheduler);
}

// A tramo cut again from a stored recording could not be written: the disk
// is full or does not allow writing. The session waits, whole, for room.
class DiskRefusedError : public FileError
{
public:
    explicit DiskRefusedError(const FileError &cause)
        : FileError(FileError::Kind::other, cause.path(), detailOf(cause))
    {}

private:
    // The system's words, without the path the error text ends with.
    static QString detailOf(const FileError &cause)
    {
        QString detail = QString::fromUtf8(cause.what());
        const QString tail = QStringLiteral(": ") + cause.path();
        if (detail.endsWith(tail))
            detail.chop(tail.size());
        return detail;
    }
};

models::BlockedRecording blockedFrom(const SessionAudioManifest &manifest)
{
    models::BlockedRecording blocked;
    blocked.sesionId = manifest.sesionId;
    blocked.pacienteNombre = manifest.pacienteNombre && !manifest.pacienteNombre->trimmed().isEmpty()
        ? *manifest.pacienteNombre
        : QStringLiteral("Sesión");
    if (manifest.startedAtMs)
        blocked.startedAt = core::Instant::fromMillis(*manifest.startedAtMs);
    if (manifest.duracionGrabadaSeg)
        blocked.duracionGrabadaSeg = manifest.duracionGrabadaSeg;
    else if (manifest.recordedBytes >= kPcmBytesPerSecond)
        blocked.duracionGrabadaSeg = int(manifest.recordedBytes / kPcmBytesPerSecond);
    return blocked;
}

models::RecordingAwaitingKey awaitingKeyFrom(const SessionAudioManifest &manifest)
{
    models::RecordingAwaitingKey waiting;
    waiting.sesionId = manifest.sesionId;
    waiting.pacienteNombre = manifest.pacienteNombre && !manifest.pacienteNombre->trimmed().isEmpty()
        ? *manifest.pacienteNombre
        : QStringLiteral("Sesión");
    if (manifest.startedAtMs)
        waiting.startedAt = core::Instant::fromMillis(*manifest.startedAtMs);
    if (manifest.duracionGrabadaSeg)
        waiting.duracionGrabadaSeg = manifest.duracionGrabadaSeg;
    else if (manifest.recordedBytes >= kPcmBytesPerSecond)
        waiting.duracionGrabadaSeg = int(manifest.recordedBytes / kPcmBytesPerSecond);
    return waiting;
}

models::UnreadableRecording unreadableFrom(const SessionAudioManifest &manifest, bool otherKey, bool noKeyring)
{
    models::UnreadableRecording lost;
    lost.sesionId = manifest.sesionId;
    lost.pacienteNombre = manifest.pacienteNombre && !manifest.pacienteNombre->trimmed().isEmpty()
        ? *manifest.pacienteNombre
        : QStringLiteral("Sesión");
    if (manifest.startedAtMs)
        lost.startedAt = core::Instant::fromMillis(*manifest.startedAtMs);
    if (manifest.duracionGrabadaSeg)
        lost.duracionGrabadaSeg = manifest.duracionGrabadaSeg;
    else if (manifest.recordedBytes >= kPcmBytesPerSecond)
        lost.duracionGrabadaSeg = int(manifest.recordedBytes / kPcmBytesPerSecond);
    lost.otherKey = otherKey;
    lost.noKeyring = noKeyring;
    return lost;
}

core::Task<> watchWithWatcher(QString sesionId, std::optional<QString> pacienteNombre)
{
    co_await core::locator().get<NotaGeneracionWatcherService>().watch(sesionId, pacienteNombre);
}

} // namespace

TramoUploadQueueService::TramoUploadQueueService(Collaborators collaborators, QObject *parent)
    : QObject(parent),
      _api(*collaborators.api),
      _store(collaborators.store),
      _scheduler(*collaborators.scheduler),
      _clock(*collaborators.clock),
      _wakeLock(collaborators.wakeLock),
      _probe(std::move(collaborators.probe)),
      _watchNote(std::move(collaborators.watchNote))
{
}

TramoUploadQueueService *TramoUploadQueueService::fromLocator()
{
    core::ServiceLocator &locator = core::locator();
    Collaborators c;
    c.api = &locator.get<SesionesApiService>();
    c.store = locator.isRegistered<SessionAudioStore>() ? &locator.get<SessionAudioStore>() : nullptr;
    c.scheduler = &locator.get<core::Scheduler>();
    c.clock = &locator.get<core::Clock>();
    c.wakeLock = locator.isRegistered<WakeLock>() ? &locator.get<WakeLock>() : nullptr;
    if (locator.isRegistered<ConnectivityService>()) {
        const QUrl apiBase(AppSettings::current().apiBaseUrl);
        core::Scheduler *scheduler = c.scheduler;
        c.probe = [apiBase, scheduler] { return probeApiServer(apiBase, scheduler); };
    }
    if (locator.isRegistered<NotaGeneracionWatcherService>())
        c.watchNote = &watchWithWatcher;
    auto *service = new TramoUploadQueueService(std::move(c));
    if (locator.isRegistered<AuthService>())
        service->followSessionsOf(locator.get<AuthService>());
    return service;
}

TramoUploadQueueService::~TramoUploadQueueService()
{
    _alive.kill();
    if (_wakeLockHeld && _wakeLock)
        _wakeLock->release();
}

// ---- Queues ---------------------------------------------------------------------------------

TramoUploadQueueService::Queue TramoUploadQueueService::_queueOf(const QString &sesionId) const
{
    return _queues.value(sesionId);
}

TramoUploadQueueService::Queue TramoUploadQueueService::_activeQueue() const
{
    Queue queue = _activeSesionId ? _queueOf(*_activeSesionId) : Queue();
    return queue && _isOwn(*queue) ? queue : Queue();
}

TramoUploadQueueService::Queue TramoUploadQueueService::_takeQueue(const QString &sesionId,
                                                                   const std::optional<QString> &pacienteId,
                                                                   const std::optional<QString> &pacienteNombre,
                                                                   bool parallel)
{
    if (Queue existing = _queueOf(sesionId))
        return existing;
    auto queue = std::make_shared<_SessionQueue>();
    queue->sesionId = sesionId;
    queue->owner = _currentAccount();
    queue->pacienteId = pacienteId;
    queue->pacienteNombre = pacienteNombre;
    queue->parallel = parallel;
    _queues.insert(sesionId, queue);
    _order.append(sesionId);
    return queue;
}

void TramoUploadQueueService::_removeQueue(const QString &sesionId)
{
    _queues.remove(sesionId);
    _order.removeAll(sesionId);
    _finishRetries.erase(sesionId);
    if (_activeSesionId == sesionId)
        _activeSesionId.reset();
}

void TramoUploadQueueService::_bump()
{
    ++_changeCounter;
    emit changed();
}

qint64 TramoUploadQueueService::_nowMs() const
{
    return _clock.nowUtcMs();
}

int TramoUploadQueueService::_highestIndexPlusOne(const _SessionQueue &queue)
{
    return queue.items.empty() ? 0 : queue.items.rbegin()->first + 1;
}

// ---- Sending ----------------------------------------------------------------------------------

void TramoUploadQueueService::bind(QString sesionId, std::optional<QString> pacienteId,
                                   std::optional<QString> pacienteNombre, bool parallel)
{
    Queue queue = _takeQueue(sesionId, pacienteId, pacienteNombre, parallel);
    queue->owner = _currentAccount();
    queue->parallel = parallel;
    if (!queue->pacienteId)
        queue->pacienteId = pacienteId;
    if (!queue->pacienteNombre)
        queue->pacienteNombre = pacienteNombre;
    queue->draining = false;
    queue->finalized = false;
    queue->serverFinalized = false;
    queue->finalizing = false;
    queue->live = true;
    queue->totalTramos.reset();
    queue->duracionGrabadaSeg.reset();
    queue->items.clear();
    _activeSesionId = sesionId;
    _bump();
}

void TramoUploadQueueService::enqueue(TramoUpload tramo)
{
    Queue queue = _activeQueue();
    if (!queue || queue->items.count(tramo.indice))
        return;
    if (!tramo.enqueuedAtMs)
        tramo.enqueuedAtMs = _nowMs();
    queue->items.emplace(tramo.indice, std::make_shared<TramoUpload>(std::move(tramo)));
    // A minute given up earlier in this recording (the server away or
    // refusing for a while) goes out again with the next one, before it.
    _repend(*queue);
    _bump();
    core::spawn(_pump(queue), "TramoUploadQueueService._pump");
}

bool TramoUploadQueueService::_repend(_SessionQueue &queue)
{
    bool any = false;
    for (const auto &[indice, tramo] : queue.items) {
        if (tramo->state != TramoQueueState::fallido || tramo->noAudio)
            continue;
        tramo->state = TramoQueueState::pendiente;
        tramo->attempts = 0;
        any = true;
    }
    return any;
}

void TramoUploadQueueService::retryFailed(const QString &sesionId)
{
    Queue queue = _queueOf(sesionId);
    if (!queue || queue->serverFinalized || !_isOwn(*queue))
        return;
    if (_repend(*queue))
        _bump();
    wakeUploads();
}

core::Task<> TramoUploadQueueService::_pump(Queue queue)
{
    if (queue->serverFinalized)
        co_return;
    if (_startSends(queue))
        co_await _maybeFinalize(queue);
}

TramoUploadQueueService::Tramo TramoUploadQueueService::_nextTramo(const _SessionQueue &queue) const
{
    for (const auto &[indice, tramo] : queue.items)
        if (tramo->state == TramoQueueState::pendiente && _previousSettled(queue, indice))
            return tramo;
    return Tramo();
}

bool TramoUploadQueueService::_startSends(const Queue &queue)
{
    // Another account's recording waits, sealed, for its owner.
    if (queue->serverFinalized || !_isOwn(*queue))
        return false;
    const int limit = queue->draining ? 1 : kSlots;
    while (queue->inFlight < limit) {
        Tramo next = _nextTramo(*queue);
        if (!next)
            return true;
        if (_sendsUnderWay >= kSendLimit)
            return false;
        next->state = TramoQueueState::subiendo;
        ++queue->inFlight;
        ++_sendsUnderWay;
        _syncWakelock();
        _bump();
        core::spawn(_send(queue, next, queue->generation), "TramoUploadQueueService._send");
    }
    return false;
}

void TramoUploadQueueService::_fillSlots()
{
    if (_sendsUnderWay >= kSendLimit)
        return;
    const Queue active = _activeQueue();
    if (active)
        _startSends(active);
    const QStringList order = _order;
    for (const QString &sesionId : order) {
        if (_sendsUnderWay >= kSendLimit)
            return;
        if (Queue queue = _queueOf(sesionId); queue && queue != active)
            _startSends(queue);
    }
}

bool TramoUploadQueueService::_previousSettled(const _SessionQueue &queue, int indice) const
{
    if (queue.parallel && !queue.draining)
        return true;
    if (indice == 0)
        return true;
    const auto previous = queue.items.find(indice - 1);
    if (previous == queue.items.end())
        return true;
    return previous->second->isSettled();
}

core::Task<std::optional<QByteArray>> TramoUploadQueueService::_bytesFor(Queue queue, Tramo tramo)
{
    if (tramo->audio && !tramo->audio->isEmpty()) {
        // A copy: what co_return names is moved from, and the tramo keeps its
        // audio for a retry.
        std::optional<QByteArray> bytes = *tramo->audio;
        co_return bytes;
    }
    if (!tramo->path)
        co_return std::nullopt;
    if (!_store) {
        QFile file(*tramo->path);
        if (!file.open(QIODevice::ReadOnly))
            co_return std::nullopt;
        co_return file.readAll();
    }
    // The store keeps the audio sealed: only it can open the file. A missing
    // file means the audio is gone; an altered one fails the send.
    std::exception_ptr failure;
    try {
        QByteArray bytes = co_await _store->readChunk(queue->sesionId, tramo->indice);
        co_return bytes;
    } catch (...) {
        failure = std::current_exception();
    }
    if (isMissingFile(failure))
        co_return std::nullopt;
    std::rethrow_exception(failure);
}

core::Task<> TramoUploadQueueService::_send(Queue queue, Tramo tramo, int generation)
{
    const auto alive = _alive.guard();
    std::exception_ptr failure;
    try {
        co_await _sendOnce(queue, tramo, generation);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    // The slot is free only now, whatever became of the queue meanwhile (a
    // retry of the session resets its count while this send was still out).
    _sendsUnderWay = std::max(0, _sendsUnderWay - 1);
    _fillSlots();
    if (failure)
        std::rethrow_exception(failure);
}

core::Task<> TramoUploadQueueService::_sendOnce(Queue queue, Tramo tramo, int generation)
{
    const auto alive = _alive.guard();
    ++tramo->attempts;
    std::exception_ptr failure;
    try {
        const std::optional<QByteArray> bytes = co_await _bytesFor(queue, tramo);
        if (!alive)
            co_return;
        // The session ended while the audio was being read: the tramo waits
        // for its owner, never goes out without a session or with another's.
        if (!_isOwn(*queue)) {
            --tramo->attempts;
            if (tramo->state == TramoQueueState::subiendo)
                tramo->state = TramoQueueState::pendiente;
            _release(queue, tramo, generation);
            co_return;
        }
        if (!bytes || bytes->isEmpty()) {
            tramo->noAudio = true;
            tramo->state = TramoQueueState::fallido;
            co_await _persistChunkState(queue, tramo);
            if (!alive)
                co_return;
            _release(queue, tramo, generation);
            co_return;
        }

        const models::SubirTramoResult result =
            co_await _api.subirTramo(*bytes, queue->sesionId, tramo->indice, tramo->audioInicioMs, tramo->audioFinMs,
                                     tramo->tieneVoz, tramo->tramoSegundos);
        if (!alive)
            co_return;
        if (queue->generation != generation)
            co_return;
        _isOffline = false;
        _isRefused = false;

        if (_shouldMarkEnviado(result)) {
            co_await _markDelivered(queue, tramo, result.tramo);
        } else if (_isTerminalConflict(result) || (result.statusCode == 200 && queue->draining)) {
            co_await _markFailed(queue, tramo);
        } else {
            // An answer of the server: the full wait applies, whatever a
            // probe says about the network.
            co_await _retryRule(queue, tramo, false);
        }
        if (!alive)
            co_return;
        _release(queue, tramo, generation);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    co_await _handleSendFailure(queue, tramo, generation, failure);
}

core::Task<> TramoUploadQueueService::_handleSendFailure(Queue queue, Tramo tramo, int generation,
                                                         std::exception_ptr error)
{
    const auto alive = _alive.guard();
    if (queue->generation != generation)
        co_return;
    const bool connectionFailure = ConnectivityService::isOfflineError(error);
    if (connectionFailure)
        _isOffline = true;
    else if (isHttpFailure(error))
        _isOffline = false;
    // The server answered and would not take the tramo (a 409 is its own
    // verdict on that tramo, not a refusal of the audio).
    const std::optional<int> status = conflictStatusOf(error);
    if (connectionFailure)
        _isRefused = false;
    else if (isHttpFailure(error))
        _isRefused = status && *status >= 400 && *status != 409;
    qCDebug(lcUploadQueue) << "Tramo" << tramo->indice << "failed:" << core::errorText(error);

    std::exception_ptr again;
    try {
        if (std::optional<models::TramoDto> adopted = _adoptConflictException(error)) {
            co_await _markDelivered(queue, tramo, adopted);
        } else if (conflictStatusOf(error) == 409) {
            co_await _markFailed(queue, tramo);
        } else {
            co_await _retryRule(queue, tramo, connectionFailure);
        }
        if (!alive)
            co_return;
        _release(queue, tramo, generation);
        co_return;
    } catch (...) {
        again = std::current_exception();
    }
    if (!alive)
        co_return;
    _release(queue, tramo, generation);
    std::rethrow_exception(again);
}

bool TramoUploadQueueService::_shouldMarkEnviado(const models::SubirTramoResult &result)
{
    return (result.statusCode == 200 || result.statusCode == 409) && result.tramo &&
           models::isTramoSafeOnServer(result.tramo->estado());
}

bool TramoUploadQueueService::_isTerminalConflict(const models::SubirTramoResult &result)
{
    return result.statusCode == 409 || (result.statusCode == 200 && !result.tramo);
}

std::optional<models::TramoDto> TramoUploadQueueService::_adoptConflictException(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const core::HttpFailure &failure) {
        const auto &response = failure.response();
        if (!response || response->status != 409 || !response->bodyIsObject())
            return std::nullopt;
        try {
            const core::JsonReader reader(*response->body);
            std::optional<core::JsonReader> record = reader.optObj("tramo");
            if (!record)
                record = reader.optObj("Tramo");
            if (!record)
                return std::nullopt;
            models::TramoDto tramo = models::TramoDto::fromJson(*record);
            if (models::isTramoSafeOnServer(tramo.estado()))
                return tramo;
        } catch (...) {
            // A body that cannot be read holds no record.
        }
    } catch (...) {
    }
    return std::nullopt;
}

core::Task<> TramoUploadQueueService::_markDelivered(Queue queue, Tramo tramo, std::optional<models::TramoDto> record)
{
    tramo->tramo = record;
    tramo->state = TramoQueueState::enviado;
    tramo->audio.reset();
    co_await _persistChunkState(queue, tramo);
    if (!_store)
        co_return;
    try {
        co_await _store->deleteChunk(queue->sesionId, tramo->indice);
    } catch (...) {
        // A file the disk will not let go of is removed with its session.
        qCDebug(lcUploadQueue) << "Deleting delivered tramo" << tramo->indice
                               << "failed:" << core::errorText(std::current_exception());
    }
}

core::Task<> TramoUploadQueueService::_markFailed(Queue queue, Tramo tramo)
{
    tramo->state = TramoQueueState::fallido;
    co_await _persistChunkState(queue, tramo);
}

core::Task<> TramoUploadQueueService::_retryRule(Queue queue, Tramo tramo, bool afterConnectionFailure)
{
    // The session ended under this send: the tramo waits for its owner, with
    // no wait of its own holding the computer awake.
    if (!_isOwn(*queue)) {
        tramo->state = TramoQueueState::pendiente;
        co_await _persistChunkState(queue, tramo);
        co_return;
    }
    if (queue->draining || tramo->attempts < kMaxAttempts) {
        tramo->state = TramoQueueState::pendiente;
        co_await _persistChunkState(queue, tramo);
        _bump();
        co_await _backoff(tramo->attempts, afterConnectionFailure);
    } else {
        co_await _markFailed(queue, tramo);
    }
}

core::Task<> TramoUploadQueueService::_persistChunkState(Queue queue, Tramo tramo)
{
    if (!_store)
        co_return;
    // The manifest only mirrors what this queue knows. A disk that is full or
    // read-only must not turn a delivered tramo back into one to send again
    // (nor a waiting one into a failure): the next write brings it up to date.
    try {
        co_await _store->updateChunkState(queue->sesionId, tramo->indice, tramo->state, tramo->attempts);
    } catch (...) {
        qCDebug(lcUploadQueue) << "Saving the state of tramo" << tramo->indice
                               << "failed:" << core::errorText(std::current_exception());
    }
}

void TramoUploadQueueService::_release(Queue queue, Tramo tramo, int generation)
{
    if (queue->generation != generation)
        return;
    queue->inFlight = std::max(0, queue->inFlight - 1);
    _syncWakelock();
    _bump();
    if (tramo->state != TramoQueueState::subiendo)
        core::spawn(_pump(queue), "TramoUploadQueueService._pump");
    core::spawn(_maybeFinalize(queue), "TramoUploadQueueService._maybeFinalize");
}

core::Task<> TramoUploadQueueService::_backoff(int attempts, bool afterConnectionFailure)
{
    const auto alive = _alive.guard();
    const qint64 delay = std::min<qint64>(kBackoffBaseMs << std::clamp(attempts, 0, 16), kBackoffCapMs);
    auto signal = std::make_shared<core::VoidPromise>();
    _wakeSignal = signal;
    core::TimerHandle timer = _scheduler.once(delay, [signal] { signal->resolve(); });
    // Only a wait for the network may end early when the server can be
    // reached again; after an answer of the server the whole delay applies,
    // so a failing server is not hammered.
    if (afterConnectionFailure)
        core::spawn(_waitForConnectivity(signal), "TramoUploadQueueService._waitForConnectivity");
    co_await signal->wait();
    if (!alive)
        co_return;
    timer.cancel();
    if (_wakeSignal == signal)
        _wakeSignal.reset();
}

core::Task<> TramoUploadQueueService::_waitForConnectivity(std::shared_ptr<core::VoidPromise> wait)
{
    const auto alive = _alive.guard();
    if (!_probe) {
        wait->resolve();
        co_return;
    }
    while (!wait->isSettled()) {
        bool reachable = false;
        try {
            reachable = co_await _probe();
        } catch (...) {
            reachable = false;
        }
        if (!alive || wait->isSettled())
            co_return;
        if (reachable) {
            wait->resolve();
            co_return;
        }
        co_await _scheduler.sleep(kProbePauseMs);
        if (!alive)
            co_return;
    }
}

void TramoUploadQueueService::wakeUploads()
{
    if (_wakeSignal && !_wakeSignal->isSettled())
        _wakeSignal->resolve();
    _fillSlots();
    const QStringList order = _order;
    for (const QString &sesionId : order) {
        if (Queue queue = _queueOf(sesionId))
            core::spawn(_pump(queue), "TramoUploadQueueService._pump");
    }
}

core::Task<> TramoUploadQueueService::waitForCapacity()
{
    const auto alive = _alive.guard();
    while (true) {
        Queue queue = _activeQueue();
        if (!queue)
            co_return;
        const auto busy = std::count_if(queue->items.begin(), queue->items.end(), [](const auto &entry) {
            return entry.second->state == TramoQueueState::pendiente ||
                   entry.second->state == TramoQueueState::subiendo;
        });
        if (busy < kCapacity)
            co_return;
        co_await _scheduler.sleep(kPollMs);
        if (!alive)
            co_return;
    }
}

core::Task<> TramoUploadQueueService::drainUntilSuccess(std::optional<QString> sesionId)
{
    const auto alive = _alive.guard();
    Queue queue = sesionId ? _queueOf(*sesionId) : _activeQueue();
    if (!queue)
        co_return;
    queue->draining = true;
    std::exception_ptr failure;
    try {
        while (queue->inFlight > 0) {
            co_await _scheduler.sleep(kPollMs);
            if (!alive)
                co_return;
        }
        for (const auto &[indice, tramo] : queue->items) {
            if (tramo->state != TramoQueueState::enviado)
                tramo->state = TramoQueueState::pendiente;
        }
        _bump();
        // A drain ends with the session of the recording's account: the rest
        // waits on this computer for its owner.
        while (!queue->items.empty() && !_sessionDrained(*queue) && _isOwn(*queue)) {
            co_await _pump(queue);
            if (!alive)
                co_return;
            const bool idle = queue->inFlight == 0 &&
                std::none_of(queue->items.begin(), queue->items.end(), [](const auto &entry) {
                    return entry.second->state == TramoQueueState::subiendo ||
                           entry.second->state == TramoQueueState::pendiente;
                });
            if (idle)
                break;
            co_await _scheduler.sleep(kPollMs);
            if (!alive)
                co_return;
        }
        co_await _maybeFinalize(queue);
        // The last tramo's own release may have started the finish already,
        // and then _maybeFinalize returned at once: a drain ends with the
        // recording's finish answered (or failed), not while it is under way.
        while (queue->finalizing && _isOwn(*queue)) {
            co_await _scheduler.sleep(kPollMs);
            if (!alive)
                co_return;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    queue->draining = false;
    if (failure)
        std::rethrow_exception(failure);
}

core::Task<> TramoUploadQueueService::endInterruptedRecording(QString sesionId)
{
    const auto alive = _alive.guard();
    const Queue live = _queueOf(sesionId);
    if (!live || !live->live || live->finalized || !_store)
        co_return;
    // No longer the recording in progress: recovery may take it from here.
    live->live = false;
    const std::optional<SessionAudioManifest> manifest = co_await _store->readManifest(sesionId);
    if (!alive)
        co_return;
    if (!manifest || !_store->isPending(*manifest))
        co_return;
    co_await _hydrateFromManifest(*manifest);
    if (!alive)
        co_return;
    Queue queue = _queueOf(sesionId);
    if (!queue)
        co_return;
    _bump();
    core::spawn(_pump(queue), "TramoUploadQueueService._pump");
    core::spawn(_maybeFinalize(queue), "TramoUploadQueueService._maybeFinalize");
}

core::Task<> TramoUploadQueueService::markSessionFinalized(QString sesionId, int totalTramos, int duracionGrabadaSeg,
                                                           bool autoClosed, std::optional<QString> pacienteId,
                                                           std::optional<QString> pacienteNombre)
{
    const auto alive = _alive.guard();
    // 1-2. The queue now holds a finished recording.
    Queue queue = _takeQueue(sesionId, pacienteId, pacienteNombre, false);
    queue->live = false;
    queue->finalized = true;
    queue->totalTramos = totalTramos;
    queue->duracionGrabadaSeg = duracionGrabadaSeg;
    if (!queue->pacienteId)
        queue->pacienteId = pacienteId;
    if (!queue->pacienteNombre)
        queue->pacienteNombre = pacienteNombre;

    if (_store) {
        // 3. The manifest learns the totals; a failure here is not the
        // therapist's problem: the queue still holds them.
        try {
            co_await _store->markFinalized(sesionId, totalTramos, duracionGrabadaSeg, autoClosed);
        } catch (...) {
            qCDebug(lcUploadQueue) << "Finishing the manifest failed";
        }
        if (!alive)
            co_return;
        // 4. A tramo the manifest lists but the queue lost track of.
        const std::optional<SessionAudioManifest> manifest = co_await _store->readManifest(sesionId);
        if (!alive)
            co_return;
        if (manifest) {
            const bool lostTrack = std::any_of(manifest->chunks.begin(), manifest->chunks.end(),
                                               [&](const SessionAudioChunk &c) { return !queue->items.count(c.indice); });
            if (lostTrack) {
                co_await _hydrateFromManifest(*manifest);
                if (!alive)
                    co_return;
            }
        }
        // A minute whose file could not be written during the recording is
        // cut again from the raw recording before the session is finished
        // without it.
        co_await _backfillMissingFromPcm(queue);
        if (!alive)
            co_return;
    }
    // 5.
    _bump();
    core::spawn(_pump(queue), "TramoUploadQueueService._pump");
    core::spawn(_maybeFinalize(queue), "TramoUploadQueueService._maybeFinalize");
}

bool TramoUploadQueueService::_sessionDrained(const _SessionQueue &queue) const
{
    return std::all_of(queue.items.begin(), queue.items.end(), [](const auto &entry) { return entry.second->isSettled(); });
}

bool TramoUploadQueueService::_finishPossible(const _SessionQueue &queue) const
{
    if (!queue.finalized || queue.serverFinalized)
        return false;
    if (!_sessionDrained(queue) || !queue.totalTramos || !queue.duracionGrabadaSeg)
        return false;
    return std::none_of(queue.items.begin(), queue.items.end(), [](const auto &entry) {
        return entry.second->state == TramoQueueState::fallido && !entry.second->noAudio;
    });
}

core::Task<> TramoUploadQueueService::_maybeFinalize(Queue queue)
{
    const auto alive = _alive.guard();
    if (queue->finalizing || !_isOwn(*queue) || !_finishPossible(*queue))
        co_return;

    queue->finalizing = true;
    _finishRetries.erase(queue->sesionId);
    _bump();
    if (queue->recovered && !queue->serverAsked) {
        co_await _learnWhatServerHolds(queue);
        if (!alive)
            co_return;
    }
    bool failed = false;
    try {
        const models::TranscripcionDto finished =
            co_await _api.finalizar(queue->sesionId, *queue->totalTramos, *queue->duracionGrabadaSeg);
        Q_UNUSED(finished);
        if (!alive)
            co_return;
        queue->serverFinalized = true;
        queue->finishFailures = 0;
        // The server has the recording now. A disk that no longer takes
        // writes (full, read-only) cannot record that, nor delete the folder:
        // the note is watched all the same, and the queue stays in memory,
        // finished, so that nothing rebuilds the session from its stale
        // folder and sends it, or its finish, a second time.
        bool folderGone = !_store;
        if (_store) {
            try {
                co_await _store->markServerFinalized(queue->sesionId);
            } catch (...) {
                qCDebug(lcUploadQueue) << "Noting the finished session in its folder failed:"
                                       << core::errorText(std::current_exception());
            }
            if (!alive)
                co_return;
        }
        if (_watchNote)
            core::spawn(_watchNote(queue->sesionId, queue->pacienteNombre), "NotaGeneracionWatcherService.watch");
        if (_store) {
            try {
                co_await _store->deleteSession(queue->sesionId);
                folderGone = true;
            } catch (...) {
                qCDebug(lcUploadQueue) << "Deleting the finished session's folder failed:"
                                       << core::errorText(std::current_exception());
            }
            if (!alive)
                co_return;
        }
        if (folderGone && _queueOf(queue->sesionId) == queue)
            _removeQueue(queue->sesionId);
    } catch (...) {
        failed = !queue->serverFinalized;
        qCDebug(lcUploadQueue) << "Finishing the session on the server failed:"
                               << core::errorText(std::current_exception());
    }
    if (!alive)
        co_return;
    queue->finalizing = false;
    // The server did not take the finish: the audio is all there, so another
    // call is due shortly, and after the last one the session shows its error
    // instead of "Finalizando" for ever.
    if (failed) {
        ++queue->finishFailures;
        _scheduleFinishRetry(queue);
    }
    _syncWakelock();
    _bump();
}

void TramoUploadQueueService::_scheduleFinishRetry(const Queue &queue)
{
    if (queue->finishFailures >= kMaxFinishAttempts || _queueOf(queue->sesionId) != queue)
        return;
    const qint64 delay =
        std::min<qint64>(kBackoffBaseMs << std::clamp(queue->finishFailures, 0, 16), kBackoffCapMs);
    const std::weak_ptr<_SessionQueue> weak = queue;
    _finishRetries[queue->sesionId] = _scheduler.once(delay, [this, weak] {
        const Queue due = weak.lock();
        if (!due || _queueOf(due->sesionId) != due)
            return;
        _finishRetries.erase(due->sesionId);
        core::spawn(_maybeFinalize(due), "TramoUploadQueueService._maybeFinalize");
    });
}

void TramoUploadQueueService::_syncWakelock()
{
    bool busy = false;
    for (const Queue &queue : std::as_const(_queues)) {
        if (!_isOwn(*queue) && queue->inFlight == 0)
            continue;
        if (queue->inFlight > 0 || queue->finalizing)
            busy = true;
        for (const auto &[indice, tramo] : queue->items)
            if (tramo->state == TramoQueueState::pendiente || tramo->state == TramoQueueState::subiendo)
                busy = true;
        if (busy)
            break;
    }
    if (!_wakeLock)
        return;
    try {
        if (busy && !_wakeLockHeld) {
            _wakeLock->acquire();
            _wakeLockHeld = true;
        } else if (!busy && _wakeLockHeld) {
            _wakeLock->release();
            _wakeLockHeld = false;
        }
    } catch (...) {
        // Keeping the computer awake is a courtesy, never a reason to fail.
    }
}

QList<TramoUpload> TramoUploadQueueService::items() const
{
    QList<TramoUpload> copy;
    if (Queue queue = _activeQueue())
        for (const auto &[indice, tramo] : queue->items)
            copy.append(*tramo);
    return copy;
}

bool TramoUploadQueueService::isDrained() const
{
    Queue queue = _activeQueue();
    return !queue || _sessionDrained(*queue);
}

int TramoUploadQueueService::missingCount() const
{
    Queue queue = _activeQueue();
    if (!queue)
        return 0;
    return int(std::count_if(queue->items.begin(), queue->items.end(),
                             [](const auto &entry) { return entry.second->state != TramoQueueState::enviado; }));
}

bool TramoUploadQueueService::isUploading() const
{
    for (const Queue &queue : std::as_const(_queues)) {
        if (!_isOwn(*queue))
            continue;
        for (const auto &[indice, tramo] : queue->items)
            if (tramo->state == TramoQueueState::subiendo)
                return true;
    }
    return false;
}

// ---- Recovery -------------------------------------------------------------------------------

core::Task<> TramoUploadQueueService::recoverPendingSessions()
{
    const auto alive = _alive.guard();
    // 1-2.
    if (_recovering || !_store)
        co_return;
    _recovering = true;
    std::exception_ptr failure;
    try {
        // Folders the server already confirmed (the program stopped before
        // deleting them) hold audio nobody needs any more: delete them.
        // Every manifest is read once, for both.
        const QList<SessionAudioManifest> all = co_await _store->listSessions();
        if (!alive)
            co_return;
        co_await _deleteConfirmedFolders(all);
        if (!alive)
            co_return;
        // 3. The queues are rebuilt first, without sending: the sends start
        // afterwards, a few at a time across every session. Each folder on
        // its own: one whose audio cannot be opened is set apart for the
        // therapist, and any other failure waits until the rest are rebuilt.
        QList<models::UnreadableRecording> unreadable;
        QList<models::BlockedRecording> blocked;
        QList<models::RecordingAwaitingKey> awaitingKey;
        // Asked once for every folder: the keyring answers once a run.
        const SessionAudioKeyring::Standing standing = co_await _store->keyStanding();
        if (!alive)
            co_return;
        const bool noKeyring = standing == SessionAudioKeyring::Standing::noKeyring;
        for (const SessionAudioManifest &manifest : all) {
            if (!_store->isPending(manifest) || !_mayRecover(manifest))
                continue;
            Queue queue = _queueOf(manifest.sesionId);
            if (queue && ((queue->live && !queue->finalized) || queue->serverFinalized))
                continue;
            std::optional<models::UnreadableRecording> lost;
            bool diskRefused = false;
            try {
                // Sealed with the keyring's key, which this run could not
                // read: left whole for a start that can.
                const bool waits = co_await _store->waitsForStoredKey(manifest.sesionId);
                if (!alive)
                    co_return;
                if (waits) {
                    if (Queue partial = _queueOf(manifest.sesionId); partial && !partial->live && partial->inFlight == 0)
                        _removeQueue(manifest.sesionId);
                    awaitingKey.append(awaitingKeyFrom(manifest));
                    continue;
                }
                const bool opened = co_await _recoverOne(manifest);
                if (!alive)
                    co_return;
                if (!opened)
                    lost = unreadableFrom(manifest, true, noKeyring);
            } catch (const SealedAudioError &error) {
                lost = unreadableFrom(manifest, error.isOtherKey(), noKeyring);
            } catch (const DiskRefusedError &error) {
                // Listed with what to do; the next recovery tries again.
                qCWarning(lcUploadQueue).noquote()
                    << QStringLiteral("A stored session waits for room on the disk: ") + QString::fromUtf8(error.what());
                diskRefused = true;
            } catch (...) {
                qCWarning(lcUploadQueue).noquote()
                    << QStringLiteral("Recovering a stored session failed: ") +
                        core::errorText(std::current_exception());
                if (!failure)
                    failure = std::current_exception();
            }
            if (!alive)
                co_return;
            if (lost) {
                qCWarning(lcUploadQueue).noquote()
                    << (lost->otherKey ? QStringLiteral("A stored session was sealed with a key this computer no longer has")
                                       : QStringLiteral("A stored session's audio is damaged"));
                // A queue half rebuilt for it would send audio that cannot be read.
                if (Queue partial = _queueOf(manifest.sesionId); partial && !partial->live && partial->inFlight == 0)
                    _removeQueue(manifest.sesionId);
                unreadable.append(*lost);
            }
            if (diskRefused) {
                // Half rebuilt, it would be listed a second time and never finish.
                if (Queue partial = _queueOf(manifest.sesionId); partial && !partial->live && partial->inFlight == 0)
                    _removeQueue(manifest.sesionId);
                models::BlockedRecording waiting = blockedFrom(manifest);
                // The manifest may not have learnt how much audio reached the disk.
                try {
                    const qint64 bytes = co_await _store->recordingLength(manifest.sesionId);
                    if (bytes >= kPcmBytesPerSecond)
                        waiting.duracionGrabadaSeg = int(bytes / kPcmBytesPerSecond);
                } catch (...) {
                }
                if (!alive)
                    co_return;
                blocked.append(waiting);
            }
        }
        _unreadable = unreadable;
        _blocked = blocked;
        if (!awaitingKey.isEmpty())
            qCWarning(lcUploadQueue).noquote()
                << QStringLiteral("%1 stored session(s) wait for the keyring, which this run could not read")
                       .arg(awaitingKey.size());
        _awaitingKey = awaitingKey;
        // 4. A session whose audio is all on the server owes only its finish.
        const QStringList order = _order;
        for (const QString &sesionId : order) {
            Queue queue = _queueOf(sesionId);
            if (!queue || queue->serverFinalized || (queue->live && !queue->finalized))
                continue;
            if (_sessionDrained(*queue))
                core::spawn(_maybeFinalize(queue), "TramoUploadQueueService._maybeFinalize");
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    // 5. Whatever was rebuilt starts sending, even after a failure.
    _recovering = false;
    _bump();
    _fillSlots();
    if (failure)
        std::rethrow_exception(failure);
}

core::Task<bool> TramoUploadQueueService::_recoverOne(SessionAudioManifest manifest)
{
    const auto alive = _alive.guard();
    const bool opens = co_await _store->opensWithThisKey(manifest.sesionId);
    if (!alive || !opens)
        co_return false;
    co_await _hydrateFromManifest(manifest);
    if (!alive)
        co_return false;
    if (Queue queue = _queueOf(manifest.sesionId))
        queue->recovered = true;
    co_return true;
}

core::Task<> TramoUploadQueueService::discardUnreadable(QString sesionId)
{
    const auto alive = _alive.guard();
    const auto listed = std::find_if(_unreadable.begin(), _unreadable.end(),
                                     [&](const models::UnreadableRecording &r) { return r.sesionId == sesionId; });
    // Only audio that can never be opened again is deleted without the server.
    if (listed == _unreadable.end() || !_store || _queueOf(sesionId))
        co_return;
    co_await _store->deleteSession(sesionId);
    if (!alive)
        co_return;
    _unreadable.removeIf([&](const models::UnreadableRecording &r) { return r.sesionId == sesionId; });
    _bump();
}

core::Task<> TramoUploadQueueService::_deleteConfirmedFolders(QList<SessionAudioManifest> all)
{
    const auto alive = _alive.guard();
    for (const SessionAudioManifest &manifest : all) {
        Queue queue = _queueOf(manifest.sesionId);
        // Also a folder whose disk could not be told of the finish this run.
        const bool confirmedHere = queue && queue->serverFinalized;
        if (!manifest.serverFinalized && !confirmedHere)
            continue;
        if (queue && queue->finalizing)
            continue; // its own finish deletes it in a moment
        bool deleted = false;
        try {
            co_await _store->deleteSession(manifest.sesionId);
            deleted = true;
        } catch (...) {
            qCDebug(lcUploadQueue) << "Deleting a confirmed session folder failed";
        }
        if (!alive)
            co_return;
        if (deleted && confirmedHere && _queueOf(manifest.sesionId) == queue)
            _removeQueue(manifest.sesionId);
    }
}

core::Task<> TramoUploadQueueService::_learnWhatServerHolds(Queue queue)
{
    const auto alive = _alive.guard();
    const QString sesionId = queue->sesionId;
    std::optional<models::TranscripcionDto> held;
    try {
        const models::TranscripcionDto answer = co_await _api.transcripcion(sesionId);
        held = answer;
    } catch (...) {
        // Asked again before the next finish; this one goes with the disk's totals.
        qCDebug(lcUploadQueue) << "Asking the server for a recovered session's tramos failed:"
                               << core::errorText(std::current_exception());
    }
    if (!alive || !held)
        co_return;
    queue->serverAsked = true;
    int serverTramos = 0;
    int serverEndSeg = 0;
    for (const models::TramoDto &tramo : held->tramos()) {
        serverTramos = std::max(serverTramos, tramo.indice() + 1);
        serverEndSeg = std::max(serverEndSeg, tramo.finSeg());
    }
    // Minutes kept in memory while the disk took nothing reached the server
    // all the same: the session is as long as what the server holds.
    if (serverTramos > queue->totalTramos.value_or(0))
        queue->totalTramos = serverTramos;
    const int keptSeg = std::max(queue->duracionGrabadaSeg.value_or(0), serverEndSeg);
    queue->duracionGrabadaSeg = keptSeg;
    // What was recorded after that lived in memory only and went with it.
    const std::optional<qint64> heardMs = _store ? _store->heardUntil(sesionId) : std::nullopt;
    const int lostSeg = heardMs ? int(*heardMs / 1000) - keptSeg : 0;
    if (lostSeg < 1)
        co_return;
    _lostAudio.removeIf([&](const models::LostAudioNotice &n) { return n.sesionId == sesionId; });
    models::LostAudioNotice notice;
    notice.sesionId = sesionId;
    notice.pacienteNombre = queue->pacienteNombre && !queue->pacienteNombre->trimmed().isEmpty()
        ? *queue->pacienteNombre
        : QStringLiteral("Sesión");
    notice.startedAt = queue->startedAt;
    notice.keptSeg = keptSeg;
    notice.lostSeg = lostSeg;
    _lostAudio.append(notice);
    qCWarning(lcUploadQueue).noquote()
        << QStringLiteral("A recovered session lost %1 s of audio kept in memory only").arg(lostSeg);
}

void TramoUploadQueueService::dismissLostAudio(const QString &sesionId)
{
    if (_lostAudio.removeIf([&](const models::LostAudioNotice &n) { return n.sesionId == sesionId; }) > 0)
        _bump();
}

core::Task<> TramoUploadQueueService::onAppResumed()
{
    wakeUploads();
    co_await recoverPendingSessions();
}

core::Task<> TramoUploadQueueService::_hydrateFromManifest(SessionAudioManifest manifest)
{
    const auto alive = _alive.guard();
    // 1. The recording in progress keeps its own queue, and so does a queue
    // whose finish call is running or was answered (its folder could not be
    // told): rebuilding it would finish it twice.
    if (Queue current = _queueOf(manifest.sesionId);
        current && ((current->live && !current->finalized) || current->finalizing || current->serverFinalized))
        co_return;
    // 2.
    Queue queue = _takeQueue(manifest.sesionId, manifest.pacienteId, manifest.pacienteNombre, false);
    co_await _adoptOwner(queue, manifest.ownerUserId);
    if (!alive)
        co_return;
    if (!queue->pacienteId)
        queue->pacienteId = manifest.pacienteId;
    if (!queue->pacienteNombre)
        queue->pacienteNombre = manifest.pacienteNombre;
    // 3.
    queue->finalized = manifest.finalized;
    queue->serverFinalized = manifest.serverFinalized;
    queue->totalTramos = manifest.totalTramos;
    queue->duracionGrabadaSeg = manifest.duracionGrabadaSeg;
    if (manifest.startedAtMs)
        queue->startedAt = core::Instant::fromMillis(*manifest.startedAtMs);
    // 4. Sends of this process still running keep their slots and tramos:
    // resetting them would send the same audio twice at once.
    const bool sending = queue->inFlight > 0;
    if (!sending)
        queue->inFlight = 0;
    queue->finalizing = false;
    // 5. The folder's tramo files, listed once ("tramo-<indice>.wav").
    QString folder;
    QSet<QString> tramoFiles;
    if (_store) {
        folder = co_await _store->sessionDir(manifest.sesionId);
        if (!alive)
            co_return;
        // Walked unsorted and matched by hand: a recovery lists every stored
        // folder, and sorting and wildcard-matching each folder's ninety
        // names cost more than reading their manifests.
        QDirIterator entries(folder, QDir::Files);
        while (entries.hasNext()) {
            const QString name = entries.nextFileInfo().fileName();
            if (name.startsWith(QLatin1String("tramo-")) && name.endsWith(QLatin1String(".wav")))
                tramoFiles.insert(name);
        }
    }
    for (const SessionAudioChunk &chunk : manifest.chunks) {
        auto held = queue->items.find(chunk.indice);
        if (chunk.state == TramoQueueState::enviado) {
            auto delivered = std::make_shared<TramoUpload>();
            delivered->indice = chunk.indice;
            delivered->audioInicioMs = chunk.audioInicioMs;
            delivered->audioFinMs = chunk.audioFinMs;
            delivered->tieneVoz = chunk.tieneVoz;
            delivered->tramoSegundos = chunk.tramoSegundos;
            delivered->state = TramoQueueState::enviado;
            delivered->attempts = chunk.attempts;
            delivered->enqueuedAtMs = _nowMs();
            queue->items[chunk.indice] = delivered;
            continue;
        }
        if (!_store)
            continue;
        const QString name = QStringLiteral("tramo-") + QString::number(chunk.indice) + QStringLiteral(".wav");
        const QString path = folder + QLatin1Char('/') + name;
        if (tramoFiles.contains(name)) {
            if (held == queue->items.end()) {
                auto pending = std::make_shared<TramoUpload>();
                pending->indice = chunk.indice;
                pending->path = path;
                pending->audioInicioMs = chunk.audioInicioMs;
                pending->audioFinMs = chunk.audioFinMs;
                pending->tieneVoz = chunk.tieneVoz;
                pending->tramoSegundos = chunk.tramoSegundos;
                pending->attempts = chunk.attempts;
                pending->enqueuedAtMs = _nowMs();
                queue->items.emplace(chunk.indice, pending);
            } else if (held->second->state != TramoQueueState::enviado &&
                       !(sending && held->second->state == TramoQueueState::subiendo)) {
                held->second->state = TramoQueueState::pendiente;
                held->second->path = path;
                held->second->attempts = chunk.attempts;
            }
        } else if (held != queue->items.end() && !(sending && held->second->state == TramoQueueState::subiendo)) {
            queue->items.erase(held);
        }
    }
    // 6. The process that was uploading these is gone.
    if (!sending) {
        for (const auto &[indice, tramo] : queue->items)
            if (tramo->state == TramoQueueState::subiendo)
                tramo->state = TramoQueueState::pendiente;
    }
    // 7.
    co_await _backfillMissingFromPcm(queue);
}

core::Task<> TramoUploadQueueService::_backfillMissingFromPcm(Queue queue)
{
    const auto alive = _alive.guard();
    // 1.
    if ((queue->live && !queue->finalized) || !_store)
        co_return;
    const QString sesionId = queue->sesionId;
    const qint64 bytes = co_await _store->recordingLength(sesionId);
    if (!alive)
        co_return;
    if (bytes <= 0)
        co_return;
    // 2.
    const qint64 lengthMs = bytes * 1000 / kPcmBytesPerSecond;
    // 3.
    const int known = queue->totalTramos ? *queue->totalTramos : _highestIndexPlusOne(*queue);
    // 4.
    std::vector<int> wanted;
    for (int i = 0; i < known; ++i)
        wanted.push_back(i);
    if ((!queue->finalized || !queue->totalTramos) && bytes >= SessionAudioStore::kRecoverableRecordingBytes) {
        for (int i : TramoPlan::remainingIndices(known, lengthMs))
            wanted.push_back(i);
    }
    // 5. One window in memory at a time.
    bool cut = false;
    for (int indice : wanted) {
        if (queue->items.count(indice))
            continue;
        const TramoWindow window = TramoPlan::window(indice, TramoPlan::kNominalMs, lengthMs);
        const qint64 from = std::clamp<qint64>(window.audioInicioMs * kPcmBytesPerMs, 0, bytes);
        const qint64 to = std::clamp<qint64>(window.audioFinMs * kPcmBytesPerMs, 0, bytes);
        if (to <= from)
            continue;
        const QByteArray pcm = co_await _store->readRecording(sesionId, from, to);
        if (!alive)
            co_return;
        const std::span<const std::uint8_t> samples(reinterpret_cast<const std::uint8_t *>(pcm.constData()),
                                                    std::size_t(pcm.size()));
        const std::vector<std::uint8_t> wav = WavAudio::wrapPcm16(samples);
        const bool tieneVoz = WavAudio::rms(samples) >= WavAudio::kVoiceThreshold;
        const QByteArray wavBytes(reinterpret_cast<const char *>(wav.data()), qsizetype(wav.size()));
        bool written = false;
        std::optional<FileError> refused;
        try {
            co_await _store->writeChunk(sesionId, indice, window.audioInicioMs, window.audioFinMs, tieneVoz, wavBytes,
                                        60);
            written = true;
        } catch (const FileError &error) {
            if (error.isPathNotFound())
                throw;
            refused = error;
        }
        if (!alive)
            co_return;
        if (!written)
            throw DiskRefusedError(*refused);
        const QString path = co_await _store->chunkFile(sesionId, indice);
        if (!alive)
            co_return;
        if (queue->items.count(indice))
            continue;
        auto tramo = std::make_shared<TramoUpload>();
        tramo->indice = indice;
        tramo->path = path;
        tramo->audioInicioMs = window.audioInicioMs;
        tramo->audioFinMs = window.audioFinMs;
        tramo->tieneVoz = tieneVoz;
        tramo->tramoSegundos = 60;
        tramo->enqueuedAtMs = _nowMs();
        queue->items.emplace(indice, tramo);
        cut = true;
    }
    // 6. An interrupted recording ends where its raw audio ends.
    if (!queue->finalized) {
        if (!cut && queue->items.empty())
            co_return;
        if (bytes >= SessionAudioStore::kRecoverableRecordingBytes) {
            queue->totalTramos = _highestIndexPlusOne(*queue);
            queue->duracionGrabadaSeg = int(lengthMs / 1000);
            queue->finalized = true;
            // The queue holds the totals; a disk that cannot note them keeps
            // nothing from being sent and finished.
            try {
                co_await _store->markFinalized(sesionId, *queue->totalTramos, *queue->duracionGrabadaSeg, false);
            } catch (const FileError &error) {
                qCDebug(lcUploadQueue) << "Noting the end of a recovered recording failed:" << error.what();
            }
        }
    }
}

void TramoUploadQueueService::_resetSessionUploadState(_SessionQueue &queue)
{
    ++queue.generation;
    queue.inFlight = 0;
    queue.finalizing = false;
    queue.finishFailures = 0;
    _finishRetries.erase(queue.sesionId);
    for (const auto &[indice, tramo] : queue.items) {
        if (tramo->state != TramoQueueState::enviado) {
            tramo->state = TramoQueueState::pendiente;
            tramo->attempts = 0;
        }
    }
}

core::Task<> TramoUploadQueueService::retrySession(QString sesionId)
{
    const auto alive = _alive.guard();
    // 1.
    Queue queue = _queueOf(sesionId);
    if (queue && !_isOwn(*queue))
        co_return;
    if (!queue) {
        // A recording set apart for want of room on the disk is rebuilt anew.
        const bool blocked = std::any_of(_blocked.begin(), _blocked.end(),
                                         [&](const models::BlockedRecording &b) { return b.sesionId == sesionId; });
        if (blocked)
            co_await recoverPendingSessions();
        co_return;
    }
    // 2.
    _resetSessionUploadState(*queue);
    // 3.
    co_await _backfillMissingFromPcm(queue);
    if (!alive)
        co_return;
    // 4.
    _isOffline = false;
    _isRefused = false;
    _bump();
    wakeUploads();
    // 5.
    const std::optional<QString> target = sesionId;
    co_await drainUntilSuccess(target);
}

// ---- Summaries ------------------------------------------------------------------------------

models::PendingUploadStatus TramoUploadQueueService::_statusFor(const _SessionQueue &queue, int *delivered) const
{
    using models::PendingUploadStatus;
    // One walk over the tramos: the summaries of every stored session are
    // made on each change of any queue.
    int sent = 0;
    bool failed = false;
    bool sending = false;
    bool settled = true;
    bool unsent = false;
    for (const auto &[indice, tramo] : queue.items) {
        sent += tramo->state == TramoQueueState::enviado;
        unsent = unsent || (tramo->state != TramoQueueState::enviado && !tramo->noAudio);
        failed = failed || tramo->state == TramoQueueState::fallido;
        sending = sending || tramo->state == TramoQueueState::subiendo;
        settled = settled && tramo->isSettled();
    }
    if (delivered)
        *delivered = sent;
    if (queue.finalizing)
        return PendingUploadStatus::finalizando;
    if (_isOffline)
        return PendingUploadStatus::sinConexion;
    // A server that refuses the audio is no progress, however often a drain
    // sends the same minutes again: the card asks for a retry.
    if (failed || (_isRefused && unsent))
        return PendingUploadStatus::error;
    if (sending || queue.inFlight > 0)
        return PendingUploadStatus::subiendo;
    if (!queue.finalized)
        return PendingUploadStatus::enCola;
    // "Finalizando" only while the finish call runs or another one is due;
    // once they have all failed, the therapist is asked to retry.
    if (settled && _finishPossible(queue))
        return queue.finishFailures >= kMaxFinishAttempts ? PendingUploadStatus::error
                                                          : PendingUploadStatus::finalizando;
    return PendingUploadStatus::enCola;
}

QList<models::PendingSessionUpload> TramoUploadQueueService::pendingSessions() const
{
    QList<models::PendingSessionUpload> summaries;
    summaries.reserve(_order.size());
    for (const QString &sesionId : _order) {
        const Queue queue = _queueOf(sesionId);
        // 1. Another account's recordings are not even counted.
        if (!queue || queue->serverFinalized || !_isOwn(*queue))
            continue;
        // 2.
        const int total = queue->totalTramos ? *queue->totalTramos : _highestIndexPlusOne(*queue);
        if (total <= 0 && !queue->finalized)
            continue;
        // 3.
        models::PendingSessionUpload summary;
        summary.sesionId = queue->sesionId;
        summary.pacienteId = queue->pacienteId;
        summary.pacienteNombre = queue->pacienteNombre && !queue->pacienteNombre->trimmed().isEmpty()
            ? *queue->pacienteNombre
            : QStringLiteral("Sesión");
        if (queue->totalTramos)
            summary.totalTramos = *queue->totalTramos;
        else if (const int highest = _highestIndexPlusOne(*queue); highest >= 1)
            summary.totalTramos = highest;
        else
            summary.totalTramos = int(queue->items.size());
        summary.status = _statusFor(*queue, &summary.tramosEnviados);
        summary.startedAt = queue->startedAt;
        summary.duracionGrabadaSeg = queue->duracionGrabadaSeg;
        summaries.append(summary);
    }
    return summaries;
}

int TramoUploadQueueService::pendingUploadsCount() const
{
    return int(pendingSessions().size());
}

std::optional<models::PendingSessionUpload> TramoUploadQueueService::pendingForPaciente(const QString &pacienteId) const
{
    for (const models::PendingSessionUpload &summary : pendingSessions())
        if (summary.pacienteId == pacienteId)
            return summary;
    return std::nullopt;
}

std::optional<models::PendingSessionUpload> TramoUploadQueueService::pendingForSesion(const QString &sesionId) const
{
    for (const models::PendingSessionUpload &summary : pendingSessions())
        if (summary.sesionId == sesionId)
            return summary;
    return std::nullopt;
}

bool TramoUploadQueueService::isUploadLagging() const
{
    Queue queue = _activeQueue();
    if (!queue)
        return false;
    const qint64 now = _nowMs();
    return std::any_of(queue->items.begin(), queue->items.end(), [now](const auto &entry) {
        const TramoUpload &tramo = *entry.second;
        return (tramo.state == TramoQueueState::pendiente || tramo.state == TramoQueueState::subiendo) &&
               tramo.enqueuedAtMs && now - *tramo.enqueuedAtMs >= kLagMs;
    });
}

UploadTrouble TramoUploadQueueService::uploadTrouble(const std::optional<QString> &sesionId) const
{
    bool unsent = false;
    bool givenUp = false;
    for (const QString &id : _order) {
        if (sesionId && id != *sesionId)
            continue;
        const Queue queue = _queueOf(id);
        if (!queue || queue->serverFinalized || !_isOwn(*queue))
            continue;
        for (const auto &[indice, tramo] : queue->items) {
            // A tramo whose audio is gone can never be sent: nothing to wait for.
            if (tramo->state == TramoQueueState::enviado || tramo->noAudio)
                continue;
            unsent = true;
            givenUp = givenUp || tramo->state == TramoQueueState::fallido;
        }
    }
    if (unsent && _isOffline)
        return UploadTrouble::offline;
    if (unsent && _isRefused)
        return UploadTrouble::refused;
    if (unsent && givenUp)
        return UploadTrouble::failed;
    // Stored recordings that wait for the therapist rather than the server.
    const auto concerns = [&sesionId](const auto &recording) { return !sesionId || recording.sesionId == *sesionId; };
    if (std::any_of(_blocked.begin(), _blocked.end(), concerns))
        return UploadTrouble::diskRefused;
    if (std::any_of(_lostAudio.begin(), _lostAudio.end(), concerns))
        return UploadTrouble::audioLost;
    if (std::any_of(_unreadable.begin(), _unreadable.end(), concerns))
        return UploadTrouble::unreadable;
    if (std::any_of(_awaitingKey.begin(), _awaitingKey.end(), concerns))
        return UploadTrouble::keyOutOfReach;
    return UploadTrouble::none;
}

// ---- Accounts -------------------------------------------------------------------------------

void TramoUploadQueueService::followSessionsOf(AuthService &auth)
{
    AuthService *session = &auth;
    _account = [session] { return session->activeAccount(); };
    const QPointer<TramoUploadQueueService> queue(this);
    auth.addSessionEndingListener([queue](AuthService::SessionEnd, const QString &userId) {
        if (queue)
            queue->setAsideWorkOf(userId);
    });
    auth.addSessionStartedListener([queue](const QString &userId) {
        if (queue)
            queue->resumeWorkOf(userId);
    });
}

std::optional<QString> TramoUploadQueueService::_currentAccount() const
{
    return _account ? _account() : std::nullopt;
}

bool TramoUploadQueueService::_isOwn(const _SessionQueue &queue) const
{
    if (!_account)
        return true;
    const std::optional<QString> account = _account();
    return account && queue.owner == account;
}

bool TramoUploadQueueService::_mayRecover(const SessionAudioManifest &manifest) const
{
    if (!_account)
        return true;
    const std::optional<QString> account = _account();
    return account && (!manifest.ownerUserId || manifest.ownerUserId == account);
}

core::Task<> TramoUploadQueueService::_adoptOwner(Queue queue, std::optional<QString> manifestOwner)
{
    if (manifestOwner) {
        queue->owner = manifestOwner;
        co_return;
    }
    if (!queue->owner)
        queue->owner = _currentAccount();
    if (!queue->owner || !_store)
        co_return;
    // Written down so that the recording stays with this account on later
    // starts; a disk that takes no writes leaves it so for this run only.
    const auto alive = _alive.guard();
    try {
        const std::optional<QString> owner = co_await _store->claimOwner(queue->sesionId, *queue->owner);
        if (!alive)
            co_return;
        if (owner)
            queue->owner = owner;
    } catch (...) {
        qCDebug(lcUploadQueue) << "Writing the owner of a stored session failed:"
                               << core::errorText(std::current_exception());
    }
}

void TramoUploadQueueService::setAsideWorkOf(const QString &userId)
{
    Q_UNUSED(userId);
    // Waits for the network end now; the sends they hold find no account
    // and leave their tramos waiting.
    if (_wakeSignal && !_wakeSignal->isSettled())
        _wakeSignal->resolve();
    _finishRetries.clear();
    _activeSesionId.reset();
    // What the stored recordings of this account wait for is its own to see.
    _unreadable.clear();
    _blocked.clear();
    _awaitingKey.clear();
    _lostAudio.clear();
    _isOffline = false;
    _isRefused = false;
    _syncWakelock();
    _bump();
}

void TramoUploadQueueService::resumeWorkOf(const QString &userId)
{
    Q_UNUSED(userId);
    _isOffline = false;
    _isRefused = false;
    _bump();
    wakeUploads();
    core::spawn(recoverPendingSessions(), "TramoUploadQueueService.recoverPendingSessions");
}

int TramoUploadQueueService::keptCountFor(const QString &userId) const
{
    int kept = 0;
    for (const QString &sesionId : _order) {
        const Queue queue = _queueOf(sesionId);
        if (queue && queue->owner == userId && !queue->serverFinalized && (queue->live || !queue->items.empty()))
            ++kept;
    }
    return kept;
}
