/*
 * Emulates playback by arithmetic on the monotonic clock: the position is a stored base plus the
 * time of the current run multiplied by the speed. The repeating timer only publishes that value
 * and detects the end of the file, so a late tick delays a notice but adds no drift. Pausing folds
 * the finished run into the base, and changing the speed uses the same step before it starts a new
 * run.
 */
#include "services/recording/file_sesion_emulator_service.h"

#include "core/service_locator.h"
#include "platform/native_path.h"
#include "platform/wake_lock.h"
#include "services/recording/wav_duration_io.h"

#include <cmath>
#include <filesystem>

FileSesionEmulatorService::FileSesionEmulatorService(Collaborators collaborators)
    : _scheduler(*collaborators.scheduler), _clock(*collaborators.clock), _wakeLock(collaborators.wakeLock)
{
}

FileSesionEmulatorService *FileSesionEmulatorService::fromLocator()
{
    core::ServiceLocator &locator = core::locator();
    Collaborators c;
    c.scheduler = &locator.get<core::Scheduler>();
    c.clock = &locator.get<core::Clock>();
    // The wake lock is optional: when it is null, _holdWakeLock() returns at once and playback
    // goes on without it.
    c.wakeLock = locator.isRegistered<WakeLock>() ? &locator.get<WakeLock>() : nullptr;
    return new FileSesionEmulatorService(c);
}

FileSesionEmulatorService::~FileSesionEmulatorService()
{
    // The timer's callback captures this, so it is cancelled before the members go away.
    _stopClock();
    _holdWakeLock(false);
}

FileSesionEmulatorService::Position FileSesionEmulatorService::currentPosition() const
{
    if (!_playing || !_runStartedMs)
        return _basePosition;
    // With a base of 2 s, 1500 ms elapsed and speed 2, this gives 1,500,000 µs, then 3,000,000 µs,
    // so the position is 5 s.
    const qint64 elapsedMicros = (_clock.monotonicMs() - *_runStartedMs) * 1000;
    return _basePosition + Position(std::llround(double(elapsedMicros) * _speed));
}

core::Task<> FileSesionEmulatorService::load(QString path)
{
    // 1.
    _holdWakeLock(true);
    // 2.
    _stopClock();
    // 3.
    const std::optional<std::chrono::milliseconds> length =
        readWavDuration(nativePath(path));
    // A length that can't be read becomes 0, which _tick() treats as having no end.
    _duration = length ? Position(*length) : Position(0);
    _basePosition = Position(0);
    _playing = false;
    // 4.
    _position->add(Position(0));
    co_return;
}

core::Task<> FileSesionEmulatorService::play()
{
    if (_playing)
        co_return;
    // 1.
    _playing = true;
    _runStartedMs = _clock.monotonicMs();
    // 2.
    _timer = _scheduler.every(kTickMs, [this] { _tick(); });
    co_return;
}

void FileSesionEmulatorService::_tick()
{
    const Position now = currentPosition();
    // Without a known length the run goes on until it is paused or stopped.
    if (_duration <= Position(0) || now < _duration) {
        _position->add(now);
        return;
    }
    // The exact length is published, not the overshoot: with 1050 ms of audio, a tick at 1100 ms
    // reports 1050.
    _position->add(_duration);
    _basePosition = _duration;
    _runStartedMs.reset();
    _playing = false;
    _timer.cancel();
}

void FileSesionEmulatorService::_pauseNow()
{
    if (!_playing)
        return;
    // Must come before the reset below, because without a run start currentPosition() returns the
    // old base and the run's time would be lost.
    _basePosition = currentPosition();
    _runStartedMs.reset();
    _playing = false;
    _timer.cancel();
}

core::Task<> FileSesionEmulatorService::pause()
{
    _pauseNow();
    co_return;
}

void FileSesionEmulatorService::_stopClock()
{
    // Leaves _playing and _basePosition alone; load() and stop() set them themselves.
    _timer.cancel();
    _runStartedMs.reset();
}

core::Task<> FileSesionEmulatorService::stop()
{
    _stopClock();
    _basePosition = Position(0);
    _playing = false;
    _position->add(Position(0));
    _holdWakeLock(false);
    co_return;
}

core::Task<> FileSesionEmulatorService::setSpeed(double speed)
{
    if (_playing) {
        // The time already played keeps the rate it was played at.
        _pauseNow();
        _speed = speed;
        // Starts a new run from the folded base: 10 s at speed 1 followed by 4 s at speed 2 gives
        // 18 s.
        co_await play();
    } else {
        _speed = speed;
    }
}

void FileSesionEmulatorService::_holdWakeLock(bool hold)
{
    // Skipping a repeated request keeps acquire and release paired.
    if (!_wakeLock || hold == _wakeLockHeld)
        return;
    try {
        if (hold)
            _wakeLock->acquire();
        else
            _wakeLock->release();
        // Reached only when the call did not throw, so a failed acquire is tried again at the next
        // request.
        _wakeLockHeld = hold;
    } catch (...) {
        // Keeping the computer awake never stops the playback.
    }
}
