#pragma once

#include "host/core/system_audio_channel.h"
#include "platform/call_audio_channel.h"

#include <memory>

// The host's system-audio channel as the application sees it: the pair
// "halvora/windows_call_audio/control" and ".../stream" as one in-process
// interface. Method calls and listening run on the UI thread; the capture
// threads' blocks are posted to it and come out as `pcm`, in order.
class QtSystemAudioChannel final : public CallAudioChannel
{
    Q_OBJECT

public:
    // The devices of each capture run, made on its own thread.
    explicit QtSystemAudioChannel(hostcore::SystemAudioChannel::BackendFactory backend,
                                  std::shared_ptr<hostcore::CaptureThreadLauncher> launcher = nullptr,
                                  hostcore::SystemAudioChannel::ClockFactory clock = nullptr,
                                  QObject *parent = nullptr);
    ~QtSystemAudioChannel() override;

    core::Task<std::optional<bool>> invoke(QString method, QVariantMap arguments) override;
    void listen() override;
    void cancel() override;

    const hostcore::ChannelState &state() const { return _channel->state(); }

    // A QVariantMap as the channel reads it: booleans kept, other values
    // marked as not boolean.
    static hostcore::MethodArguments methodArguments(const QVariantMap &arguments);

private:
    std::unique_ptr<hostcore::SystemAudioChannel> _channel;
};
