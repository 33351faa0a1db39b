/*
 * Drives one recording from a microphone or a WAV file until it reaches the server as a row of
 * tramos. `start` gets a session from the server, opens its folder in the store, binds the upload
 * queue and then sets the source going. Sound or file positions move `_elapsedMs` on, the feed
 * cuts the windows that have closed and hands them to the queue, and the queue's answers come back
 * into `_transcript`. The page can go during a wait, so coroutines take an `aliveGuard` and test
 * it before touching members again. `dispose` unhooks the callbacks and stops the source.
 */
#include "ui/views/recording/session_recording/session_recording_view_model.h"

#include "core/app_lifecycle.h"
#include "core/clock.h"
#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "platform/durable_file.h"
#include "platform/native_path.h"
#include "services/notes/sesiones_api_service.h"
#include "services/patients/pacientes_api_service.h"
#include "services/recording/audio_capture_service.h"
#include "services/recording/live_activity_service.h"
#include "services/recording/session_audio_store.h"
#include "services/recording/tramo_upload.h"
#include "services/recording/tramo_upload_queue_service.h"
#include "services/session/api_service.h"
#include "services/session/auth_service.h"
#include "services/session/privacy_lock_service.h"
#include "services/shell/current_route_service.h"
#include "services/shell/desktop_window_service.h"
#include "ui/common/sesion_recording_limits.h"
#include "ui/views/recording/session_recording/patient_recap.h"
#include "ui/views/recording/session_recording/recording_questions.h"
#include "ui/views/recording/session_recording/recording_errors.h"

#include <QDateTime>
#include <QPointer>

#include <algorithm>
#include <filesystem>

using models::ModoSesion;

namespace {

// A coroutine of its own, so that the leave guard below can stay a plain lambda that returns a
// task. Were the lambda itself a coroutine, its captures would live in the lambda object and not
// in the coroutine's frame.
core::Task<bool> leaveFreely()
{
    co_return true;
}

} // namespace

// The feed is built from `_args` and `_s`, not from the parameters, which have been moved from by
// then. `feedHooks` is called while the object is still being built, which works because it only
// stores a pointer to it.
SessionRecordingViewModel::SessionRecordingViewModel(Args args, Services services, QObject *parent)
    : core::BaseViewModel(parent), _args(std::move(args)), _s(std::move(services)),
      _feed(std::make_shared<TramoFeed>(TramoFeed::Source{_args.modo, _args.procesarInmediato, _args.wavPath}, _s.store,
                                        _s.queue, feedHooks()))
{

    _queueConnection =
        connect(_s.queue, &TramoUploadQueueService::changed, this, &SessionRecordingViewModel::onQueueChanged);
    // A file has no microphone whose health could change, so only a live recording listens for it.
    if (!esArchivo())
        _healthConnection = connect(_s.capture, &AudioCaptureService::healthChanged, this,
                                    &SessionRecordingViewModel::onHealth);
    // Window, auth and routes may each be absent; a null service simply leaves its hook out, and
    // the code that uses the window tests it again.
    if (_s.window)
        _windowConnection = connect(_s.window, &DesktopWindowService::changed, this, [this] {
            emit windowModeChanged();
            notifyListeners();
        });
    // The listener captures a bare `this`, so `dispose` must remove it before the object goes.
    if (_s.auth)
        _sessionEndingListener =
            _s.auth->addSessionEndingListener([this](AuthService::SessionEnd, const QString &) { onSessionEnding(); });
    if (_s.routes) {
        QPointer<SessionRecordingViewModel> self(this);
        // Each call makes its own coroutine; the guard only holds a pointer.
        _removeLeaveGuard = _s.routes->addLeaveGuard(this, [self]() -> core::Task<bool> {
            return self ? self->confirmLeaving() : leaveFreely();
        });
    }
}

// The session ends while this page records (the service no longer accepts
// it): capture stops at once, and what was heard until now is cut and handed
// to the queue, kept in the session's folder for the same account, which
// sends it after signing in again. The page itself goes with the session;
// the mini window first.
void SessionRecordingViewModel::onSessionEnding()
{
    if (isDisposed())
        return;
    closeRecordingQuestions();
    // Spawned and not awaited, because this runs inside a plain listener call that cannot suspend.
    if (_isCapturing)
        core::spawn(shutDownSource(false), "SessionRecordingViewModel.sessionEnded");
    // Nothing is heard any more: the recording ends now, as every end does,
    // while the folder still names this account. What cannot be sent before
    // the session is gone stays listed for it, and goes after it signs in again.
    endAsThePageGoes();
    if (_s.window && _s.window->miniMode())
        core::spawn(_s.window->exitMiniMode(), "SessionRecordingViewModel.sessionEnded.exitMini");
    notifyListeners();
}

// Covers an owner that deletes the model without disposing it. `_disposedHere` keeps the teardown
// from running twice.
SessionRecordingViewModel::~SessionRecordingViewModel()
{
    if (!_disposedHere)
        dispose();
}

// Wall-clock time, for dates that are stored or compared with the server's. It can jump when the
// computer's clock is set, so lengths of time are measured with `steadyMs`.
qint64 SessionRecordingViewModel::nowMs() const
{
    return _s.clock->nowUtcMicros() / 1000;
}

qint64 SessionRecordingViewModel::steadyMs() const
{
    return _s.clock->monotonicMs();
}

