#pragma once

#include "host/core/endpoint_backend.h"

#include <atomic>
#include <chrono>
#include <cstdint>

struct pa_context;
struct pa_mainloop;
struct pa_stream;

namespace hostcore {

// The capture thread's devices on Linux, through a PulseAudio server (or
// PipeWire's): the default source as the microphone, the default sink's
// monitor as what the computer plays. Samples come as 32-bit float at the
// device's own rate and channel count, so the core converts and resamples
// them as it does on Windows. The connection's main loop is run by the
// capture thread itself, so no thread of PulseAudio's is started.
class PulseEndpointBackend final : public EndpointBackend
{
public:
    PulseEndpointBackend();
    ~PulseEndpointBackend() override;

    bool beginThread() override;
    void endThread() override;
    void watchDevices(std::atomic<bool> *reopenRequested) override;
    bool open(Endpoint endpoint, DeviceRole role) override;
    void close(Endpoint endpoint) override;
    bool isOpen(Endpoint endpoint) const override;
    EndpointFormat format(Endpoint endpoint) const override;
    CapturedPacket nextPacket(Endpoint endpoint) override;
    void releasePacket(Endpoint endpoint, std::uint32_t frames) override;

private:
    struct Stream {
        pa_stream *stream = nullptr;
        EndpointFormat format;
        bool peeked = false;
    };

    Stream &slot(Endpoint endpoint) { return endpoint == Endpoint::microphone ? _microphone : _system; }
    const Stream &slot(Endpoint endpoint) const { return endpoint == Endpoint::microphone ? _microphone : _system; }

    bool ensureContext();
    void dropContext();
    void dispatchPending();
    template<typename Done>
    bool pumpUntil(Done done, std::chrono::milliseconds timeout);
    static void onSubscription(pa_context *context, int eventType, std::uint32_t index, void *self);

    pa_mainloop *_mainloop = nullptr;
    pa_context *_context = nullptr;
    std::chrono::steady_clock::time_point _nextConnectAttempt{};
    std::atomic<bool> *_reopenRequested = nullptr;
    Stream _microphone;
    Stream _system;
};

} // namespace hostcore
