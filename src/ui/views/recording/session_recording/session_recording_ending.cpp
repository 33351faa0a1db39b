#include "ui/views/recording/session_recording/session_recording_view_model.h"

// How a recording ends: "Finalizar" (the rest cut into tramos, the totals
// told to the queue, the uploads waited for or left to the background, then
// the note), "Minimizar" and every road out of the page (asked first), a
// discard, the 90-minute limit, a close found on the server when the program
// comes back, the session's end, and the window closed mid-recording. Every
// end that keeps the recording hands its audio on through keepAllAudio.

#include "core/app_lifecycle.h"
#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "routing/navigator_state_extension.h"
#include "services/notes/sesiones_api_service.h"
#include "services/recording/audio_capture_service.h"
#include "services/recording/live_activity_service.h"
#include "services/recording/session_audio_store.h"
#include "services/recording/tramo_upload_queue_service.h"
#include "ui/common/sesion_recording_limits.h"
#include "ui/views/recording/session_recording/finished_uploads.h"
#include "ui/views/recording/session_recording/recording_errors.h"
#include "ui/views/recording/session_recording/recording_questions.h"

#include <QPointer>

#include <algorithm>

namespace {

core::Task<> awaitPage(core::Task<QVariant> page)
{
    co_await page;
}

// Replaces this screen without waiting for the next one to close.
void leaveFor(core::Task<QVariant> page, const char *where)
{
    core::spawn(awaitPage(std::move(page)), where);
}

} // namespace

// Cuts what the feed still owes and hands the recording to the queue. It
// holds the feed and asks the queue whether it is still there, so an end
// begun as the page goes (the session's end) finishes after the page.
core::Task<> SessionRecordingViewModel::handOnTail(std::shared_ptr<TramoFeed> feed,
                                                   QPointer<TramoUploadQueueService> queue, Ending ending)
{
    feed->cutRemainder(ending.endMs);
    const std::shared_ptr<core::SharedTask<void>> chain = feed->chain();
    co_await chain->result();
    if (!queue || !ending.sesionId)
        co_return;
    const QString id = *ending.sesionId;
    const int total = feed->nextIndex();
    const int seconds = int(ending.endMs / 1000);
    std::exception_ptr storeTrouble;
    try {
        co_await queue->markSessionFinalized(id, total, seconds, ending.autoClosed, ending.pacienteId,
                                             ending.pacienteNombre);
    } catch (...) {
        storeTrouble = std::current_exception();
    }
    if (!queue)
        co_return;
    if (storeTrouble) {
        // The queue already holds the totals and every tramo; only the folder
        // could not follow. The end goes on.
        qWarning("Finishing the recording's folder failed: %s", qPrintable(core::errorText(storeTrouble)));
        queue->wakeUploads();
    }
}

// ---- Ending --------------------------------------------------------------------------------

core::Task<> SessionRecordingViewModel::shutDownSource(bool waitForCapture)
{
    const auto guard = aliveGuard();
    _watchTimer.cancel();
    if (_s.liveActivity)
        _s.liveActivity->end();
    setCapturing(false);
    _pcmSubscription.cancel();
    _positionSubscription.cancel();
    if (esArchivo() && !_args.procesarInmediato) {
        if (_emulator)
            co_await _emulator->stop();
    } else if (!esArchivo()) {
        if (waitForCapture)
            co_await _s.capture->stop();
        else
            core::spawn(_s.capture->stop(), "SessionRecordingViewModel.stopCapture");
    }
    Q_UNUSED(guard);
}

core::DialogRequest SessionRecordingViewModel::aboutThisRecording(core::DialogRequest request)
{
    if (!_questionScope)
        _questionScope = new QObject(this);
    // The dialog closes, answered as dismissed, once this is destroyed.
    request.customData.insert(QStringLiteral("endsWith"), QVariant::fromValue(QPointer<QObject>(_questionScope)));
    return request;
}

void SessionRecordingViewModel::closeRecordingQuestions()
{
    // Each open question is answered as dismissed: its coroutine finds the
    // recording ended and does nothing.
    delete _questionScope;
    _questionScope = nullptr;
}