// ---- Derived members -----------------------------------------------------------------------

CaptureHealth SessionRecordingViewModel::health() const
{
    return _s.capture->health();
}

// A live recording can be paused only while the microphone is heard, but one already paused must
// stay resumable whatever the health, or the button would lock with the pause on.
bool SessionRecordingViewModel::canPause() const
{
    return esArchivo() || _isPaused || health() == CaptureHealth::live;
}

// An immediate run has no playback to hold, so it offers no pause. An error is enough in place of
// a session id, as in `canFinish`.
bool SessionRecordingViewModel::canTogglePause() const
{
    return (_sesionId || _error) && canPause() && !_args.procesarInmediato;
}

// The error alone is enough, so a start that failed before it got an id can still be ended.
// `_isFinishing` stops a second finish.
bool SessionRecordingViewModel::canFinish() const
{
    return (_sesionId || _error) && !_isFinishing;
}

bool SessionRecordingViewModel::captureFailed() const
{
    return !esArchivo() && health() == CaptureHealth::failed;
}

bool SessionRecordingViewModel::micWarming() const
{
    return !esArchivo() && (health() == CaptureHealth::starting || health() == CaptureHealth::recovering);
}

// For the microphone the skeleton stays until there is a session and sound has been live once.
// `_micWentLive` is not taken back when health drops, so a later recovery does not bring the
// skeleton back. An error ends it for both sources.
bool SessionRecordingViewModel::showCaptureSkeleton() const
{
    if (!esArchivo())
        return !_error && (!_sesionId || !_micWentLive);
    return !_sesionId && !_error;
}

bool SessionRecordingViewModel::captureSystemAudio() const
{
    return _s.capture->captureSystemAudio();
}

QString SessionRecordingViewModel::captureModeLabel() const
{
    return RecordingStatusTexts::captureMode(captureSystemAudio());
}

// An empty name counts as no name, so the search goes on: the appointment's owner, then the name
// given to the page, then the fixed text. `start` sends the result to the server and the store, so
// it is more than a label.
QString SessionRecordingViewModel::patientName() const
{
    if (_args.reservation && _args.reservation->ownerName() && !_args.reservation->ownerName()->isEmpty())
        return *_args.reservation->ownerName();
    if (_args.pacienteNombre && !_args.pacienteNombre->isEmpty())
        return *_args.pacienteNombre;
    return QStringLiteral("Paciente de prueba");
}

QString SessionRecordingViewModel::desktopEyebrow() const
{
    return RecordingStatusTexts::eyebrow(_numeroSesion, _args.reservation.has_value(),
                                         _args.pacienteId && !_args.pacienteId->isEmpty(), _noteStyleLabel,
                                         modality());
}

// Gathers the flags in one place, so that `recordingLabel` and `liveStatusLabel` are worded from
// the same state.
RecordingStatusTexts::Status SessionRecordingViewModel::status() const
{
    RecordingStatusTexts::Status status;
    status.archivo = esArchivo();
    status.procesarInmediato = _args.procesarInmediato;
    status.paused = _isPaused;
    // Ended (the server closed it, and its notice is up before the note
    // opens): nothing is heard any more.
    status.finishing = _isFinishing || _ended;
    status.storeFailed = _storeFailed;
    status.health = health();
    return status;
}

QString SessionRecordingViewModel::recordingLabel() const
{
    return RecordingStatusTexts::recordingStatus(status());
}

QString SessionRecordingViewModel::liveStatusLabel() const
{
    return RecordingStatusTexts::liveStatus(status());
}

QString SessionRecordingViewModel::fileLabel() const
{
    return RecordingStatusTexts::fileLabel(_args.wavPath);
}

// Compared in bytes, the unit `onPcm` counts in, so paused time does not help a recording over the
// minimum. A file passes whatever its length.
bool SessionRecordingViewModel::hasTranscribableAudio() const
{
    return esArchivo() || _recordedBytes >= kMinTranscribableMs * kBytesPerMs;
}

// A length of zero is given as unknown, which also keeps `audioProgress` from dividing by zero.
std::optional<qint64> SessionRecordingViewModel::fileDurationMs() const
{
    if (_wavInfo && _wavInfo->durationMs() > 0)
        return _wavInfo->durationMs();
    return std::nullopt;
}

std::optional<double> SessionRecordingViewModel::audioProgress() const
{
    const std::optional<qint64> duration = fileDurationMs();
    if (!duration)
        return std::nullopt;
    // The cast comes before the division, or whole numbers would give 0 until the end. 30,000 ms
    // of 120,000 gives 0.25, and a position past the end is held at 1.0.
    return std::clamp(double(_elapsedMs) / double(*duration), 0.0, 1.0);
}

bool SessionRecordingViewModel::isMiniWindow() const
{
    return _s.window && _s.window->miniMode();
}

bool SessionRecordingViewModel::canControlWindow() const
{
    return _s.window && _s.window->enabled();
}

// ---- Transcript members --------------------------------------------------------------------

LiveTranscript::Position SessionRecordingViewModel::transcriptPosition() const
{
    return LiveTranscript::Position{_args.procesarInmediato, _isCapturing, _elapsedMs, fileDurationMs()};
}

int SessionRecordingViewModel::transcribedCount() const
{
    return _transcript.transcribedCount();
}

