#pragma once

#include "host/core/channel_state.h"
#include "host/core/endpoint_backend.h"
#include "host/core/pacer.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace hostcore {

// Starts the thread of one capture run. The product starts a detached
// std::thread; tests run the body when they choose.
class CaptureThreadLauncher
{
public:
    virtual ~CaptureThreadLauncher() = default;
    // False when the system refuses a new thread.
    virtual bool launch(std::function<void()> body) = 0;
};

class DetachedThreadLauncher final : public CaptureThreadLauncher
{
public:
    bool launch(std::function<void()> body) override;
};

// The arguments of a method call as they arrived: nothing when they are not a
// map; otherwise each key with its boolean value, or nothing when the value is
// not a boolean.
using MethodArguments = std::optional<std::map<std::string, std::optional<bool>>>;

// The answer to a method call.
struct MethodAnswer {
    enum class Kind {
        success,         // answered true
        notImplemented,  // a method the channel does not know
        error,           // the capture could not be started
    };
    Kind kind = Kind::success;
    std::string message;

    static MethodAnswer success() { return {Kind::success, {}}; }
    static MethodAnswer notImplemented() { return {Kind::notImplemented, {}}; }
    static MethodAnswer error(std::string text) { return {Kind::error, std::move(text)}; }
};

// The host's system-audio channel: the recording client's methods "start",
// "stop", "pause", "resume" and "setSystemAudioEnabled", the capture runs
// they control, and the delivery of the blocks to the listening application
// on the platform thread.
class SystemAudioChannel
{
public:
    static constexpr std::string_view kControlChannel = "halvora/windows_call_audio/control";
    static constexpr std::string_view kStreamChannel = "halvora/windows_call_audio/stream";

    // How long the channel's destruction gives running capture threads to end.
    static constexpr int kThreadEndTimeoutMs = 200;

    using BackendFactory = std::function<std::unique_ptr<EndpointBackend>()>;
    using ClockFactory = std::function<std::unique_ptr<PaceClock>()>;

    struct Dependencies {
        std::shared_ptr<CaptureThreadLauncher> launcher;
        BackendFactory backend;
        ClockFactory clock;
        ChannelState::Poster poster;
    };

    explicit SystemAudioChannel(Dependencies dependencies);
    ~SystemAudioChannel();

    SystemAudioChannel(const SystemAudioChannel &) = delete;
    SystemAudioChannel &operator=(const SystemAudioChannel &) = delete;

    MethodAnswer handleMethodCall(std::string_view method, const MethodArguments &arguments);

    // The stream's listen and cancel: blocks reach `sink` only in between.
    void listen(ChannelState::Sink sink);
    void cancel();

    // Ends the current run without waiting for its thread.
    void stop();

    // The state the capture threads share (tests read the flags from it).
    const ChannelState &state() const { return *_state; }

    // The boolean argument `key`, true unless the arguments are a map holding
    // a boolean there.
    static bool booleanArgument(const MethodArguments &arguments, const std::string &key);

private:
    MethodAnswer start(bool captureSystemAudio);

    std::shared_ptr<ChannelState> _state;
    std::shared_ptr<CaptureThreadLauncher> _launcher;
    BackendFactory _backendFactory;
    ClockFactory _clockFactory;
};

} // namespace hostcore