core::Task<std::optional<SessionRecordingViewModel::Stop>> SessionRecordingViewModel::askToStop()
{
    const auto guard = aliveGuard();
    // The capture runs behind the question. Its answer does what it said
    // when it was asked: "Descartar" throws away the recording, with what was
    // heard behind the question; "Detener" finishes it, keeping all of it.
    const bool discards = _elapsedMs <= kDiscardLimitMs;
    const core::DialogRequest request = aboutThisRecording(RecordingQuestions::minimize(discards, _elapsedMs > 0));
    // Covered by another page, the recording speaks when it is on screen again.
    const std::optional<core::DialogResponse> response = co_await askOnPage(*_s.dialogs, request);
    if (!guard)
        co_return std::nullopt;
    if (isDisposed() || !response || !response->confirmed || _isFinishing || _ended)
        co_return std::nullopt;
    const Stop how = discards ? Stop::discard : Stop::finish;
    co_return how;
}

core::Task<> SessionRecordingViewModel::stop(Stop how, Then then)
{
    if (how == Stop::finish)
        co_await finishRecording(then);
    else
        co_await discard(then);
}

core::Task<bool> SessionRecordingViewModel::confirmLeaving()
{
    if (_ended || isDisposed())
        co_return true;
    // Finishing takes the therapist to the next page by itself.
    if (_isFinishing)
        co_return false;
    // Nothing was started on the server and nothing is heard: nothing to end.
    if (!_sesionId && !_isCapturing && (_error || !_startBegun))
        co_return true;
    // The window is closing: the recording's own close question decides
    // ("¿Cerrar Halvora?"), and a recording left by it stays on this computer.
    if (_s.lifecycle && _s.lifecycle->isCloseRequestRunning())
        co_return true;
    const auto guard = aliveGuard();
    // The question needs the whole window, as finishing does.
    if (isMiniWindow()) {
        co_await exitMiniWindow();
        if (!guard)
            co_return true;
    }
    const std::optional<Stop> how = co_await askToStop();
    if (!guard)
        co_return true;
    if (!how)
        co_return false;
    co_await stop(*how, Then::letTheRoadGo);
    if (!guard)
        co_return true;
    // A finish that failed keeps the page, with its error, to try again,
    // and the recording goes on.
    const bool ended = _ended;
    co_return ended;
}

core::Task<> SessionRecordingViewModel::discard(Then then)
{
    const auto guard = aliveGuard();
    // The recording ends: the questions it opened go with it.
    closeRecordingQuestions();
    co_await shutDownSource(true);
    if (!guard)
        co_return;
    _ended = true;
    if (_sesionId) {
        const QString id = *_sesionId;
        // The services outlive the page: what was discarded goes from the
        // server and from this computer even if the page goes meanwhile.
        SesionesApiService *sesiones = _s.sesiones;
        SessionAudioStore *store = _s.store;
        try {
            co_await sesiones->del(id);
        } catch (...) {
        }
        try {
            co_await store->deleteSession(id);
        } catch (...) {
        }
        if (!guard)
            co_return;
    }
    if (then != Then::followRecording)
        co_return;
    // Back from this page, never from a page that covers it.
    _s.navigation->backFrom(this);
}

qint64 SessionRecordingViewModel::liveEndMs() const
{
    return std::clamp<qint64>(_elapsedMs, 0, SesionRecordingLimits::kMaxMs);
}

// The one way every end that keeps a recording goes (the therapist's finish,
// the 90 minutes, a close found on the server, the session's end, the
// window's close): the questions it opened close, the audio not yet cut (the
// tail heard since the last tramo, on disk or only in memory) is cut down to
// its last sample, and the queue gets every tramo with the totals, so all of
// it is sent now or listed as pending, never left for a later start.
core::Task<> SessionRecordingViewModel::keepAllAudio(qint64 endMs)
{
    const auto guard = aliveGuard();
    closeRecordingQuestions();
    const std::shared_ptr<core::SharedTask<void>> keeping = handOnAllAudio(endMs);
    co_await keeping->result();
    Q_UNUSED(guard);
}