QString SessionRecordingViewModel::minutesSentLabel() const
{
    return _transcript.minutesSentLabel();
}

// The first that applies wins: disk trouble, then upload trouble, then the transcript's own
// wording. While paused both troubles are passed over and the transcript words the pause.
QString SessionRecordingViewModel::miniStatusDetail() const
{
    if (!_isPaused) {
        if (_storeFailed)
            return QStringLiteral("No se puede guardar en disco · no cierres Halvora");
        if (const UploadTrouble trouble = uploadTrouble(); trouble != UploadTrouble::none)
            return UploadTroubleTexts::miniDetail(trouble, true);
    }
    return _transcript.miniStatusDetail(_isPaused);
}

std::optional<LiveMinute> SessionRecordingViewModel::transcribingMinute() const
{
    return _transcript.transcribingMinute();
}

double SessionRecordingViewModel::transcribingMinuteProgress() const
{
    return _transcript.bubbleProgress(transcriptPosition());
}

std::optional<QString> SessionRecordingViewModel::transcribingBubbleLabel() const
{
    return _transcript.bubbleLabel(transcriptPosition());
}

// Turns the index from zero into the minute people read: index 0 is minute 1. Nothing is given
// while the skeleton is up, even if the transcript already has a bubble.
std::optional<int> SessionRecordingViewModel::transcribingBubbleMinute() const
{
    const std::optional<int> bubble = _transcript.bubbleIndex(transcriptPosition());
    if (!bubble || showCaptureSkeleton())
        return std::nullopt;
    return *bubble + 1;
}

// Microphone trouble goes before the pause: paused with a failed microphone gives `micFailed`. A
// file can only be paused or not deaf at all.
RecordingStatusTexts::Deafness SessionRecordingViewModel::deafness() const
{
    using Deafness = RecordingStatusTexts::Deafness;
    if (!esArchivo()) {
        switch (health()) {
        case CaptureHealth::starting:
            return Deafness::micStarting;
        case CaptureHealth::recovering:
            return Deafness::micRecovering;
        case CaptureHealth::failed:
            return Deafness::micFailed;
        default:
            break;
        }
    }
    return _isPaused ? Deafness::paused : Deafness::none;
}

// Only the bubble of the minute now being captured stands still when nothing is heard; one for an
// earlier minute waits on its upload, which a pause does not hold.
bool SessionRecordingViewModel::transcribingBubbleStill() const
{
    if (deafness() == RecordingStatusTexts::Deafness::none)
        return false;
    const LiveTranscript::Position at = transcriptPosition();
    const std::optional<int> bubble = _transcript.bubbleIndex(at);
    // The bubble's presence is tested first because two empty optionals compare equal, and no
    // bubble at all would otherwise count as still.
    return bubble && bubble == _transcript.capturedMinute(at);
}

// The transcript's progress label is preferred, even while offline or refused. Only a session that
// is gone overrides it, and then, or when there is no label, the text is put together from what is
// heard and why the minute is unsent.
std::optional<QString> SessionRecordingViewModel::transcribingBubbleText(BubbleWording wording) const
{
    const std::optional<int> minute = transcribingBubbleMinute();
    if (!minute)
        return std::nullopt;
    const UploadTrouble trouble = uploadTrouble();
    if (const std::optional<QString> label = transcribingBubbleLabel(); label && trouble != UploadTrouble::sessionGone)
        return QStringLiteral("Transcribiendo ") + *label;
    const LiveTranscript::Position at = transcriptPosition();
    // The bubble index has a value here, since `transcribingBubbleMinute` returned one. So this is
    // true only when a captured minute exists and is the same one.
    const bool hearing = _transcript.capturedMinute(at) == _transcript.bubbleIndex(at);
    using Unsent = RecordingStatusTexts::Unsent;
    Unsent unsent = Unsent::none;
    switch (trouble) {
    case UploadTrouble::sessionGone:
        unsent = Unsent::gone;
        break;
    case UploadTrouble::offline:
        unsent = Unsent::offline;
        break;
    case UploadTrouble::refused:
    // Both mean the server did not take the minute, and the bubble says so with one wording.
    case UploadTrouble::failed:
        unsent = Unsent::refused;
        break;
    default:
        break;
    }
    return RecordingStatusTexts::bubbleText(*minute, hearing, deafness(), unsent, wording);
}

QList<models::TurnoDto> SessionRecordingViewModel::liveTurnos() const
{
    return _transcript.turnos(tramoMs());
}

// Spawned by `start` and not awaited, so the recording does not wait for the answer. It repaints
// only when the answer differs from what is already shown.
core::Task<> SessionRecordingViewModel::learnAudioKeyLifetime()
{
    const auto guard = aliveGuard();
    const bool forThisRun = co_await _s.store->keyKeptForThisRunOnly();
    if (!guard || forThisRun == _audioKeyForThisRunOnly)
        co_return;
    _audioKeyForThisRunOnly = forThisRun;
    notifyListeners();
}

std::optional<QString> SessionRecordingViewModel::audioKeyNotice() const
{
    if (!_audioKeyForThisRunOnly)
        return std::nullopt;
    return audioKeyNoticeText();
}

bool SessionRecordingViewModel::showSlowConnectionBanner() const
{
    // A trouble that has a name is said by its own notice.
    return uploadTrouble() == UploadTrouble::none && _s.queue->isUploadLagging();
}

