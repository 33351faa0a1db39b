#pragma once

#include "app_export.h"
#include "audio/broadcast_stream.h"
#include "audio/capture_health.h"
#include "audio/mic_stall_error.h"
#include "audio/recorder_state.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/scheduler.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

// The watchdog between an audio source and its consumer. It opens the source,
// times the first buffer, notices stalls and a closed or failing stream,
// reopens the source a bounded number of times and says how capture stands.
// Every incident goes to the crash sink, so a therapist whose microphone went
// quiet mid-session leaves a trace we can follow up.
class APP_EXPORT PcmStreamGuard : public QObject
{
    Q_OBJECT

public:
    using OpenSource = std::function<core::Task<std::shared_ptr<PcmStream>>()>;
    using CloseSource = std::function<core::Task<>()>;
    using OnChunk = std::function<void(const QByteArray &)>;
    // Receives the incident's text form and where it was raised; may throw.
    using RecordError = std::function<void(const QString &error, const QString &stack)>;

    static constexpr qint64 kFirstBufferTimeoutMs = 3000;
    static constexpr qint64 kStallTimeoutMs = 4000;
    static constexpr qint64 kReopenPauseMs = 300;
    static constexpr qint64 kOpenTimeoutMs = 5000;
    static constexpr qint64 kWatchdogTickMs = 1000;

    struct Inputs {
        OpenSource openSource;
        CloseSource closeSource;
        OnChunk onChunk;
        std::shared_ptr<RecorderStateStream> recorderStates; // may be null: no reports
        int maxAttempts = 2;
        MicStallSource source = MicStallSource::session;
        std::function<void()> onFailed;
        RecordError recordError;
    };

    PcmStreamGuard(Inputs inputs, core::Scheduler &scheduler, const core::Clock &clock, QObject *parent = nullptr);
    ~PcmStreamGuard() override;

    // (Re)starts watching and opens the source; never throws.
    core::Task<> start();
    // Stops watching and goes idle; the owner closes the source.
    core::Task<> stop();
    // Silence during a pause the therapist asked for is not a stall.
    void markPaused();
    void markResumed();

    CaptureHealth health() const { return _health; }
    bool receivedAudio() const { return _receivedAudio; }
    int attempts() const { return _attempts; }

signals:
    void healthChanged(CaptureHealth health);

private:
    core::Task<> attach(int generation);
    core::Task<> recover(QString reason, std::exception_ptr error);
    core::Task<> fail(QString reason, std::exception_ptr error);
    core::Task<> closeQuietly();
    void haltWatch();
    void tick();
    void onChunk(const QByteArray &chunk);
    void onRecorderState(RecorderState state);
    void setHealth(CaptureHealth health);
    void report(const MicStallError &incident);
    void startRecovery(const char *reason, std::exception_ptr error);

    Inputs _inputs;
    core::Scheduler &_scheduler;
    const core::Clock &_clock;

    CaptureHealth _health = CaptureHealth::idle;
    int _attempts = 0;
    int _generation = 0;
    qint64 _startedAt = 0;
    std::optional<qint64> _lastChunkAt;
    std::optional<qint64> _recorderStoppedAt;
    bool _recovering = false;
    bool _stopped = false;
    bool _paused = false;
    bool _receivedAudio = false;

    PcmStream::Subscription _pcmSubscription;
    RecorderStateStream::Subscription _recorderSubscription;
    core::TimerHandle _watchdog;
    core::AliveToken _alive;
};
