#pragma once

#include "host/core/channel_state.h"
#include "host/core/endpoint_backend.h"
#include "host/core/pacer.h"
#include "host/core/sample_buffer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace hostcore {

// The body of one capture thread: records the microphone and, while enabled,
// the system sound, and hands a mixed block to the channel every 20 ms until
// its run is over. It owns its devices and buffers; with the channel it
// shares only the flags, the run counter and the delivery of blocks.
class CaptureLoop
{
public:
    CaptureLoop(std::shared_ptr<ChannelState> state, std::uint64_t generation, EndpointBackend &backend,
                PaceClock &clock);

    // Runs until the run ends; the thread ends when it returns.
    void run();

    // The samples waiting in each source's buffer (tests and benchmarks).
    const SampleBuffer &microphoneBuffer() const { return _microphone; }
    const SampleBuffer &systemBuffer() const { return _system; }
    std::uint64_t blocksEmitted() const { return _blocksEmitted; }

    // One read of an endpoint into its buffer: every captured packet to mono,
    // resampled to 16 kHz, then the buffer capped. A lost device is closed.
    void readEndpoint(Endpoint endpoint, SampleBuffer &buffer);

private:
    bool isCurrent() const;
    bool openMicrophone();
    bool openSystemSound();
    void openBoth();
    void closeBoth();
    void emitBlocks(int count);

    std::shared_ptr<ChannelState> _state;
    const std::uint64_t _generation;
    EndpointBackend &_backend;
    Pacer _pacer;
    SampleBuffer _microphone;
    SampleBuffer _system;
    std::vector<float> _mono;
    std::vector<float> _resampled;
    std::uint64_t _blocksEmitted = 0;
};

} // namespace hostcore