// ---- Troubles ------------------------------------------------------------------------------

UploadTrouble SessionRecordingViewModel::uploadTrouble() const
{
    // Without a session there is no upload to ask the queue about.
    if (!_sesionId)
        return UploadTrouble::none;
    return _s.queue->uploadTrouble(_sesionId);
}

QString SessionRecordingViewModel::uploadTroubleNotice() const
{
    return UploadTroubleTexts::recordingNotice(uploadTrouble(), !_storeFailed, !_isPaused && !_isFinishing);
}

// A retry is offered only where sending the same tramo again can be asked for by hand; being
// offline or signed out is told but gets no button.
bool SessionRecordingViewModel::canRetryUploads() const
{
    const UploadTrouble trouble = uploadTrouble();
    return trouble == UploadTrouble::refused || trouble == UploadTrouble::failed;
}

void SessionRecordingViewModel::retryUploads()
{
    if (_sesionId)
        _s.queue->retryFailed(*_sesionId);
}

QString SessionRecordingViewModel::storeNotice() const
{
    return RecordingStatusTexts::storeNotice(_storeFailed, _isFinishing, _isPaused, _closingSendsMemory);
}

// Reached from `start`, from `keepPcm` and from the feed's hook. Only the first failure is logged
// and shown; after it `onPcm` stops appending to disk and reports to the store how far it has
// heard.
void SessionRecordingViewModel::onStoreFailed(const std::exception_ptr &failure)
{
    if (_storeFailed || isDisposed())
        return;
    _storeFailed = true;
    qWarning("Recording store failed, keeping the session in memory: %s",
             qPrintable(core::errorText(failure)));
    notifyListeners();
}

// Takes its arguments by value because it is spawned: it can be suspended in the write long after
// `onPcm` and its piece are gone.
core::Task<> SessionRecordingViewModel::keepPcm(QString sesionId, QByteArray piece)
{
    const auto guard = aliveGuard();
    try {
        co_await _s.store->appendPcm(sesionId, piece);
    } catch (...) {
        if (guard)
            onStoreFailed(std::current_exception());
        co_return;
    }
    // Counted only once the write has come back, and no longer after any store failure, so the
    // figure does not take in audio that lies beyond a gap.
    if (guard && !_storeFailed)
        _diskBytes += piece.size();
}

core::Task<> SessionRecordingViewModel::showKeptAudioNotice(qint64 recordedMs)
{
    // Read when the question is put together, so the text tells the state at that moment and does
    // not follow uploads that end while it is open.
    const bool allSent = _s.queue->missingCount() == 0;
    const core::DialogRequest request =
        RecordingQuestions::keptAudio(keptAudioText(recordedMs, diskRecordedMs(), allSent));
    co_await askOnPage(*_s.dialogs, request);
}

// ---- Start ---------------------------------------------------------------------------------

std::optional<QString> SessionRecordingViewModel::patientIdForStore() const
{
    if (_args.pacienteId && !_args.pacienteId->isEmpty())
        return _args.pacienteId;
    if (_args.reservation && _args.reservation->pacienteId() && !_args.reservation->pacienteId()->isEmpty())
        return _args.reservation->pacienteId();
    return std::nullopt;
}

// The flag and the privacy lock are changed together, so the lock knows of a capture for as long
// as the page thinks it is capturing. Change the flag through here only.
void SessionRecordingViewModel::setCapturing(bool value)
{
    _isCapturing = value;
    if (_s.privacyLock)
        _s.privacyLock->setCaptureActive(value);
}

// Does not repaint; the caller calls `notifyListeners` once its other changes are made.
void SessionRecordingViewModel::setError(std::optional<QString> error)
{
    _error = std::move(error);
}

namespace {
// 900,000 ms: a create sent at 10:00 by this computer's clock is looked for among sessions from
// 9:45 on.
constexpr qint64 kCreateLookBackMs = 15 * 60'000;
} // namespace

// Creates the session, and when it is not known whether the create arrived, looks for the session
// it would have made instead of creating again, which could leave two. The parameters are by value
// so that they last through both waits.
core::Task<models::SesionDto> SessionRecordingViewModel::createSession(std::optional<QString> reservationId,
                                                                       std::optional<QString> pacienteId, QString nombre,
                                                                       bool esPrueba)
{
    const auto guard = aliveGuard();
    // The server's clock may not be this computer's: the look reaches a
    // quarter of an hour before the create went.
    const QDateTime lookFrom = QDateTime::fromMSecsSinceEpoch(nowMs() - kCreateLookBackMs, Qt::UTC);
    const bool archivo = esArchivo();
    std::exception_ptr failure;
    try {
        models::SesionDto made = co_await _s.sesiones->create(reservationId, pacienteId, nombre, esPrueba, archivo);
        co_return made;
    } catch (...) {
        // Kept and dealt with after the handler, because `co_await` is not allowed inside a catch
        // block and the search below needs it.
        failure = std::current_exception();
    }
    // A definite refusal made no session, so there is nothing to look for and the caller gets the
    // error as it is.
    if (!guard || !ApiService::isUnknownOutcome(failure))
        std::rethrow_exception(failure);
    std::optional<models::SesionDto> found;
    try {
        const std::optional<QDateTime> desde = lookFrom;
        const models::PagedResultDto<models::SesionDto> page = co_await _s.sesiones->list(pacienteId, desde);
        for (const models::SesionDto &sesion : page.items()) {
            // Sent with only the appointment, it takes the appointment's patient.
            const bool samePatient = !pacienteId || sesion.pacienteId() == pacienteId;
            // A candidate must match in all that was sent and must not have begun recording;
            // otherwise an earlier session of the same patient could be taken over. The first
            // match is used.
            if (sesion.reservationId() == reservationId && samePatient && sesion.esPrueba() == esPrueba
                && sesion.esArchivo() == archivo && !sesion.grabacionIniciadaEn()) {
                found = sesion;
                break;
            }
        }
    } catch (...) {
        // The sessions could not be read either: still not known.
    }
    if (!found)
        std::rethrow_exception(failure);
    const models::SesionDto taken = *found;
    co_return taken;
}

