#pragma once

#include "host/core/channel_state.h"
#include "host/core/endpoint_backend.h"
#include "host/core/pacer.h"
#include "host/core/sample_buffer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace hostcore {

// The body of one capture thread: records the microphone and, while enabled,
// the system sound, and hands a mixed block to the channel every 20 ms until
// its run is over. It owns its devices and buffers; with the channel it
// shares only the flags, the run counter and the delivery of blocks.
//
// A source that delivers nothing is padded with silence, with one exception:
// the microphone. A session recorded without the therapist's microphone is
// not a session, so once the microphone has delivered nothing for a while
// (missing, gone with the sound server, suspended) no blocks leave at all,
// and the application's stall guard sees what happened instead of minutes
// of padding. Blocks come again as soon as the microphone does.
class CaptureLoop
{
public:
    // How long the microphone may deliver nothing before blocks stop: a
    // reopen after a device change stays inside it and leaves no gap.
    static constexpr std::int64_t kMicrophoneQuietNs = 1'000'000'000;

    CaptureLoop(std::shared_ptr<ChannelState> state, std::uint64_t generation, EndpointBackend &backend,
                PaceClock &clock);

    // Runs until the run ends; the thread ends when it returns.
    void run();

    // The samples waiting in each source's buffer (tests and benchmarks).
    const SampleBuffer &microphoneBuffer() const { return _microphone; }
    const SampleBuffer &systemBuffer() const { return _system; }
    std::uint64_t blocksEmitted() const { return _blocksEmitted; }
    // Whether blocks leave: the microphone's buffer holds a block, or it
    // delivered within kMicrophoneQuietNs.
    bool microphoneDelivering() const;

    // One read of an endpoint into its buffer: every captured packet to mono,
    // resampled to 16 kHz, then the buffer capped. A lost device is closed.
    // True when the device handed over any frames (silent ones included).
    bool readEndpoint(Endpoint endpoint, SampleBuffer &buffer);

private:
    bool isCurrent() const;
    bool openMicrophone();
    bool openSystemSound();
    void openBoth();
    void closeBoth();
    void readMicrophone();
    void emitBlocks(int count);
    void holdBack();

    std::shared_ptr<ChannelState> _state;
    const std::uint64_t _generation;
    EndpointBackend &_backend;
    PaceClock &_clock;
    Pacer _pacer;
    // When the microphone last handed over frames; none since the run began.
    std::optional<std::int64_t> _microphoneHeardAtNs;
    SampleBuffer _microphone;
    SampleBuffer _system;
    std::vector<float> _mono;
    std::vector<float> _resampled;
    std::uint64_t _blocksEmitted = 0;
};

} // namespace hostcore
