#pragma once

#include "app_export.h"
#include "audio/broadcast_stream.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/scheduler.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class WakeLock;

// Plays a WAV file back as if it were a live session, without a sound: a clock
// that publishes the play position every 100 ms, stops at the file's length,
// and can be paused, resumed, stopped and sped up. The recording screen cuts
// the file's tramos as the position passes their ends.
class APP_EXPORT FileSesionEmulatorService
{
public:
    using Position = std::chrono::microseconds;
    using PositionStream = BroadcastStream<Position>;
    static constexpr qint64 kTickMs = 100;

    struct Collaborators {
        core::Scheduler *scheduler = nullptr;
        const core::Clock *clock = nullptr;
        WakeLock *wakeLock = nullptr; // none: the computer may sleep
    };

    explicit FileSesionEmulatorService(Collaborators collaborators);
    // The scheduler, clock and wake lock of the service locator.
    static FileSesionEmulatorService *fromLocator();
    ~FileSesionEmulatorService();

    core::Task<> load(QString path);
    core::Task<> play();
    core::Task<> pause();
    core::Task<> stop();
    core::Task<> setSpeed(double speed);

    // Every published position; never closed.
    std::shared_ptr<PositionStream> position() const { return _position; }

    Position duration() const { return _duration; }
    Position basePosition() const { return _basePosition; }
    bool isPlaying() const { return _playing; }
    double speed() const { return _speed; }
    // The position now: while playing, the base plus the stopwatch's time at
    // the current speed.
    Position currentPosition() const;
    bool holdsWakeLock() const { return _wakeLockHeld; }

private:
    void _startClock();
    void _stopClock();
    void _tick();
    void _pauseNow();
    void _holdWakeLock(bool hold);

    core::Scheduler &_scheduler;
    const core::Clock &_clock;
    WakeLock *_wakeLock;
    std::shared_ptr<PositionStream> _position = PositionStream::create();
    Position _duration{0};
    Position _basePosition{0};
    bool _playing = false;
    double _speed = 1.0;
    // The stopwatch of the current run: its start on the monotonic clock.
    std::optional<qint64> _runStartedMs;
    core::TimerHandle _timer;
    bool _wakeLockHeld = false;
};
