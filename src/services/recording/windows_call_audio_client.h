#pragma once

#include "app_export.h"
#include "audio/broadcast_stream.h"
#include "core/async.h"
#include "core/scheduler.h"

#include <QMetaObject>
#include <QPointer>

#include <memory>
#include <stdexcept>

class CallAudioChannel;

// The host answered a control call with an error or did not know the method.
class APP_EXPORT CallAudioChannelError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The application's side of the host's capture channel pair: it asks the host
// to start, pause, resume and stop, and republishes the host's PCM events as a
// stream that lives from one start to the next stop.
class APP_EXPORT WindowsCallAudioClient
{
public:
    static constexpr qint64 kStopTimeoutMs = 2000;

    WindowsCallAudioClient(CallAudioChannel &channel, core::Scheduler &scheduler);
    ~WindowsCallAudioClient();
    WindowsCallAudioClient(const WindowsCallAudioClient &) = delete;
    WindowsCallAudioClient &operator=(const WindowsCallAudioClient &) = delete;

    // Opens a fresh event subscription and asks the host to start; a channel
    // error reaches the caller.
    core::Task<> start(bool captureSystemAudio);
    // Asks the host to stop (at most 2 s) and closes the local stream; never throws.
    core::Task<> stop();
    core::Task<> pause();
    core::Task<> resume();
    core::Task<> setSystemAudioEnabled(bool enabled);

    // The stream of the current capture; throws std::logic_error
    // "WindowsCallAudioClient no iniciado" when none is open.
    std::shared_ptr<PcmStream> pcm() const;

private:
    core::Task<> invokeExpectingTrue(QString method, QVariantMap arguments);
    void cancelSubscription();

    CallAudioChannel &_channel;
    core::Scheduler &_scheduler;
    QMetaObject::Connection _subscription;
    bool _listening = false;
    std::shared_ptr<PcmStream> _controller;
    // Coroutines check it after each suspension (core::OwnerGone once gone).
    core::AliveToken _alive;
};
