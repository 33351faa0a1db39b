/*
 * Joins the session's audio source to a stall guard and publishes the chunks on one stream that
 * outlasts individual starts and stops. The source is settled at construction: the host client
 * when a channel was given, otherwise the microphone. The guard opens and closes it through
 * openSource and closeSource, and its chunks reach _pcm through onChunk. Starting takes the wake
 * lock before the guard runs; stopping ends the guard, closes the source and then lets the lock
 * go. Coroutines check the alive token before they touch members again after a suspension.
 */
#include "services/recording/audio_capture_service.h"

#include "audio/session_pcm_format.h"
#include "core/owner_gone.h"
#include "core/service_locator.h"
#include "platform/call_audio_channel.h"
#include "platform/audio_module.h"
#include "platform/audio_module_recorder.h"
#include "platform/recorder.h"
#include "platform/wake_lock.h"
#include "services/shell/crash_reporting_service.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAudioCapture, "halvora.audio.capture")

AudioCaptureService::AudioCaptureService(Collaborators collaborators, QObject *parent)
    : QObject(parent),
      _hostChannel(collaborators.hostChannel),
      _microphone(std::move(collaborators.microphone)),
      _scheduler(*collaborators.scheduler),
      _wakeLock(collaborators.wakeLock),
      _checkAudio(std::move(collaborators.checkAudio))
{
    // From here on, whether _client exists decides between host and microphone in the other
    // methods.
    if (_hostChannel)
        _client = std::make_unique<WindowsCallAudioClient>(*_hostChannel, _scheduler);

    PcmStreamGuard::Inputs inputs;
    inputs.openSource = [this] { return openSource(); };
    inputs.closeSource = [this] { return closeSource(); };
    // Captures its own share of the stream instead of this, so adding a chunk does not depend on
    // the service.
    inputs.onChunk = [pcm = _pcm](const QByteArray &chunk) { pcm->add(chunk); };
    // The host channel has no recorder states of its own; the microphone has.
    inputs.recorderStates = (!_client && _microphone) ? _microphone->states() : nullptr;
    inputs.maxAttempts = kSessionMaxAttempts;
    inputs.source = MicStallSource::session;
    inputs.recordError = collaborators.recordError ? std::move(collaborators.recordError) : crashReportingSink();
    // Both the scheduler and the clock are dereferenced during construction, so the caller must
    // supply them.
    _guard = std::make_unique<PcmStreamGuard>(std::move(inputs), _scheduler, *collaborators.clock);
    connect(_guard.get(), &PcmStreamGuard::healthChanged, this, &AudioCaptureService::healthChanged);
}

AudioCaptureService *AudioCaptureService::fromLocator()
{
    core::ServiceLocator &locator = core::locator();
    Collaborators c;
    c.hostChannel = locator.isRegistered<CallAudioChannel>() ? &locator.get<CallAudioChannel>() : nullptr;
    if (!c.hostChannel)
        qCInfo(lcAudioCapture) << "No host audio channel: sessions record the microphone alone";
    c.microphone = std::make_unique<AudioModuleRecorder>();
    // The microphone comes from the audio module, and on Linux the host
    // channel's devices do too; the Windows host captures by itself.
#if defined(Q_OS_WIN)
    const bool needsModule = !c.hostChannel;
#else
    const bool needsModule = true;
#endif
    if (needsModule)
        c.checkAudio = [] { AudioModule::program().require(); };
    // Fetched without asking whether they are registered, because the service cannot work without
    // them; the channel and the wake lock may be absent.
    c.scheduler = &locator.get<core::Scheduler>();
    c.clock = &locator.get<core::Clock>();
    c.wakeLock = locator.isRegistered<WakeLock>() ? &locator.get<WakeLock>() : nullptr;
    // Created without a parent, so the caller has to take ownership.
    return new AudioCaptureService(std::move(c));
}

