#pragma once

#include "app_export.h"
#include "audio/broadcast_stream.h"
#include "audio/capture_health.h"
#include "audio/pcm_stream_guard.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/scheduler.h"
#include "services/recording/windows_call_audio_client.h"

#include <QObject>

#include <functional>
#include <memory>

class CallAudioChannel;
class Recorder;
class WakeLock;

// The raw audio of a recorded session, as one endless stream of PCM pieces
// (16 kHz mono, signed 16-bit). The host mixes the therapist's microphone with
// the computer's own output, so both sides of an online session are captured;
// where no host channel exists the microphone alone is recorded. A stall guard
// watches the source and reopens it when it goes quiet.
class APP_EXPORT AudioCaptureService : public QObject
{
    Q_OBJECT

public:
    static constexpr int kSessionMaxAttempts = 2;

    struct Collaborators {
        CallAudioChannel *hostChannel = nullptr; // not owned; none: microphone only
        std::unique_ptr<Recorder> microphone;    // owned; used when there is no host channel
        core::Scheduler *scheduler = nullptr;
        const core::Clock *clock = nullptr;
        WakeLock *wakeLock = nullptr;            // not owned; may be none
        PcmStreamGuard::RecordError recordError; // the crash sink; none: CrashReportingService
        // Throws RecorderError when this program cannot record at all (its
        // audio module is missing or from another build); none: it can.
        std::function<void()> checkAudio;
    };

    explicit AudioCaptureService(Collaborators collaborators, QObject *parent = nullptr);
    // The application's capture: the host channel, scheduler, clock and wake
    // lock registered in the service locator, and a microphone recorder of its own.
    static AudioCaptureService *fromLocator();
    // Hands capture incidents to the registered CrashReportingService.
    static PcmStreamGuard::RecordError crashReportingSink();
    ~AudioCaptureService() override;

    core::Task<> start();
    core::Task<> stop();
    core::Task<> pause();
    core::Task<> resume();
    // Starts again after a failure; the attempts count from zero.
    core::Task<> retry();
    // Whether the session can be recorded; throws RecorderError, with what
    // the person should read, when this program cannot record at all.
    core::Task<bool> ensurePermission();

    // Every piece of session PCM; never closed. A recording listens once and
    // cancels its subscription when it ends.
    std::shared_ptr<PcmStream> pcm() const { return _pcm; }

    bool captureSystemAudio() const { return _captureSystemAudio; }
    // Forwarded to the host at once (without waiting for its answer) and sent
    // again with the next start.
    void setCaptureSystemAudio(bool value);

    // Whether this computer has a microphone at all (a default input device);
    // true where only the host knows.
    bool microphoneFound() const;
    CaptureHealth health() const { return _guard->health(); }
    const PcmStreamGuard &guard() const { return *_guard; }

signals:
    void healthChanged(CaptureHealth health);

private:
    core::Task<std::shared_ptr<PcmStream>> openSource();
    core::Task<> closeSource();
    core::Task<> forwardSystemAudio(bool enabled);
    void holdWakeLock(bool hold);

    CallAudioChannel *_hostChannel;
    std::unique_ptr<Recorder> _microphone;
    core::Scheduler &_scheduler;
    WakeLock *_wakeLock;
    std::function<void()> _checkAudio;
    std::unique_ptr<WindowsCallAudioClient> _client;
    std::shared_ptr<PcmStream> _pcm = PcmStream::create();
    std::unique_ptr<PcmStreamGuard> _guard;
    bool _captureSystemAudio = true;
    bool _holdingWakeLock = false;
    // Coroutines check it after each suspension (core::OwnerGone once gone).
    core::AliveToken _alive;
};