// Each step needs the one before: the server's session gives the id, the id names the folder and
// binds the queue, and only then may a source deliver sound. What is thrown on the way ends up in
// `_error`, except a `FileError` from the store.
core::Task<> SessionRecordingViewModel::start()
{
    const auto guard = aliveGuard();
    _startBegun = true;
    try {
        // The source is checked before anything is created, so a missing file or a refused
        // microphone leaves no empty session on the server.
        if (esArchivo()) {
            if (!_args.wavPath || _args.wavPath->isEmpty()) {
                setError(QStringLiteral("No hay un archivo WAV."));
                notifyListeners();
                co_return;
            }
            _wavInfo = parseFile(nativePath(*_args.wavPath));
            _feed->setFile(*_wavInfo);
        } else {
            const bool granted = co_await _s.capture->ensurePermission();
            if (!guard)
                co_return;
            if (!granted) {
                setError(QStringLiteral("Se necesita permiso de micrófono para grabar."));
                notifyListeners();
                co_return;
            }
        }

        const std::optional<QString> reservationId =
            _args.reservation ? std::optional<QString>(_args.reservation->id()) : std::nullopt;
        const std::optional<QString> serverPacienteId =
            _args.pacienteId && !_args.pacienteId->isEmpty() ? _args.pacienteId : std::nullopt;
        // Without an appointment and without a patient the session is a trial one.
        const bool esPrueba = !_args.reservation && !serverPacienteId;
        const QString nombre = patientName();
        const models::SesionDto sesion = co_await createSession(reservationId, serverPacienteId, nombre, esPrueba);
        if (!guard)
            co_return;
        // The id is set before the server is told to begin, so if a later step throws, the session
        // is still known and can be finished.
        _sesionId = sesion.id();
        _feed->setSession(*_sesionId);
        _numeroSesion = sesion.numeroSesion();
        notifyListeners();

        const QString id = *_sesionId;
        co_await _s.sesiones->iniciar(id);
        if (!guard)
            co_return;

        const std::optional<QString> storePacienteId = patientIdForStore();
        const QDateTime startedAt = QDateTime::fromMSecsSinceEpoch(nowMs(), Qt::UTC);
        try {
            co_await _s.store->beginSession(id, storePacienteId, nombre, reservationId, esPrueba, esArchivo(),
                                            _args.procesarInmediato, startedAt);
        } catch (const FileError &) {
            // A disk that takes nothing does not stop the session: it is
            // recorded in memory and its tramos are sent from there.
            if (guard)
                onStoreFailed(std::current_exception());
        }
        if (!guard)
            co_return;
        // Asked only after `beginSession` has been tried, and left to run alongside.
        core::spawn(learnAudioKeyLifetime(), "SessionRecordingViewModel.learnAudioKeyLifetime");

        // Bound before any source runs, because the tramos the feed cuts go out through this
        // queue.
        _s.queue->bind(id, storePacienteId, nombre, esArchivo() && _args.procesarInmediato);

        // Nothing is played here and no capture is marked: the windows are cut from the file as
        // the queue finds room. The run is kept in a member and not awaited, so it handles its own
        // errors in `guardedImmediateRun`.
        if (esArchivo() && _args.procesarInmediato) {
            notifyListeners();
            _immediate = std::make_shared<core::SharedTask<void>>(guardedImmediateRun());
        } else if (esArchivo()) {
            _emulator = _s.emulator ? _s.emulator() : nullptr;
            if (!_emulator)
                throw RecordingStateError("No se pudo reproducir el archivo.");
            const QString path = *_args.wavPath;
            co_await _emulator->load(path);
            if (!guard)
                co_return;
            // Subscribed before `play`, so that the first positions are not missed. Dividing the
            // count by 1000 gives the milliseconds `onFilePosition` takes. The callback holds a
            // bare `this`, so `dispose` cancels the subscription.
            _positionSubscription = _emulator->position()->listen(
                [this](const FileSesionEmulatorService::Position &position) {
                    onFilePosition(position.count() / 1000);
                });
            setCapturing(true);
            co_await _emulator->play();
            if (!guard)
                co_return;
        } else {
            // Subscribed before the capture starts, or its first pieces could be lost.
            _pcmSubscription = _s.capture->pcm()->listen([this](const QByteArray &piece) { onPcm(piece); });
            // The constructor already made this connection; without dropping it first, each change
            // of health would arrive twice.
            disconnect(_healthConnection);
            _healthConnection = connect(_s.capture, &AudioCaptureService::healthChanged, this,
                                        &SessionRecordingViewModel::onHealth);
            // Marked before the wait, so the privacy lock already counts a capture while the
            // microphone opens. If the start throws, the handler below takes it back.
            setCapturing(true);
            co_await _s.capture->start();
            if (!guard)
                co_return;
        }

        // Set only once, and on the steady clock, so setting the computer's time does not move it.
        if (!_startedAtMs)
            _startedAtMs = steadyMs();
        if (!esArchivo())
            startLimitWatch();
        notifyListeners();
    } catch (...) {
        // Also the first thing to test on a failure: the exception may come back after the page
        // has gone, and then no member may be touched.
        if (!guard)
            co_return;
        // Frees the privacy lock too, which would otherwise go on counting a capture that did not
        // start.
        if (_isCapturing)
            setCapturing(false);
        setError(recordingErrorText(std::current_exception()));
        notifyListeners();
    }
}

