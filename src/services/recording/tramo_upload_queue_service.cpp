/*
 * Keeps the table of upload queues, one per session, and decides which signed-in account each
 * queue answers to. `_queues` finds a queue by session id while `_order` keeps the order of
 * creation, so both change together in `_takeQueue` and `_removeQueue`. `enqueueFor` puts a tramo
 * into its queue and starts `_pump`, which does the sending. Once `followSessionsOf` has set
 * `_account`, ownership checks read the account afresh on every call, and sign-outs and sign-ins
 * arrive through `setAsideWorkOf` and `resumeWorkOf`. Visible changes end in `_bump`.
 */
#include "services/recording/tramo_upload_queue_service.h"

#include "config/app_settings.h"
#include "core/service_locator.h"
#include "platform/wake_lock.h"
#include "services/notes/nota_generacion_watcher_service.h"
#include "services/notes/sesiones_api_service.h"
#include "services/recording/session_audio_store.h"
#include "services/recording/tramo_upload_queue_log.h"
#include "services/session/auth_service.h"
#include "services/shell/connectivity_service.h"

#include <QUrl>

#include <algorithm>

Q_LOGGING_CATEGORY(lcUploadQueue, "halvora.audio.uploads")

// The queue's making, its table of sessions and the accounts they belong to.
// Sending, finishing, recovery and summaries each have a file of their own.

namespace {

// The address is taken by value so that it lives in the coroutine frame until the probe ends. The
// scheduler is only pointed to and must outlive it.
core::Task<bool> probeApiServer(QUrl address, core::Scheduler *scheduler)
{
    co_return co_await probeInternet(address, *scheduler);
}

// Looks the watcher up when a note is handed over, not when the queue is built.
core::Task<> watchWithWatcher(QString sesionId, std::optional<QString> pacienteNombre, std::optional<QString> owner)
{
    co_await core::locator().get<NotaGeneracionWatcherService>().watch(sesionId, pacienteNombre, owner);
}

} // namespace

// `api`, `scheduler` and `clock` are dereferenced here, so they must not be null, and they must
// outlive the queue. The store and the wake lock stay pointers because either may be absent.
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
    // The connectivity service only decides whether there is a probe. The API address is read once
    // and copied into the lambda, so a later change of the setting does not reach this queue.
    if (locator.isRegistered<ConnectivityService>()) {
        const QUrl apiBase(AppSettings::current().apiBaseUrl);
        core::Scheduler *scheduler = c.scheduler;
        c.probe = [apiBase, scheduler] { return probeApiServer(apiBase, scheduler); };
    }
    if (locator.isRegistered<NotaGeneracionWatcherService>())
        c.watchNote = &watchWithWatcher;
    auto *service = new TramoUploadQueueService(std::move(c));
    // Without an auth service `_account` stays empty and every recording counts as the user's own.
    if (locator.isRegistered<AuthService>())
        service->followSessionsOf(locator.get<AuthService>());
    return service;
}

TramoUploadQueueService::~TramoUploadQueueService()
{
    // Comes first so that coroutines still suspended find their guard false when they resume and
    // leave the members alone.
    _alive.kill();
    if (_wakeLockHeld && _wakeLock)
        _wakeLock->release();
}

// ---- Queues ---------------------------------------------------------------------------------

TramoUploadQueueService::Queue TramoUploadQueueService::_queueOf(const QString &sesionId) const
{
    // An unknown id gives a null queue and adds no entry to the table.
    return _queues.value(sesionId);
}

TramoUploadQueueService::Queue TramoUploadQueueService::_activeQueue() const
{
    Queue queue = _activeSesionId ? _queueOf(*_activeSesionId) : Queue();
    // The bound session is hidden as well when it belongs to another account, so callers must
    // expect null.
    return queue && _isOwn(*queue) ? queue : Queue();
}

TramoUploadQueueService::Queue TramoUploadQueueService::_takeQueue(const QString &sesionId,
                                                                   const std::optional<QString> &pacienteId,
                                                                   const std::optional<QString> &pacienteNombre,
                                                                   bool parallel)
{
    // An existing queue is returned as it is: its owner, patient and `parallel` flag are not
    // replaced by the arguments.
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

// Coroutines such as `_pump` hold the queue by shared pointer, so one removed here lives on until
// they let go of it.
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
    // Raised before the signal, so a slot that reads the counter sees the new value.
    ++_changeCounter;
    emit changed();
}

qint64 TramoUploadQueueService::_steadyMs() const
{
    return _clock.monotonicMs();
}

int TramoUploadQueueService::_highestIndexPlusOne(const _SessionQueue &queue)
{
    // The map is sorted by index, so its last key is the highest. Indices 0, 1 and 4 give 5, not
    // the count of 3, and an empty queue gives 0.
    return queue.items.empty() ? 0 : queue.items.rbegin()->first + 1;
}

