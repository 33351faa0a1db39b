#pragma once

// Scripted audio devices for the capture core: each endpoint produces frames
// of a constant value in its own format at its own rate, on the virtual time
// of a FakePaceClock, and hands them out in packets of one device period.
// Devices can be missing, stall, fail to open for a role, or go away.
// Qt-free, so the host core's tests also run cross-compiled.

#include "fakes/fake_pace_clock.h"
#include "host/core/endpoint_backend.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

class FakeEndpointBackend final : public hostcore::EndpointBackend
{
public:
    struct Device {
        bool present = true;
        // Roles for which the default device is missing (microphone only).
        bool missingForCommunications = false;
        hostcore::EndpointFormat format{true, 2, 48000, 32};
        std::uint32_t periodFrames = 480;
        // The value of every channel of every frame (scaled for integers).
        float value = 0.0f;
        // A stalled device stays open but delivers nothing.
        bool stalled = false;
        // The next read reports the device as gone.
        bool loseOnNextRead = false;
    };

    struct Counters {
        int opens = 0;
        int failedOpens = 0;
        int closes = 0;
        int communicationsOpens = 0;
        int consoleOpens = 0;
        int packets = 0;
        std::uint64_t frames = 0;
    };

    explicit FakeEndpointBackend(FakePaceClock &clock) : _clock(clock) {}

    Device microphone{true, false, {true, 2, 48000, 32}, 480, 0.0f, false, false};
    Device systemSound{true, false, {true, 2, 48000, 32}, 480, 0.0f, false, false};
    bool threadUsable = true;

    Counters microphoneCounters;
    Counters systemCounters;
    bool threadBegun = false;
    bool threadEnded = false;
    std::atomic<bool> *watched = nullptr;
    int watchCalls = 0;

    Device &device(hostcore::Endpoint endpoint)
    {
        return endpoint == hostcore::Endpoint::microphone ? microphone : systemSound;
    }
    Counters &counters(hostcore::Endpoint endpoint)
    {
        return endpoint == hostcore::Endpoint::microphone ? microphoneCounters : systemCounters;
    }

    // A device notification from the system.
    void notifyDeviceChange()
    {
        if (watched)
            watched->exchange(true);
    }

    bool beginThread() override
    {
        threadBegun = true;
        return threadUsable;
    }
    void endThread() override { threadEnded = true; }
    void watchDevices(std::atomic<bool> *reopenRequested) override
    {
        ++watchCalls;
        watched = reopenRequested;
    }

    bool open(hostcore::Endpoint endpoint, hostcore::DeviceRole role) override
    {
        close(endpoint);
        Device &d = device(endpoint);
        Counters &c = counters(endpoint);
        (role == hostcore::DeviceRole::communications ? c.communicationsOpens : c.consoleOpens)++;
        if (!d.present || (role == hostcore::DeviceRole::communications && d.missingForCommunications)) {
            ++c.failedOpens;
            return false;
        }
        ++c.opens;
        Stream &s = stream(endpoint);
        s.open = true;
        s.openedAt = _clock.nowNs();
        s.delivered = 0;
        s.format = d.format;
        s.packet.clear();
        return true;
    }

    void close(hostcore::Endpoint endpoint) override
    {
        Stream &s = stream(endpoint);
        if (s.open)
            ++counters(endpoint).closes;
        s.open = false;
        s.format = {};
    }

    bool isOpen(hostcore::Endpoint endpoint) const override { return constStream(endpoint).open; }
    hostcore::EndpointFormat format(hostcore::Endpoint endpoint) const override { return constStream(endpoint).format; }

    hostcore::CapturedPacket nextPacket(hostcore::Endpoint endpoint) override
    {
        using Status = hostcore::CapturedPacket::Status;
        Device &d = device(endpoint);
        Stream &s = stream(endpoint);
        if (!s.open)
            return {Status::failed};
        if (d.loseOnNextRead) {
            d.loseOnNextRead = false;
            return {Status::deviceLost};
        }
        if (d.stalled) {
            // Time passes, yet nothing comes; nothing is owed afterwards.
            s.delivered = producedFrames(s);
            return {Status::none};
        }
        if (producedFrames(s) - s.delivered < d.periodFrames)
            return {Status::none};
        fillPacket(d, s);
        return {Status::packet, s.packet.data(), d.periodFrames, false};
    }

    void releasePacket(hostcore::Endpoint endpoint, std::uint32_t frames) override
    {
        Stream &s = stream(endpoint);
        s.delivered += frames;
        Counters &c = counters(endpoint);
        ++c.packets;
        c.frames += frames;
    }

private:
    struct Stream {
        bool open = false;
        std::int64_t openedAt = 0;
        std::uint64_t delivered = 0;
        hostcore::EndpointFormat format;
        std::vector<std::uint8_t> packet;
        float packetValue = 0.0f;
        std::uint32_t packetFrames = 0;
    };

    Stream &stream(hostcore::Endpoint endpoint)
    {
        return endpoint == hostcore::Endpoint::microphone ? _microphone : _system;
    }
    const Stream &constStream(hostcore::Endpoint endpoint) const
    {
        return endpoint == hostcore::Endpoint::microphone ? _microphone : _system;
    }

    std::uint64_t producedFrames(const Stream &s) const
    {
        const std::int64_t elapsed = _clock.nowNs() - s.openedAt;
        return std::uint64_t(elapsed) * s.format.sampleRate / 1'000'000'000ull;
    }

    // The same bytes serve every packet of a device: only the value matters.
    void fillPacket(const Device &d, Stream &s)
    {
        if (!s.packet.empty() && s.packetValue == d.value && s.packetFrames == d.periodFrames)
            return;
        const std::size_t channels = d.format.channels ? d.format.channels : 1;
        const std::size_t width = d.format.isFloat ? 4 : d.format.bitsPerSample / 8;
        s.packet.assign(std::size_t(d.periodFrames) * channels * width, 0);
        for (std::size_t i = 0; i < std::size_t(d.periodFrames) * channels; ++i) {
            std::uint8_t *at = s.packet.data() + i * width;
            if (d.format.isFloat) {
                std::memcpy(at, &d.value, 4);
            } else if (width == 2) {
                const auto v = std::int16_t(d.value * 32768.0f);
                std::memcpy(at, &v, 2);
            } else if (width == 4) {
                const auto v = std::int32_t(double(d.value) * 2147483648.0);
                std::memcpy(at, &v, 4);
            }
        }
        s.packetValue = d.value;
        s.packetFrames = d.periodFrames;
    }

    FakePaceClock &_clock;
    Stream _microphone;
    Stream _system;
};