// ---- Audio in ------------------------------------------------------------------------------

void SessionRecordingViewModel::onPcm(const QByteArray &piece)
{
    // Once "Finalizar" fixed the recording's length, what the microphone
    // still delivers before it stops belongs to no tramo.
    // A question open on the page changes nothing here: every piece is kept.
    if (_isPaused || _isFinishing || isDisposed())
        return;
    // Goes in before `cutClosedWindows` below, so a window that this piece closes already holds
    // its last bytes.
    _feed->appendLive(piece);
    _recordedBytes += piece.size();
    // Once the raw recording has missed a piece it is not appended to again:
    // a recovery after a crash must find it whole up to where it ends.
    if (_sesionId && !_storeFailed)
        core::spawn(keepPcm(*_sesionId, piece), "SessionRecordingViewModel.appendPcm");
    // Kept to see whether this piece passed a whole second: from 1,980 to 2,020 ms the second goes
    // from 1 to 2 and is noted, from 2,020 to 2,060 it is not.
    const qint64 before = _elapsedMs;
    // One second is 32,000 bytes, so 16,000 bytes give 500 ms. Worked out from the total and not
    // added up piece by piece, so rounding does not build up. Time is what was kept, so a pause
    // adds nothing.
    _elapsedMs = _recordedBytes * 1000 / 32'000;
    // Audio kept in memory only is lost with a crash; the store notes how far
    // it went each second, so that the loss can be told with its length.
    if (_sesionId && _storeFailed && _elapsedMs / 1000 != before / 1000)
        _s.store->noteHeardUntil(*_sesionId, _elapsedMs);
    _meter.feed(piece);
    // No end is passed, because the length of a live recording is not known while it runs.
    _feed->cutClosedWindows(_elapsedMs, std::nullopt);
    notifyListeners();
}

void SessionRecordingViewModel::onFilePosition(qint64 positionMs)
{
    if (isDisposed())
        return;
    // Set to the position and not added to, since the player says where it is. For a file this
    // takes the place of the byte count.
    _elapsedMs = positionMs;
    _feed->cutClosedWindows(positionMs, fileDurationMs());
    notifyListeners();
}

// ---- Tramos --------------------------------------------------------------------------------

TramoFeed::Hooks SessionRecordingViewModel::feedHooks()
{
    // The feed may outlive this page (its last tramos go on after the page
    // went): each hook first checks the page is still there.
    const QPointer<SessionRecordingViewModel> self(this);
    TramoFeed::Hooks hooks;
    // Marks the tramo in the transcript as soon as the queue has it, so the page shows it as
    // waiting before any answer comes.
    hooks.queued = [self](int indice) {
        if (!self)
            return;
        self->_transcript.markQueued(indice, self->tramoMs());
        self->notifyListeners();
    };
    // A step that works takes back an error about the manifest, if one is showing. Other errors
    // stay, since this success says nothing about them.
    hooks.stepDone = [self] {
        if (self && self->_error && mentionsManifest(*self->_error)) {
            self->setError(std::nullopt);
            self->notifyListeners();
        }
    };
    hooks.storeFailed = [self](std::exception_ptr failure) {
        if (self)
            self->onStoreFailed(failure);
    };
    // Failures about the manifest are not shown to the user; the rest replace the current error.
    hooks.stepFailed = [self](std::exception_ptr failure) {
        if (self && !mentionsManifest(failure)) {
            self->setError(recordingErrorText(failure));
            self->notifyListeners();
        }
    };
    return hooks;
}

// Plans all the windows first, so the page lists them from the start, and then hands them over one
// by one in order.
core::Task<> SessionRecordingViewModel::immediateRun()
{
    const auto guard = aliveGuard();
    if (!_wavInfo)
        throw RecordingStateError("No hay un archivo WAV.");
    const qint64 duration = _wavInfo->durationMs();
    const std::vector<int> planned =
        TramoPlan::remainingIndices(0, duration, TramoPlan::kImmediateNominalMs);
    _transcript.addPlanned(planned, TramoPlan::kImmediateNominalMs, duration);
    notifyListeners();
    for (int indice : planned) {
        // Waits for room before cutting each window, so a long file is not put into the queue all
        // at once.
        co_await _s.queue->waitForCapacity();
        if (!guard || isDisposed())
            co_return;
        const TramoWindow window = TramoPlan::window(indice, TramoPlan::kImmediateNominalMs, duration);
        co_await _feed->enqueueWindow(window, duration);
        if (!guard || isDisposed())
            co_return;
        // Moves on only after the window has been handed over, so when the run stops here the feed
        // still points at the first one left: after index 2 it stands at 3.
        _feed->setNextIndex(indice + 1);
        // In this mode the time is how far the file has been handed over, not how much was heard,
        // and `audioProgress` is drawn from it.
        _elapsedMs = window.audioFinMs;
        notifyListeners();
    }
}

