#include "host/core/system_audio_channel.h"

#include "host/core/capture_loop.h"

#include <system_error>
#include <thread>

namespace hostcore {

bool DetachedThreadLauncher::launch(std::function<void()> body)
{
    try {
        // "stop" never waits for a run's thread: it ends by itself within a
        // tick, holding only what it shares with the channel.
        std::thread(std::move(body)).detach();
        return true;
    } catch (const std::system_error &) {
        return false;
    }
}

SystemAudioChannel::SystemAudioChannel(Dependencies dependencies)
    : _state(std::make_shared<ChannelState>(std::move(dependencies.poster))),
      _launcher(std::move(dependencies.launcher)),
      _backendFactory(std::move(dependencies.backend)),
      _clockFactory(std::move(dependencies.clock))
{
}

SystemAudioChannel::~SystemAudioChannel()
{
    stop();
    // Device handles belong to the capture threads: give them a tick or so to
    // release them before the program goes on to exit.
    _state->waitForThreads(kThreadEndTimeoutMs);
    _state->clearSink();
    _state->closeDelivery();
}

bool SystemAudioChannel::booleanArgument(const MethodArguments &arguments, const std::string &key)
{
    if (!arguments)
        return true;
    const auto it = arguments->find(key);
    if (it == arguments->end() || !it->second)
        return true;
    return *it->second;
}

MethodAnswer SystemAudioChannel::handleMethodCall(std::string_view method, const MethodArguments &arguments)
{
    if (method == "start")
        return start(booleanArgument(arguments, "captureSystemAudio"));
    if (method == "stop") {
        stop();
        return MethodAnswer::success();
    }
    if (method == "pause") {
        _state->paused.exchange(true);
        return MethodAnswer::success();
    }
    if (method == "resume") {
        _state->paused.exchange(false);
        return MethodAnswer::success();
    }
    if (method == "setSystemAudioEnabled") {
        _state->systemAudioEnabled.exchange(booleanArgument(arguments, "enabled"));
        _state->reopenRequested.exchange(true);
        return MethodAnswer::success();
    }
    return MethodAnswer::notImplemented();
}

void SystemAudioChannel::stop()
{
    _state->running.exchange(false);
    _state->generation.fetch_add(1);
    _state->paused.exchange(false);
}

MethodAnswer SystemAudioChannel::start(bool captureSystemAudio)
{
    stop();
    _state->systemAudioEnabled.exchange(captureSystemAudio);
    _state->paused.exchange(false);
    _state->reopenRequested.exchange(false);
    const std::uint64_t generation = _state->generation.fetch_add(1) + 1;
    _state->running.exchange(true);

    std::shared_ptr<ChannelState> state = _state;
    BackendFactory backendFactory = _backendFactory;
    ClockFactory clockFactory = _clockFactory;
    state->threadStarted();
    const bool launched = _launcher->launch([state, generation, backendFactory, clockFactory] {
        try {
            std::unique_ptr<EndpointBackend> backend = backendFactory();
            std::unique_ptr<PaceClock> clock = clockFactory();
            CaptureLoop loop(state, generation, *backend, *clock);
            loop.run();
        } catch (...) {
            // An exception must not end the program from this thread: the
            // run stops as if its devices could not be prepared.
            if (state->generation.load() == generation)
                state->running.exchange(false);
        }
        state->threadEnded();
    });
    if (!launched) {
        state->threadEnded();
        // No thread records this run: leave it idle rather than let the
        // recording believe audio is coming.
        stop();
        return MethodAnswer::error("No se pudo iniciar la captura de audio del sistema.");
    }
    return MethodAnswer::success();
}

void SystemAudioChannel::listen(ChannelState::Sink sink)
{
    _state->setSink(std::move(sink));
}

void SystemAudioChannel::cancel()
{
    _state->clearSink();
}

} // namespace hostcore
