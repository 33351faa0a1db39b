/*
 * Keeps a capture source running and reports its health. start opens the source through attach,
 * whose subscription feeds onChunk; a stream error, a stream end or a silence found by tick leads
 * to recover, which closes the source, pauses and attaches again until the attempts are used up
 * and fail takes over. Coroutines can be overtaken while suspended: _generation tells them whether
 * a newer start, stop or recovery has replaced them, and _alive whether the object still exists.
 * _recovering admits one recovery at a time.
 */
#include "audio/pcm_stream_guard.h"

#include "utils/with_timeout.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPcmGuard, "halvora.audio.guard")

namespace {
std::exception_ptr stateError(const char *text)
{
    return std::make_exception_ptr(CaptureStateError(text));
}
} // namespace

PcmStreamGuard::PcmStreamGuard(Inputs inputs, core::Scheduler &scheduler, const core::Clock &clock, QObject *parent)
    : QObject(parent), _inputs(std::move(inputs)), _scheduler(scheduler), _clock(clock)
{}

PcmStreamGuard::~PcmStreamGuard()
{
    // Coroutines still suspended check this token when they resume, and return without touching
    // members.
    _alive.kill();
    haltWatch();
}

core::Task<> PcmStreamGuard::start()
{
    const auto alive = _alive.guard();
    haltWatch();
    _stopped = false;
    _paused = false;
    _attempts = 0;
    _receivedAudio = false;
    _lastChunkAt.reset();
    _recorderStoppedAt.reset();
    // The first-buffer limit counts from here, even while the source is still opening.
    _startedAt = _clock.monotonicMs();
    setHealth(CaptureHealth::starting);
    if (_inputs.recorderStates) {
        _recorderSubscription = _inputs.recorderStates->listen(
            [this](const RecorderState &state) { onRecorderState(state); }, [](std::exception_ptr) {});
    }
    _watchdog = _scheduler.every(kWatchdogTickMs, [this] { tick(); });
    const int generation = ++_generation;

    // A catch block cannot contain co_await, so the error is kept and recovery is awaited after
    // it.
    std::exception_ptr openError;
    try {
        co_await attach(generation);
    } catch (...) {
        openError = std::current_exception();
    }
    if (!alive || !openError)
        co_return;
    try {
        co_await recover(QStringLiteral("open"), openError);
    } catch (...) {
        qCDebug(lcPcmGuard).noquote() << QStringLiteral("Mic capture recovery failed: ") +
                core::errorText(std::current_exception());
    }
}

core::Task<> PcmStreamGuard::stop()
{
    _stopped = true;
    ++_generation; // an open or a recovery still under way gives up
    haltWatch();
    // The attempt count and receivedAudio keep their last values until the next start.
    setHealth(CaptureHealth::idle);
    co_return;
}

void PcmStreamGuard::markPaused()
{
    _paused = true;
    _recorderStoppedAt.reset();
}

void PcmStreamGuard::markResumed()
{
    _paused = false;
    _recorderStoppedAt.reset();
    // Both times restart, or a one-minute pause would look like 60000 ms of silence at the next
    // tick and count as a stall.
    _startedAt = _clock.monotonicMs();
    _lastChunkAt = _startedAt;
}

core::Task<> PcmStreamGuard::attach(int generation)
{
    const auto alive = _alive.guard();
    if (!_inputs.openSource)
        throw CaptureStateError("no pcm source");
    std::shared_ptr<PcmStream> stream =
        co_await utils::withTimeout(_scheduler, _inputs.openSource(), kOpenTimeoutMs, "Opening the audio source");
    if (!alive || _stopped || _generation != generation)
        co_return; // a newer start, stop or recovery owns the source now
    if (!stream)
        throw CaptureStateError("no pcm source");
    // Counts the wait for the first chunk from the moment the source is open, not from when
    // opening began.
    _startedAt = _clock.monotonicMs();
    _lastChunkAt.reset();
    // The handlers capture this; the subscription is a member, and cancelling it in haltWatch
    // keeps them from running after destruction.
    _pcmSubscription = stream->listen([this](const QByteArray &chunk) { onChunk(chunk); },
                                      [this](std::exception_ptr error) { startRecovery("streamError", error); },
                                      [this] { startRecovery("streamEnd", stateError("pcm stream ended")); });
}

void PcmStreamGuard::onChunk(const QByteArray &chunk)
{
    // Empty chunks are not audio and must not hold off the stall timeout.
    if (chunk.isEmpty() || _stopped)
        return;
    _lastChunkAt = _clock.monotonicMs();
    _recorderStoppedAt.reset();
    _receivedAudio = true;
    // Arriving audio restores the full number of attempts, so the limit applies to failures with
    // no audio between them.
    _attempts = 0;
    if (_health != CaptureHealth::live)
        setHealth(CaptureHealth::live);
    if (_inputs.onChunk)
        _inputs.onChunk(chunk);
}

void PcmStreamGuard::onRecorderState(RecorderState state)
{
    // During a recovery the source is closed and reopened on purpose, so its reports say nothing
    // about a stall.
    if (_paused || _stopped || _recovering)
        return;
    if (state == RecorderState::record) {
        _recorderStoppedAt.reset();
    } else if (!_recorderStoppedAt) {
        // Only the first report of not recording sets the time; repeated ones do not postpone the
        // timeout.
        _recorderStoppedAt = _clock.monotonicMs();
    }
}