// Nothing awaits this run in `start`, so its errors are turned into `_error` here. As in the
// feed's hook, those about the manifest are not shown.
core::Task<> SessionRecordingViewModel::guardedImmediateRun()
{
    const auto guard = aliveGuard();
    try {
        co_await immediateRun();
    } catch (...) {
        if (!guard)
            co_return;
        if (!mentionsManifest(std::current_exception())) {
            setError(recordingErrorText(std::current_exception()));
            notifyListeners();
        }
    }
}

// ---- Queue, health --------------------------------------------------------------------------

void SessionRecordingViewModel::onQueueChanged()
{
    if (isDisposed())
        return;
    // The answers go in first, so the single repaint at the end shows the new text and the new
    // timer state together.
    _transcript.applyAnswers(_s.queue->items());
    syncSlowTimer();
    notifyListeners();
}

// Keeps the page repainting every `kSlowRepaintMs` while a tramo is pending or uploading, so what
// it reads from the queue, such as `showSlowConnectionBanner`, is asked again even when the queue
// reports no change. With nothing waiting, or once finishing, the timer stops.
void SessionRecordingViewModel::syncSlowTimer()
{
    bool waiting = false;
    if (!_isFinishing) {
        const QList<TramoUpload> items = _s.queue->items();
        waiting = std::any_of(items.cbegin(), items.cend(), [](const TramoUpload &item) {
            return item.state == TramoQueueState::pendiente || item.state == TramoQueueState::subiendo;
        });
    }
    if (!waiting) {
        _slowTimer.cancel();
        return;
    }
    // A timer already running is left alone; starting it anew at each queue change would keep
    // pushing its next tick back.
    if (!_slowTimer.isActive())
        _slowTimer = _s.scheduler->every(kSlowRepaintMs, [this] {
            // Finishing can begin between two queue changes, so the tick checks for itself and
            // stops.
            if (_isFinishing) {
                _slowTimer.cancel();
                return;
            }
            notifyListeners();
        });
}

void SessionRecordingViewModel::onHealth(CaptureHealth health)
{
    if (isDisposed())
        return;
    // Stays true from the first live sound on; `showCaptureSkeleton` relies on that.
    if (health == CaptureHealth::live)
        _micWentLive = true;
    notifyListeners();
    // `_promptOpen` keeps a microphone that fails repeatedly from stacking questions on the page.
    if (health == CaptureHealth::failed && !esArchivo() && !_promptOpen)
        core::spawn(captureFailedPrompt(), "SessionRecordingViewModel.captureFailedPrompt");
}

// Asks what to do about a failed microphone. Confirming retries the capture, declining goes on to
// the question of how to stop, and no answer closes the matter until the next failure is reported.
core::Task<> SessionRecordingViewModel::captureFailedPrompt()
{
    if (_promptOpen)
        co_return;
    const auto guard = aliveGuard();
    // Set before the first wait; otherwise a second failure during the change of window would open
    // a second question.
    _promptOpen = true;
    if (isMiniWindow()) {
        co_await exitMiniWindow();
        if (!guard)
            co_return;
    }
    const core::DialogRequest request = aboutThisRecording(RecordingQuestions::captureFailed(!_s.capture || _s.capture->microphoneFound()));
    // Covered by another page, the recording speaks when it is on screen again.
    const std::optional<core::DialogResponse> response = co_await askOnPage(*_s.dialogs, request);
    if (!guard)
        co_return;
    if (response && response->confirmed) {
        // The flag stays up until the retry has come back, so a failure reported meanwhile does
        // not open another question on top.
        co_await retryCapture();
        if (guard)
            _promptOpen = false;
        co_return;
    }
    if (response && !response->confirmed) {
        // The user may also turn down the question of how to stop, and the page then stays with a
        // dead microphone; that case is caught below.
        co_await minimize();
        if (!guard)
            co_return;
        // Must be lowered before asking again, because the call below returns at once while it is
        // up.
        _promptOpen = false;
        if (!isDisposed() && captureFailed() && !_isFinishing && !_ended)
            co_await captureFailedPrompt();
        co_return;
    }
    _promptOpen = false;
}

// ---- User actions --------------------------------------------------------------------------

core::Task<> SessionRecordingViewModel::togglePause()
{
    const auto guard = aliveGuard();
    // Changed before the source is told, so `onPcm` drops pieces from this moment on and not only
    // when the microphone has stopped.
    _isPaused = !_isPaused;
    notifyListeners();
    if (esArchivo()) {
        if (_emulator) {
            if (_isPaused)
                co_await _emulator->pause();
            else
                co_await _emulator->play();
        }
    } else if (_isPaused) {
        co_await _s.capture->pause();
    } else {
        co_await _s.capture->resume();
    }
    if (!guard)
        co_return;
    if (_s.liveActivity)
        _s.liveActivity->update(_isPaused, _elapsedMs);
    notifyListeners();
}

