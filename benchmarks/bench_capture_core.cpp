// The host's capture core on an hour of session audio: 48 kHz stereo float
// packets from the microphone (and, in the second case, from the system
// sound too) turned into mono, resampled to 16 kHz, mixed and cut into
// 180,000 blocks of 20 ms. The virtual clock never sleeps, so the time is the
// core's alone. "realtime_ratio" is how many seconds of audio one second of one
// core processes; the target is at least 500.
#include "host/core/capture_loop.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace hostcore;

constexpr std::int64_t kOneHourNs = 3600LL * 1'000'000'000;
constexpr std::uint32_t kPeriodFrames = 480;  // 10 ms at 48 kHz

// Time passes only when the loop sleeps; the hour ends the run.
class HourClock final : public PaceClock
{
public:
    explicit HourClock(ChannelState &state) : _state(state) {}
    std::int64_t nowNs() override { return _now; }
    void sleepMs(std::int64_t ms) override
    {
        _now += ms * 1'000'000;
        if (_now > kOneHourNs)
            _state.running = false;
    }

private:
    ChannelState &_state;
    std::int64_t _now = 0;
};

// Devices that hand over 10 ms packets of a 440 Hz tone (left) and its
// echo (right) as fast as the clock says they were recorded.
class ToneBackend final : public EndpointBackend
{
public:
    ToneBackend(HourClock &clock, bool systemSound) : _clock(clock), _systemSound(systemSound)
    {
        std::vector<float> samples;
        for (std::uint32_t i = 0; i < kPeriodFrames; ++i) {
            const float v = 0.3f * std::sin(2.0f * 3.14159265f * 440.0f * float(i) / 48000.0f);
            samples.push_back(v);
            samples.push_back(0.5f * v);
        }
        _packet.resize(samples.size() * sizeof(float));
        std::memcpy(_packet.data(), samples.data(), _packet.size());
    }

    bool beginThread() override { return true; }
    void endThread() override {}
    void watchDevices(std::atomic<bool> *) override {}
    bool open(Endpoint endpoint, DeviceRole) override
    {
        if (endpoint == Endpoint::systemSound && !_systemSound)
            return false;
        slot(endpoint) = {true, _clock.nowNs(), 0};
        return true;
    }
    void close(Endpoint endpoint) override { slot(endpoint).open = false; }
    bool isOpen(Endpoint endpoint) const override { return slot(endpoint).open; }
    EndpointFormat format(Endpoint) const override { return {true, 2, 48000, 32}; }
    CapturedPacket nextPacket(Endpoint endpoint) override
    {
        Stream &s = slot(endpoint);
        const auto produced = std::uint64_t(_clock.nowNs() - s.openedAt) * 48000 / 1'000'000'000;
        if (produced - s.delivered < kPeriodFrames)
            return {CapturedPacket::Status::none};
        return {CapturedPacket::Status::packet, _packet.data(), kPeriodFrames, false};
    }
    void releasePacket(Endpoint endpoint, std::uint32_t frames) override { slot(endpoint).delivered += frames; }

private:
    struct Stream {
        bool open = false;
        std::int64_t openedAt = 0;
        std::uint64_t delivered = 0;
    };
    Stream &slot(Endpoint e) { return e == Endpoint::microphone ? _microphone : _system; }
    const Stream &slot(Endpoint e) const { return e == Endpoint::microphone ? _microphone : _system; }

    HourClock &_clock;
    bool _systemSound;
    std::vector<std::uint8_t> _packet;
    Stream _microphone;
    Stream _system;
};

void BM_CaptureOneHour(benchmark::State &state)
{
    const bool systemSound = state.range(0) == 2;
    std::uint64_t blocks = 0;
    for (auto _ : state) {
        std::uint64_t checksum = 0;
        auto channel = std::make_shared<ChannelState>([](std::function<void()> task) { task(); });
        channel->setSink([&](const PcmBlock &block) {
            ++blocks;
            checksum += block[100];
        });
        channel->generation = 1;
        channel->running = true;
        channel->systemAudioEnabled = systemSound;
        HourClock clock(*channel);
        ToneBackend backend(clock, systemSound);
        CaptureLoop loop(channel, 1, backend, clock);
        loop.run();
        benchmark::DoNotOptimize(checksum);
    }
    state.counters["blocks_per_hour"] = benchmark::Counter(double(blocks) / double(state.iterations()));
    state.counters["realtime_ratio"] = benchmark::Counter(3600.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_CaptureOneHour)->ArgName("sources")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
