#pragma once

#include "host/core/pcm_conversion.h"

#include <atomic>
#include <cstdint>

namespace hostcore {

// The two sources of a session recording: the therapist's microphone and
// what the computer plays (the patient's side of an online call).
enum class Endpoint { microphone, systemSound };

// Which default device a microphone open asks for first.
enum class DeviceRole { communications, console };

// One packet of captured frames, or why there is none.
struct CapturedPacket {
    enum class Status {
        packet,      // `frames` frames at `data` (or silence)
        none,        // nothing captured since the last read
        failed,      // the read failed; try again at the next tick
        deviceLost,  // the device went away: close the endpoint
    };
    Status status = Status::none;
    const std::uint8_t *data = nullptr;
    std::uint32_t frames = 0;
    bool silent = false;
};

// The audio devices of one capture thread: WASAPI on Windows, PulseAudio on
// Linux, scripted in tests. Every call comes from the capture thread that
// owns the backend, except that device notifications may set the watched
// flag from any thread.
class EndpointBackend
{
public:
    virtual ~EndpointBackend() = default;

    // Prepares the calling thread (the COM apartment on Windows). False: the
    // thread cannot capture at all.
    virtual bool beginThread() = 0;
    virtual void endThread() = 0;

    // From now on a device change (added, removed, new default, new state)
    // sets `reopenRequested`; null stops watching.
    virtual void watchDevices(std::atomic<bool> *reopenRequested) = 0;

    // Opens and starts the endpoint, closing it first. The microphone is the
    // default capture device of `role`; the system sound is the loopback of
    // the default output device (`role` is console).
    virtual bool open(Endpoint endpoint, DeviceRole role) = 0;
    // Harmless on a closed endpoint.
    virtual void close(Endpoint endpoint) = 0;
    virtual bool isOpen(Endpoint endpoint) const = 0;
    // The mix format of an open endpoint.
    virtual EndpointFormat format(Endpoint endpoint) const = 0;

    // The next captured packet of an open endpoint. A packet stays valid
    // until `releasePacket`.
    virtual CapturedPacket nextPacket(Endpoint endpoint) = 0;
    virtual void releasePacket(Endpoint endpoint, std::uint32_t frames) = 0;
};

} // namespace hostcore
