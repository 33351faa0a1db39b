/*
 * Turns the state of the upload queue into the labels, bar values and single answer of the upload
 * dialog. Progress is not stored: the getters work it out from the queue as it stands, and
 * notifyListeners() tells whoever shows it to ask again. start() ties the queue's changed signal
 * to _onQueue(), which closes with true when nothing is left to wait for, while
 * continueInBackground() closes with false. Beside that, a repeated probe of the connection feeds
 * sinConexion() and wakes the queue when the internet comes back. dispose() ends both the
 * listening and the probing.
 */
#include "ui/views/recording/uploading_chunks/uploading_chunks_dialog_model.h"

#include "core/service_locator.h"
#include "services/recording/tramo_minutes.h"
#include "services/recording/tramo_upload_queue_service.h"
#include "services/shell/connectivity_service.h"

#include <algorithm>

namespace {
// Null when no connectivity service is registered; refreshConnectivity() then returns before
// probing, and only the queue can report being offline.
ConnectivityService *locatorConnectivity()
{
    auto &locator = core::locator();
    return locator.isRegistered<ConnectivityService>() ? &locator.get<ConnectivityService>() : nullptr;
}
} // namespace

UploadingChunksDialogModel::UploadingChunksDialogModel(int total, core::DialogCompleter completer, QObject *parent)
    : UploadingChunksDialogModel(total, std::move(completer), core::locator().get<TramoUploadQueueService>(),
                                 locatorConnectivity(), core::locator().get<core::Scheduler>(), parent)
{
}

// The queue and the scheduler are kept by reference, so both must outlive the model.
UploadingChunksDialogModel::UploadingChunksDialogModel(int total, core::DialogCompleter completer,
                                                       TramoUploadQueueService &queue,
                                                       ConnectivityService *connectivity, core::Scheduler &scheduler,
                                                       QObject *parent)
    : core::BaseViewModel(parent),
      _total(total),
      _completer(std::move(completer)),
      _queue(queue),
      _connectivity(connectivity),
      _scheduler(scheduler)
{
}

UploadingChunksDialogModel::~UploadingChunksDialogModel()
{
    // The flag keeps a model that was already disposed of from running the teardown twice.
    if (!_disposed)
        dispose();
}

int UploadingChunksDialogModel::uploaded() const
{
    // The queue may miss more tramos than the dialog was opened with, so the difference is
    // clamped: 5 in total with 2 missing gives 3, with 7 missing gives 0 and not -2. The inner max
    // keeps the upper bound from falling below the lower one, which std::clamp does not allow.
    return std::clamp(_total - _queue.missingCount(), 0, std::max(_total, 0));
}

bool UploadingChunksDialogModel::sinConexion() const
{
    // The probe's verdict counts only while nothing has gone up; from the first uploaded tramo on,
    // the queue's own flag decides alone.
    return _queue.isOffline() || (_probeOffline && uploaded() == 0);
}

std::optional<double> UploadingChunksDialogModel::progress() const
{
    // With no tramos the work counts as done, which also keeps the division below away from zero.
    if (_total < 1)
        return 1.0;
    if (sinConexion())
        return std::nullopt;
    if (_queue.isUploading())
        return double(uploaded()) / double(_total);
    return std::nullopt;
}

std::optional<double> UploadingChunksDialogModel::barValue() const
{
    // Offline the bar stands still at the share already sent, where progress() would give none: 5
    // in total with 2 missing shows 0.6.
    if (sinConexion())
        return _total == 0 ? 1.0 : double(uploaded()) / double(_total);
    return progress();
}

QString UploadingChunksDialogModel::progressLabel() const
{
    return QString::number(uploaded()) + QStringLiteral(" de ") + QString::number(_total);
}

int UploadingChunksDialogModel::sentMinutes() const
{
    int minutes = 0;
    for (const TramoUpload &item : _queue.items())
        if (item.state == TramoQueueState::enviado)
            minutes += tramo_minutes::of(item.indice, item.audioFinMs, item.tramoSegundos);
    return minutes;
}

// The same sum as sentMinutes() without the filter on state, so both halves of the label are
// counted alike.
int UploadingChunksDialogModel::sessionMinutes() const
{
    int minutes = 0;
    for (const TramoUpload &item : _queue.items())
        minutes += tramo_minutes::of(item.indice, item.audioFinMs, item.tramoSegundos);
    return minutes;
}

QString UploadingChunksDialogModel::minutesLabel() const
{
    // Without the recording's tramos at hand, a tramo counts as a minute.
    const int total = sessionMinutes();
    if (total < 1)
        return progressLabel();
    return QString::number(sentMinutes()) + QStringLiteral(" de ") + QString::number(total);
}