std::shared_ptr<core::SharedTask<void>> SessionRecordingViewModel::handOnAllAudio(qint64 endMs)
{
    // A second end (a finish tried again, the window closed while finishing)
    // waits for the first: nothing is cut or handed on twice.
    if (!_keeping) {
        Ending ending;
        ending.sesionId = _sesionId;
        ending.endMs = endMs;
        ending.autoClosed = _autoClosed;
        ending.pacienteId = patientIdForStore();
        ending.pacienteNombre = patientName();
        _keeping = std::make_shared<core::SharedTask<void>>(handOnTail(_feed, _s.queue, std::move(ending)));
    }
    return _keeping;
}

std::shared_ptr<core::SharedTask<void>> SessionRecordingViewModel::endAsThePageGoes()
{
    if (_keeping)
        return _keeping;
    // A file, or too little heard to make a note of, goes as a recording cut
    // short (see dispose); a recording that already ended has nothing left.
    if (esArchivo() || !_sesionId || _ended || !hasTranscribableAudio())
        return nullptr;
    _ended = true;
    _watchTimer.cancel();
    closeRecordingQuestions();
    // Nothing more is heard before the cut: the subscription goes at once.
    if (_isCapturing)
        core::spawn(shutDownSource(false), "SessionRecordingViewModel.endAsThePageGoes");
    _pcmSubscription.cancel();
    return handOnAllAudio(liveEndMs());
}

core::Task<> SessionRecordingViewModel::finishSession()
{
    co_await finishRecording(Then::followRecording);
}

core::Task<> SessionRecordingViewModel::finishRecording(Then then)
{
    if (_isFinishing)
        co_return;
    const auto guard = aliveGuard();
    if (isMiniWindow()) {
        co_await exitMiniWindow();
        if (!guard)
            co_return;
    }
    // Too little audio to transcribe (or none): no note can come of it, so
    // the therapist decides between throwing it away and going on.
    if (!hasTranscribableAudio()) {
        // The capture runs behind the question: "Seguir intentando" changes
        // nothing, and "Descartar" throws away the recording it speaks of,
        // with whatever was heard behind it.
        const core::DialogRequest request = aboutThisRecording(RecordingQuestions::noAudio());
        // Covered by another page, the recording speaks when it is on screen again.
        const std::optional<core::DialogResponse> response = co_await askOnPage(*_s.dialogs, request);
        if (!guard)
            co_return;
        if (isDisposed() || _isFinishing || _ended || !response || !response->confirmed)
            co_return;
        co_await discard(then);
        co_return;
    }

    _isFinishing = true;
    // The recording ends: the questions it opened go with it.
    closeRecordingQuestions();
    if (_error && mentionsManifest(*_error))
        setError(std::nullopt);
    _slowTimer.cancel();
    notifyListeners();

    try {
        _watchTimer.cancel();
        if (_immediate) {
            const std::shared_ptr<core::SharedTask<void>> immediate = _immediate;
            co_await immediate->result();
            if (!guard)
                co_return;
        }
        // Every sample heard goes to the server: the end is the audio's own
        // length, never cut back to whole seconds.
        const qint64 endMs = esArchivo() ? (_wavInfo ? _wavInfo->durationMs() : _elapsedMs) : liveEndMs();
        co_await keepAllAudio(endMs);
        if (!guard)
            co_return;
        setError(std::nullopt);

        co_await shutDownSource(false);
        if (!guard)
            co_return;
        // The totals are with the queue and nothing more is heard: the
        // recording is over, whatever the uploads do next.
        _ended = true;

        const std::optional<QString> drainId = _sesionId;
        const QPointer<const QObject> asker(this);
        const std::optional<UploadsAfterFinish> uploads =
            co_await settleFinishedUploads(_s.queue, _s.dialogs, drainId, guard, asker);
        if (!guard || !uploads)
            co_return;

        if (_storeFailed) {
            co_await showKeptAudioNotice(endMs);
            if (!guard)
                co_return;
        }
        // The server no longer has the session: no note can come of it. The
        // therapist reads what happened, and the pending sessions, where its
        // audio waits to be discarded, come next.
        const bool gone = uploadTrouble() == UploadTrouble::sessionGone;
        if (gone && then == Then::followRecording) {
            const bool onDisk = !_sesionId || !_s.queue || _s.queue->heldOnlyInMemory(*_sesionId) == 0;
            const core::DialogRequest request = RecordingQuestions::sessionGone(patientName(), onDisk);
            co_await askOnPage(*_s.dialogs, request);
            if (!guard)
                co_return;
        }

        if (_sesionId && then == Then::followRecording) {
            const QString id = *_sesionId;
            if (_autoClosed && !gone) {
                co_await showAutoCloseNotice(std::nullopt);
                if (!guard)
                    co_return;
                try {
                    co_await _s.sesiones->marcarAvisoCierreVisto(id);
                } catch (...) {
                }
                if (!guard)
                    co_return;
            }
            // The next page takes this page's place, not the place of a page covering it.
            const QPointer<const QObject> page(this);
            const bool shown = co_await _s.navigation->untilShown(page);
            if (!guard || !shown)
                co_return;
            NavigatorStateExtension navigation(*_s.navigation);
            if (screenAfterFinish(*uploads, _s.queue->pendingSessions(), gone) == ScreenAfterFinish::pendingUploads)
                leaveFor(navigation.replaceWithPendingUploadsView(), "SessionRecordingViewModel.toPendingUploads");
            else
                leaveFor(navigation.replaceWithSessionNoteView(id), "SessionRecordingViewModel.toNote");
        }
        if (!guard)
            co_return;
        _isFinishing = false;
        notifyListeners();
    } catch (...) {
        if (!guard)
            co_return;
        // A finish that did not happen is always said, also when the folder's
        // manifest was what failed: the therapist has to know to press again.
        if (mentionsManifest(std::current_exception()))
            setError(QStringLiteral("No se pudo terminar de guardar la sesión en esta compu. Tocá Finalizar de nuevo."));
        else
            setError(recordingErrorText(std::current_exception()));
        _isFinishing = false;
        notifyListeners();
    }
}