PcmStreamGuard::RecordError AudioCaptureService::crashReportingSink()
{
    return [](const QString &error, const QString &stack) {
        // Throws when no crash reporter is registered; the guard logs that and goes on.
        CrashReportingService &crashReporting = core::locator().get<CrashReportingService>();
        core::spawn(crashReporting.recordError(error, stack), "CrashReportingService.recordError");
    };
}

AudioCaptureService::~AudioCaptureService()
{
    // The guard goes first, while the client and microphone that its callbacks use still exist.
    // The lock is then given back in case stop never finished.
    _guard.reset();
    holdWakeLock(false);
}

core::Task<> AudioCaptureService::start()
{
    holdWakeLock(true);
    co_await _guard->start();
}

core::Task<> AudioCaptureService::stop()
{
    const auto alive = _alive.guard();
    // The guard stops before the source is closed, so the silence that follows is not taken for a
    // stall and answered by reopening.
    co_await _guard->stop();
    core::ensureAlive(alive);
    co_await closeSource();
    core::ensureAlive(alive);
    holdWakeLock(false);
}

core::Task<> AudioCaptureService::pause()
{
    // Marked before the device pauses, so the guard already knows when the chunks cease.
    _guard->markPaused();
    if (_client)
        co_await _client->pause();
    else if (_microphone)
        co_await _microphone->pause();
}

core::Task<> AudioCaptureService::resume()
{
    _guard->markResumed();
    if (_client)
        co_await _client->resume();
    else if (_microphone)
        co_await _microphone->resume();
}

core::Task<> AudioCaptureService::retry()
{
    // Takes no wake lock itself: the one from start stays held until stop or destruction.
    co_await _guard->start();
}

core::Task<bool> AudioCaptureService::ensurePermission()
{
    // Before anything of the session exists, so that the person reads why.
    if (_checkAudio)
        _checkAudio();
    if (_client)
        co_return true;
    // With neither client nor microphone this answers false, whereas microphoneFound answers true.
    co_return _microphone && _microphone->hasPermission();
}

bool AudioCaptureService::microphoneFound() const
{
    return !_microphone || _microphone->hasPermission();
}

void AudioCaptureService::setCaptureSystemAudio(bool value)
{
    if (value == _captureSystemAudio)
        return;
    _captureSystemAudio = value;
    // Without a client the value is just stored; the microphone path does not use it.
    if (_client)
        core::spawn(forwardSystemAudio(value), "AudioCaptureService.captureSystemAudio");
}

core::Task<> AudioCaptureService::forwardSystemAudio(bool enabled)
{
    // No null check is needed: the one caller has tested _client, which is not replaced after
    // construction.
    co_await _client->setSystemAudioEnabled(enabled);
}

core::Task<std::shared_ptr<PcmStream>> AudioCaptureService::openSource()
{
    if (_client) {
        const auto alive = _alive.guard();
        // Passes the current setting, so a change made between sessions takes effect when the
        // source next opens.
        co_await _client->start(_captureSystemAudio);
        core::ensureAlive(alive);
        co_return _client->pcm();
    }
    if (_microphone) {
        RecordConfig config;
        config.sampleRate = session_pcm::kSampleRate;
        config.channels = session_pcm::kChannels;
        co_return co_await _microphone->startStream(config);
    }
    throw RecorderError("No hay una fuente de audio para grabar la sesión.");
}

core::Task<> AudioCaptureService::closeSource()
{
    // Failures end as a debug line, so stop still gets to release the wake lock.
    try {
        if (_client)
            co_await _client->stop();
        else if (_microphone)
            co_await _microphone->stop();
    } catch (...) {
        qCDebug(lcAudioCapture).noquote()
            << QStringLiteral("WindowsCallAudio stop: ") + core::errorText(std::current_exception());
    }
}

void AudioCaptureService::holdWakeLock(bool hold)
{
    // The flag keeps acquire and release paired: two starts in a row acquire once, and a stop
    // without a start releases nothing.
    if (!_wakeLock || hold == _holdingWakeLock)
        return;
    _holdingWakeLock = hold;
    if (hold)
        _wakeLock->acquire();
    else
        _wakeLock->release();
}

#include "moc_audio_capture_service.cpp"