core::Task<> SessionRecordingViewModel::retryCapture()
{
    const auto guard = aliveGuard();
    // The old error goes first, so that the page does not show it while the microphone is being
    // tried again.
    setError(std::nullopt);
    notifyListeners();
    co_await _s.capture->retry();
    if (guard)
        notifyListeners();
}

void SessionRecordingViewModel::setCaptureSystemAudio(bool value)
{
    if (!supportsSystemAudioCapture() || value == _s.capture->captureSystemAudio())
        return;
    _s.capture->setCaptureSystemAudio(value);
    notifyListeners();
}

void SessionRecordingViewModel::toggleCaptureSystemAudio()
{
    setCaptureSystemAudio(!captureSystemAudio());
}

core::Task<> SessionRecordingViewModel::setSpeed(double speed)
{
    _speed = speed;
    notifyListeners();
    if (_emulator)
        co_await _emulator->setSpeed(speed);
}

// Asks how to stop and then stops that way. No answer leaves the recording as it was.
core::Task<> SessionRecordingViewModel::minimize()
{
    if (_isFinishing)
        co_return;
    const auto guard = aliveGuard();
    const std::optional<Stop> how = co_await askToStop();
    // Tested again because a finish can begin, or the page go, while the question is open.
    if (!guard || isDisposed() || !how || _isFinishing)
        co_return;
    // A finish that failed keeps the page, and the recording goes on.
    co_await stop(*how, Then::followRecording);
}

core::Task<> SessionRecordingViewModel::loadPatientContext()
{
    if (_contextLoaded)
        co_return;
    // Set before the request and not taken back on failure, so the patient is asked for once per
    // page and two callers do not both ask.
    _contextLoaded = true;
    const std::optional<QString> id = patientIdForStore();
    if (!id || !_s.pacientes)
        co_return;
    const auto guard = aliveGuard();
    try {
        const QString pacienteId = *id;
        const models::PacienteListaDto paciente = co_await _s.pacientes->get(pacienteId);
        if (!guard || isDisposed())
            co_return;
        const PatientRecap recap = PatientRecap::of(paciente);
        _noteStyleLabel = recap.noteStyleLabel;
        _lastSessionSummary = recap.lastSessionSummary;
        notifyListeners();
    } catch (...) {
        // The header simply lacks the two texts.
    }
}

core::Task<> SessionRecordingViewModel::enterMiniWindow()
{
    if (_s.window)
        co_await _s.window->enterMiniMode();
}

core::Task<> SessionRecordingViewModel::exitMiniWindow()
{
    if (_s.window && _s.window->miniMode())
        co_await _s.window->exitMiniMode();
}

core::Task<> SessionRecordingViewModel::startWindowDrag()
{
    if (_s.window)
        co_await _s.window->startDragging();
}

// Takes callbacks away first, then stops the source, then settles the recording that is left.
// Several callbacks hold a bare `this`, so one left registered would reach a destroyed object.
void SessionRecordingViewModel::dispose()
{
    if (_disposedHere)
        return;
    // Raised at once, so a second call, or the destructor's, finds nothing to do.
    _disposedHere = true;
    if (_s.auth && _sessionEndingListener) {
        _s.auth->removeSessionEndingListener(*_sessionEndingListener);
        _sessionEndingListener.reset();
    }
    if (_removeLeaveGuard) {
        _removeLeaveGuard();
        _removeLeaveGuard = {};
    }
    _watchTimer.cancel();
    _slowTimer.cancel();
    disconnect(_lifecycleConnection);
    if (_removeCloseHandler) {
        _removeCloseHandler();
        _removeCloseHandler = {};
    }
    disconnect(_queueConnection);
    if (_s.liveActivity) {
        // The handler is removed before the activity ends, so an action arriving late does not
        // reach this model.
        _s.liveActivity->clearActionHandler(this);
        _s.liveActivity->end();
    }
    _pcmSubscription.cancel();
    _positionSubscription.cancel();
    // An end under way hands the last tramos on by itself, page or not.
    if (!_keeping || _keeping->isSettled())
        _feed->dispose();
    // An immediate run has no player to stop; its loop ends by itself at the next check of the
    // guard.
    if (!esArchivo())
        core::spawn(_s.capture->stop(), "SessionRecordingViewModel.dispose.stop");
    else if (_emulator && !_args.procesarInmediato)
        core::spawn(_emulator->stop(), "SessionRecordingViewModel.dispose.stopFile");
    disconnect(_healthConnection);
    // Every road out asks first, and the session's end and the window's close
    // end the recording before the page goes. What is left (a file, or less
    // than a second heard) goes as a recording cut short, from its folder.
    if (_sesionId && !_isCapturing && !_ended) {
        // A copy for the spawned call, which may go on after this object and its `_sesionId` are
        // gone.
        const QString sesionId = *_sesionId;
        core::spawn(_s.queue->endInterruptedRecording(sesionId), "SessionRecordingViewModel.dispose.endRecording");
    }
    // Comes after the test above, which reads the flag as it was when the page went. Going through
    // `setCapturing` also frees the privacy lock.
    if (_isCapturing)
        setCapturing(false);
    disconnect(_windowConnection);
    if (_s.window && _s.window->miniMode())
        core::spawn(_s.window->exitMiniMode(), "SessionRecordingViewModel.dispose.exitMini");
    // The base goes last, after the steps above have finished with the model's own state.
    core::BaseViewModel::dispose();
}