core::Task<> SessionRecordingViewModel::showAutoCloseNotice(std::optional<models::SesionDto> sesion)
{
    const auto guard = aliveGuard();
    if (isMiniWindow()) {
        co_await exitMiniWindow();
        if (!guard)
            co_return;
    }
    QString name = patientName();
    if (sesion && sesion->pacienteNombre() && !sesion->pacienteNombre()->trimmed().isEmpty())
        name = *sesion->pacienteNombre();
    core::DialogRequest request = RecordingQuestions::autoClosed(name, SesionRecordingLimits::kMaxMinutes);
    // Covered by another page, the recording speaks when it is on screen again.
    co_await askOnPage(*_s.dialogs, request);
}

// ---- Time limit, resume, close ---------------------------------------------------------------

void SessionRecordingViewModel::startLimitWatch()
{
    _watchTimer = _s.scheduler->every(kWatchMs, [this] { onWatchTick(); });
    if (_s.lifecycle) {
        disconnect(_lifecycleConnection);
        _lifecycleConnection =
            connect(_s.lifecycle, &core::AppLifecycle::stateChanged, this, [this](core::AppLifecycleState state) {
                if (state == core::AppLifecycleState::Resumed)
                    core::spawn(checkClosedOnServer(), "SessionRecordingViewModel.resumeCheck");
            });
        if (_removeCloseHandler)
            _removeCloseHandler();
        _removeCloseHandler = _s.lifecycle->addCloseRequestHandler([this]() { return confirmClose(); });
    }
}

void SessionRecordingViewModel::onWatchTick()
{
    if (!_startedAtMs || _isFinishing || _autoClosed || isDisposed())
        return;
    if (!SesionRecordingLimits::shouldAutoEnd(esArchivo(), steadyMs(), *_startedAtMs))
        return;
    _autoClosed = true;
    _watchTimer.cancel();
    core::spawn(autoEnd(), "SessionRecordingViewModel.autoEnd");
}