std::optional<double> UploadingChunksDialogModel::minutesBarValue() const
{
    // Moving (none) or still as the tramos say; the share shown is of minutes.
    if (!barValue())
        return std::nullopt;
    // With items adding up to 12 minutes, 9 of them sent, the bar stands at 0.75. A sum of 0 falls
    // back to the share of tramos instead of dividing by it.
    const int total = sessionMinutes();
    if (total < 1)
        return barValue();
    return double(sentMinutes()) / double(total);
}

AudioPlace UploadingChunksDialogModel::audioPlace() const
{
    return unsentAudioPlace(_queue.items());
}

AudioPlace UploadingChunksDialogModel::unsentAudioPlace(const QList<TramoUpload> &items)
{
    bool onDisk = false;
    bool inMemory = false;
    for (const TramoUpload &item : items) {
        // Sent tramos and those without audio have nothing waiting anywhere, so they set neither
        // flag. Both flags can end up true when some tramos have a file and others do not.
        if (item.state == TramoQueueState::enviado || item.noAudio)
            continue;
        if (item.path)
            onDisk = true;
        else
            inMemory = true;
    }
    return AudioPlaceTexts::placeOf(onDisk, inMemory);
}

bool UploadingChunksDialogModel::canContinueInBackground() const
{
    // Online, a single missing tramo does not offer the way out, but two do; offline, one is
    // enough.
    return !_closed && (sinConexion() || _queue.missingCount() > 1);
}

void UploadingChunksDialogModel::start()
{
    if (_started)
        return;
    _started = true;
    // 1.
    _listener = connect(&_queue, &TramoUploadQueueService::changed, this, [this] { _onQueue(); });
    // 2. There may be nothing to wait for.
    _onQueue();
    // 3.
    if (_disposed || _closed)
        return;
    // Reached only while there is still something to wait for. The first probe runs now, so a lost
    // connection need not wait for the timer to show.
    core::spawn(refreshConnectivity(), "UploadingChunksDialogModel.refreshConnectivity");
    _timer = _scheduler.every(kProbeIntervalMs, [this] {
        core::spawn(refreshConnectivity(), "UploadingChunksDialogModel.refreshConnectivity");
    });
}

void UploadingChunksDialogModel::_onQueue()
{
    // 1-2.
    if (_disposed)
        return;
    // Listeners hear of the new count before the closing test; _close() then notifies a second
    // time, with isClosed() already true.
    notifyListeners();
    // 3.
    if (_closed)
        return;
    // 4. Nothing left to wait for: everything sent, or a session the server
    // says it no longer has (nothing of it will ever be sent; the recording
    // says what happened once the dialog is gone).
    if (_queue.isDrained() || uploaded() >= _total || _queue.isServerGone())
        _close(true);
}

// Probes only when the queue is not uploading and either nothing has gone up or the queue says it
// is offline; at other times a timer tick ends here without a request. _probing keeps a slow probe
// from overlapping the next tick.
core::Task<> UploadingChunksDialogModel::refreshConnectivity()
{
    // Taken before the wait, because the model may be destroyed during it; after the wait no
    // member may be touched until this has been checked.
    const auto alive = aliveGuard();
    // 1.
    if (_probing || _disposed)
        co_return;
    // 2.
    if (_queue.isUploading() || !(uploaded() < 1 || _queue.isOffline()))
        co_return;
    if (!_connectivity)
        co_return;
    // 3.
    _probing = true;
    bool online = false;
    try {
        online = co_await _connectivity->hasInternet();
    } catch (...) {
        // 7. A failing probe tells nothing.
        if (alive)
            _probing = false;
        co_return;
    }
    // 4.
    if (!alive)
        co_return;
    if (_disposed) {
        _probing = false;
        co_return;
    }
    // 5.
    const bool offline = !online;
    // Only a change of verdict goes further. _probeOffline starts false, so a first probe that
    // finds the internet neither wakes the queue nor notifies.
    if (offline == _probeOffline) {
        _probing = false;
        co_return;
    }
    // 6.
    _probeOffline = offline;
    if (online)
        _queue.wakeUploads();
    notifyListeners();
    _probing = false;
}

void UploadingChunksDialogModel::continueInBackground()
{
    if (_closed)
        return;
    _close(false);
}

void UploadingChunksDialogModel::_close(bool confirmed)
{
    // Set before the listeners and the completer run, so a queue change arriving during either
    // stops in _onQueue() and no second answer is given.
    _closed = true;
    notifyListeners();
    if (_completer)
        _completer(core::DialogResponse{confirmed, {}});
}

void UploadingChunksDialogModel::dispose()
{
    // Set first, so that a probe still waiting for its reply sees it and leaves the verdict alone.
    _disposed = true;
    _timer.cancel();
    QObject::disconnect(_listener);
    core::BaseViewModel::dispose();
}