void PcmStreamGuard::tick()
{
    if (_stopped || _recovering || _paused)
        return;
    if (_health != CaptureHealth::starting && _health != CaptureHealth::live && _health != CaptureHealth::recovering)
        return;
    const qint64 now = _clock.monotonicMs();
    // Before any chunk has arrived, silence is measured from _startedAt.
    const qint64 silence = now - _lastChunkAt.value_or(_startedAt);
    const qint64 recorderSilence = _recorderStoppedAt ? now - *_recorderStoppedAt : 0;
    if (_health == CaptureHealth::live) {
        // With a tick each second, a stall is normally noticed between 4 and 5 seconds after the
        // last chunk.
        if (silence >= kStallTimeoutMs || recorderSilence >= kStallTimeoutMs)
            startRecovery("stall", stateError("pcm stalled"));
    } else if (silence >= kFirstBufferTimeoutMs) {
        // In recovering, this catches a source that reopened but delivered nothing; the new round
        // uses up another attempt.
        startRecovery(_health == CaptureHealth::starting ? "firstBuffer" : "restart", stateError("no pcm"));
    }
}

void PcmStreamGuard::startRecovery(const char *reason, std::exception_ptr error)
{
    // Timer and stream callbacks cannot await, so the recovery runs as a separate task.
    core::spawn(recover(QString::fromLatin1(reason), error), "PcmStreamGuard.recover");
}

core::Task<> PcmStreamGuard::recover(QString reason, std::exception_ptr error)
{
    // A trigger during a running recovery is dropped, and a failed guard stays failed until start.
    if (_stopped || _recovering || _health == CaptureHealth::failed)
        co_return;
    const auto alive = _alive.guard();
    _recovering = true;
    try {
        for (;;) {
            if (_stopped || _health == CaptureHealth::failed)
                break;
            // With a limit of 2 and every reopening failing, rounds one and two try the source and
            // round three ends in fail, with the first reason and the latest error.
            if (_attempts >= _inputs.maxAttempts) {
                co_await fail(reason, error);
                break;
            }
            ++_attempts;
            setHealth(CaptureHealth::recovering);
            report(MicStallError(_inputs.source, reason, _attempts));

            // Makes an open still pending from earlier give up, and lets this round see after its
            // pause whether it was itself overtaken.
            const int generation = ++_generation;
            // Cancelled before closing, so the old stream can neither deliver chunks nor announce
            // its end meanwhile.
            _pcmSubscription.cancel();
            co_await closeQuietly();
            if (!alive)
                co_return;
            co_await _scheduler.sleep(kReopenPauseMs);
            if (!alive)
                co_return;
            if (_stopped || _generation != generation)
                break; // stopped, or a newer start took over

            std::exception_ptr attachError;
            try {
                co_await attach(generation);
            } catch (...) {
                attachError = std::current_exception();
            }
            if (!alive)
                co_return;
            // An attached source leaves the health at recovering; the first chunk makes it live.
            if (!attachError)
                break;
            error = attachError;
        }
    } catch (...) {
        // Left set, the flag would block every later recovery.
        if (alive)
            _recovering = false;
        throw;
    }
    if (alive)
        _recovering = false;
}

core::Task<> PcmStreamGuard::fail(QString reason, std::exception_ptr error)
{
    const auto alive = _alive.guard();
    // Set before the first await, so triggers arriving while the source closes are ignored.
    setHealth(CaptureHealth::failed);
    report(MicStallError(_inputs.source, reason, _attempts));
    qCDebug(lcPcmGuard).noquote() << QStringLiteral("Mic capture failed after ") + core::errorText(error);
    // A failed guard delivers nothing and watches nothing until it is started again.
    _watchdog.cancel();
    _pcmSubscription.cancel();
    co_await closeQuietly();
    if (!alive)
        co_return;
    // Called last, when the attempt to close the source is over.
    if (_inputs.onFailed)
        _inputs.onFailed();
}

core::Task<> PcmStreamGuard::closeQuietly()
{
    if (!_inputs.closeSource)
        co_return;
    try {
        co_await _inputs.closeSource();
    } catch (...) {
        // Releasing a source that already broke is allowed to fail.
    }
}

void PcmStreamGuard::haltWatch()
{
    _watchdog.cancel();
    _recorderSubscription.cancel();
    _pcmSubscription.cancel();
}

void PcmStreamGuard::setHealth(CaptureHealth health)
{
    if (_health == health)
        return;
    // Stored before the signal, so a slot that calls health() reads the new value.
    _health = health;
    emit healthChanged(health);
}

void PcmStreamGuard::report(const MicStallError &incident)
{
    const QString text = incident.toString();
    qCDebug(lcPcmGuard).noquote() << text;
    try {
        // A missing sink takes the same path as one that throws: it is logged and the recovery
        // goes on.
        if (!_inputs.recordError)
            throw std::logic_error("no crash sink was given");
        _inputs.recordError(text,
                            QStringLiteral("PcmStreamGuard.recover (") + micStallSourceName(_inputs.source) +
                                QStringLiteral(" capture)"));
    } catch (...) {
        qCDebug(lcPcmGuard).noquote() << QStringLiteral("Crash sink unavailable for a capture incident: ") +
                core::errorText(std::current_exception());
    }
}

#include "moc_pcm_stream_guard.cpp"