core::Task<> SessionRecordingViewModel::autoEnd()
{
    if (hasTranscribableAudio())
        co_await finishSession();
    else
        co_await discard();
}

core::Task<> SessionRecordingViewModel::checkClosedOnServer()
{
    if (esArchivo() || _isFinishing || _checkingClose || !_sesionId || isDisposed())
        co_return;
    const auto guard = aliveGuard();
    // Set before the fetch, so a second return to the window meanwhile checks nothing.
    _checkingClose = true;
    bool ending = false;
    try {
        if (_isCapturing && !_isPaused && _s.liveActivity)
            _s.liveActivity->update(false, _elapsedMs);
        const QString id = *_sesionId;
        const models::SesionDto sesion = co_await _s.sesiones->get(id);
        if (!guard)
            co_return;
        if (sesion.grabacionFinalizadaEn() && !_isFinishing && !_ended) {
            _autoClosed = sesion.cerradaAutomaticamente();
            _watchTimer.cancel();
            // It ends here as any finish does: nothing more is heard, and the
            // tail since the last tramo is cut and handed to the queue with
            // the totals before the note opens.
            _isFinishing = true;
            ending = true;
            closeRecordingQuestions();
            notifyListeners();
            co_await shutDownSource(true);
            if (!guard)
                co_return;
            const qint64 endMs = liveEndMs();
            co_await keepAllAudio(endMs);
            if (!guard)
                co_return;
            _ended = true;
            _isFinishing = false;
            notifyListeners();
            if (_autoClosed) {
                co_await showAutoCloseNotice(sesion);
                if (!guard)
                    co_return;
                try {
                    co_await _s.sesiones->marcarAvisoCierreVisto(id);
                } catch (...) {
                }
                if (!guard)
                    co_return;
            }
            const QPointer<const QObject> page(this);
            const bool shown = co_await _s.navigation->untilShown(page);
            if (!guard)
                co_return;
            if (shown) {
                NavigatorStateExtension navigation(*_s.navigation);
                leaveFor(navigation.replaceWithSessionNoteView(id), "SessionRecordingViewModel.toNote");
            }
        }
    } catch (...) {
        // The resume check never shows an error. A recording it found closed
        // is over all the same: nothing is heard any more.
        if (guard && ending && !_ended) {
            _ended = true;
            _isFinishing = false;
            notifyListeners();
        }
    }
    if (guard)
        _checkingClose = false;
}

core::Task<bool> SessionRecordingViewModel::confirmClose()
{
    const auto guard = aliveGuard();
    if (_isCapturing || !_s.queue->pendingSessions().isEmpty()) {
        // Closing the window is asked about at once, whichever page is on top:
        // waiting for this page would leave the close unanswered.
        const core::DialogRequest request = RecordingQuestions::closeApp();
        const std::optional<core::DialogResponse> response = co_await _s.dialogs->showDialog(request);
        const bool close = response && response->confirmed;
        if (!guard || !close)
            co_return close;
    }
    // The window closes: the recording ends here, as every end does, and the
    // program quits once every tramo is written down (or, without a disk,
    // handed to the queue) with the totals.
    const std::shared_ptr<core::SharedTask<void>> keeping = endAsThePageGoes();
    if (!keeping)
        co_return true;
    co_await keeping->result();
    if (!guard || !_sesionId)
        co_return true;
    // Minutes the disk would not take live only in memory: the close waits
    // for them to reach the server, for a bounded time (the question said
    // audio may be lost), never for ever.
    const QString id = *_sesionId;
    const qint64 until = steadyMs() + kCloseWaitMs;
    // The page says why the window has not closed yet.
    _closingSendsMemory = _s.queue->heldOnlyInMemory(id) > 0;
    notifyListeners();
    while (_s.queue->heldOnlyInMemory(id) > 0 && steadyMs() < until) {
        co_await _s.scheduler->sleep(kCloseWaitStepMs);
        if (!guard)
            co_return true;
    }
    co_return true;
}