// ---- Accounts -------------------------------------------------------------------------------

void TramoUploadQueueService::followSessionsOf(AuthService &auth)
{
    AuthService *session = &auth;
    _account = [session] { return session->activeAccount(); };
    // The listeners stay with `auth`, which outlives this queue. The QPointer turns null once the
    // queue is destroyed, and a late call then does nothing.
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
    // Testing `account` first matters: with nobody signed in, a queue without an owner would
    // otherwise compare equal, empty to empty.
    return account && queue.owner == account;
}

bool TramoUploadQueueService::_mayRecover(const SessionAudioManifest &manifest) const
{
    if (!_account)
        return true;
    const std::optional<QString> account = _account();
    // Looser than `_isOwn`: a manifest without an owner is open to whichever account is signed in,
    // but to nobody while signed out.
    return account && (!manifest.ownerUserId || manifest.ownerUserId == account);
}

core::Task<> TramoUploadQueueService::_adoptOwner(Queue queue, std::optional<QString> manifestOwner)
{
    // An owner named on disk wins over the one `_takeQueue` set from the current account, and
    // needs no writing.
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
        // The service may have been destroyed during the write.
        if (!alive)
            co_return;
        // The store's answer has the last word, even where it differs from the account that was
        // offered.
        if (owner)
            queue->owner = owner;
    } catch (...) {
        qCDebug(lcUploadQueue) << "Writing the owner of a stored session failed:"
                               << core::errorText(std::current_exception());
    }
}

void TramoUploadQueueService::enqueueFor(const QString &sesionId, TramoUpload tramo)
{
    const Queue queue = _queueOf(sesionId);
    // The first tramo with an index stays; a second one with the same index is dropped without a
    // signal.
    if (!queue || queue->items.count(tramo.indice))
        return;
    // A time already set is kept, so the wait is measured from the first enqueue.
    if (!tramo.enqueuedAtMs)
        tramo.enqueuedAtMs = _steadyMs();
    queue->items.emplace(tramo.indice, std::make_shared<TramoUpload>(std::move(tramo)));
    // A minute given up earlier goes out again with the next one, before it.
    _repend(*queue);
    _bump();
    core::spawn(_pump(queue), "TramoUploadQueueService._pump");
}

namespace {
// A tramo the disk would not take and the server has not received yet.
bool onlyInMemory(const std::pair<const int, std::shared_ptr<TramoUpload>> &entry)
{
    return !entry.second->path && entry.second->state != TramoQueueState::enviado;
}
} // namespace

int TramoUploadQueueService::heldOnlyInMemory(const QString &sesionId) const
{
    const Queue queue = _queueOf(sesionId);
    if (!queue)
        return 0;
    return int(std::count_if(queue->items.begin(), queue->items.end(), onlyInMemory));
}

// Queues and their tramos stay in the tables, where `_isOwn` hides them from other accounts and
// `keptCountFor` can still count them.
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
    _forgetRefusals();
    _syncWakelock();
    _bump();
}

// The account is not taken from `userId` but read through `_account`. Queues still in memory are
// woken first, then recovery looks for stored sessions.
void TramoUploadQueueService::resumeWorkOf(const QString &userId)
{
    Q_UNUSED(userId);
    _isOffline = false;
    _forgetRefusals();
    _bump();
    wakeUploads();
    core::spawn(recoverPendingSessions(), "TramoUploadQueueService.recoverPendingSessions");
}

int TramoUploadQueueService::pendingHeldInMemoryCount() const
{
    int held = 0;
    // Adds one per recording, not per tramo: recordings holding 3, 0 and 1 such tramos give 2.
    for (const models::PendingSessionUpload &pending : pendingSessions())
        held += heldOnlyInMemory(pending.sesionId) > 0;
    return held;
}

int TramoUploadQueueService::keptInMemoryCountFor(const QString &userId) const
{
    int held = 0;
    for (const QString &sesionId : _order) {
        const Queue queue = _queueOf(sesionId);
        // Compares with the given user instead of calling `_isOwn`, so the count also works once
        // that account has signed out. A queue without an owner matches no user.
        if (!queue || queue->owner != userId || queue->serverFinalized)
            continue;
        held += std::any_of(queue->items.begin(), queue->items.end(), onlyInMemory);
    }
    return held;
}

int TramoUploadQueueService::keptCountFor(const QString &userId) const
{
    int kept = 0;
    for (const QString &sesionId : _order) {
        const Queue queue = _queueOf(sesionId);
        // `live` lets a recording count while it has no tramos yet. One whose tramos are all sent
        // still counts until `serverFinalized` is set.
        if (queue && queue->owner == userId && !queue->serverFinalized && (queue->live || !queue->items.empty()))
            ++kept;
    }
    return kept;
}
