#include "fakes/fake_endpoint_backend.h"
#include "fakes/fake_pace_clock.h"
#include "host/core/capture_loop.h"
#include "support/core_check.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace hostcore;

namespace {

constexpr std::int64_t kMs = 1'000'000;

// A capture run driven on the test's thread: blocks are delivered as soon as
// they are posted, and the run ends after a given number of ticks unless the
// test ends it otherwise.
struct Run {
    FakePaceClock clock;
    FakeEndpointBackend backend{clock};
    std::shared_ptr<ChannelState> state;
    std::vector<PcmBlock> blocks;
    std::uint64_t generation = 1;
    int ticks = 0;
    int stopAfterTicks = 50;
    // Runs at the start of each sleep of the capture thread (1-based tick).
    std::function<void(int tick)> duringTick;

    Run()
    {
        state = std::make_shared<ChannelState>([](std::function<void()> task) { task(); });
        state->setSink([this](const PcmBlock &block) { blocks.push_back(block); });
        state->generation = generation;
        state->running = true;
        clock.beforeWake = [this](std::int64_t, std::int64_t) {
            ++ticks;
            if (duringTick)
                duringTick(ticks);
            if (ticks >= stopAfterTicks)
                state->running = false;
        };
    }

    void run()
    {
        CaptureLoop loop(state, generation, backend, clock);
        loop.run();
    }
};

bool allSamplesAre(const PcmBlock &block, std::int16_t value)
{
    for (std::size_t i = 0; i < kBlockSamples; ++i) {
        if (blockSample(block, i) != value)
            return false;
    }
    return true;
}

} // namespace

CORE_TEST(silentSourcesGiveABlockOfZerosEveryTick)
{
    Run run;
    run.stopAfterTicks = 10;
    run.run();
    // The tenth tick's sleep is where "stop" arrives; the first tick comes
    // before the microphone's first packet and makes none: eight blocks.
    REQUIRE(run.blocks.size() == 8);
    for (const PcmBlock &block : run.blocks)
        CHECK(allSamplesAre(block, 0));
    CHECK(run.backend.threadBegun);
    CHECK(run.backend.threadEnded);
    CHECK(!run.backend.isOpen(Endpoint::microphone));
    CHECK(!run.backend.isOpen(Endpoint::systemSound));
    CHECK(run.backend.watched == nullptr);
}

CORE_TEST(noMicrophoneMakesNoBlocksWhileRetryingEveryTick)
{
    Run run;
    run.backend.microphone.present = false;
    run.state->systemAudioEnabled = false;
    run.stopAfterTicks = 6;
    run.run();
    // Silence in its place would pass for a quiet session.
    CHECK(run.blocks.empty());
    // Opened at the start, then tried again on every pass (the reopen of
    // both and the microphone's own retry), communications role first.
    CHECK(run.backend.microphoneCounters.communicationsOpens >= 6);
    CHECK_EQ(run.backend.microphoneCounters.communicationsOpens, run.backend.microphoneCounters.consoleOpens);
    CHECK_EQ(run.backend.systemCounters.communicationsOpens + run.backend.systemCounters.consoleOpens, 0);
}

CORE_TEST(fallsBackToTheConsoleMicrophone)
{
    Run run;
    run.backend.microphone.missingForCommunications = true;
    run.backend.microphone.value = 0.5f;
    run.state->systemAudioEnabled = false;
    run.stopAfterTicks = 5;
    run.run();
    CHECK_EQ(run.backend.microphoneCounters.opens, 1);
    CHECK_EQ(run.backend.microphoneCounters.communicationsOpens, 1);
    CHECK_EQ(run.backend.microphoneCounters.consoleOpens, 1);
    REQUIRE(run.blocks.size() == 3);
    CHECK(allSamplesAre(run.blocks[1], mixSample(0.5f, 0.0f)));
}

CORE_TEST(mixesMicrophoneAndSystemSound)
{
    Run run;
    run.backend.microphone.value = 0.25f;
    run.backend.systemSound.format = {false, 2, 44100, 16};
    run.backend.systemSound.periodFrames = 441;
    run.backend.systemSound.value = 0.5f;
    run.stopAfterTicks = 20;
    run.run();
    // No block leaves before the microphone delivers, so none is padded.
    REQUIRE(run.blocks.size() == 18);
    for (const PcmBlock &block : run.blocks)
        CHECK(allSamplesAre(block, mixSample(0.25f, 0.5f)));
}

CORE_TEST(aSilentCallIsPaddedButASilentMicrophoneStopsTheBlocks)
{
    // Nothing plays while nobody speaks in a call: that is silence. A
    // microphone that delivers nothing is a microphone missing.
    struct Case {
        const char *name;
        bool microphoneStalled;
        bool systemStalled;
        std::size_t blocks;
    };
    const Case cases[] = {{"system sound stalled", false, true, 28}, {"microphone stalled", true, false, 0}};
    for (const Case &c : cases) {
        corecheck::Row row(c.name);
        Run run;
        run.backend.microphone.value = 0.25f;
        run.backend.systemSound.value = -0.5f;
        run.backend.microphone.stalled = c.microphoneStalled;
        run.backend.systemSound.stalled = c.systemStalled;
        run.stopAfterTicks = 30;
        run.run();
        REQUIRE(run.blocks.size() == c.blocks);
        for (const PcmBlock &block : run.blocks)
            CHECK(allSamplesAre(block, mixSample(0.25f, 0.0f)));
    }
}

CORE_TEST(aMicrophoneThatGoesQuietStopsTheBlocksUntilItDeliversAgain)
{
    // The microphone stops delivering at tick 50 (the sound server went, the
    // source was suspended) and comes back at tick 200; the call's sound
    // plays on throughout.
    struct Case {
        const char *name;
        bool lost; // the device goes away, rather than staying open and quiet
    };
    const Case cases[] = {{"quiet but open", false}, {"gone", true}};
    for (const Case &c : cases) {
        corecheck::Row row(c.name);
        Run run;
        run.backend.microphone.value = 0.25f;
        run.backend.systemSound.value = -0.5f;
        run.stopAfterTicks = 300;
        std::vector<int> blockTicks;
        run.state->setSink([&](const PcmBlock &block) {
            run.blocks.push_back(block);
            blockTicks.push_back(run.ticks);
        });
        run.duringTick = [&](int tick) {
            if (tick == 50) {
                if (c.lost) {
                    run.backend.microphone.loseOnNextRead = true;
                    run.backend.microphone.present = false;
                } else {
                    run.backend.microphone.stalled = true;
                }
            }
            if (tick == 200) {
                run.backend.microphone.present = true;
                run.backend.microphone.stalled = false;
            }
        };
        run.run();
        // Up to the quiet second, then nothing until the microphone is back.
        const int quietTicks = int(CaptureLoop::kMicrophoneQuietNs / Pacer::kTickNs);
        int lastBeforeGap = 0;
        int firstAfterGap = 0;
        for (int tick : blockTicks) {
            if (tick < 200)
                lastBeforeGap = tick;
            else if (!firstAfterGap)
                firstAfterGap = tick;
        }
        CHECK(lastBeforeGap >= 50 + quietTicks - 1);
        CHECK(lastBeforeGap <= 50 + quietTicks + 1);
        CHECK(firstAfterGap >= 200);
        CHECK(firstAfterGap <= 202);
        CHECK_EQ(int(blockTicks.size()), (lastBeforeGap - 1) + (299 - firstAfterGap + 1));
        // Blocks after the gap carry both sources in step: what the call
        // played meanwhile was dropped with the microphone's gap.
        REQUIRE(!run.blocks.empty());
        CHECK(allSamplesAre(run.blocks.back(), mixSample(0.25f, -0.5f)));
        CHECK(allSamplesAre(run.blocks[run.blocks.size() - 50], mixSample(0.25f, -0.5f)));
    }
}

CORE_TEST(aMicrophoneThatHandsOverLargePacketsLosesNothing)
{
    // A source that hands its audio over in packets of 1.5 s: between them
    // it is quiet for longer than the quiet second, yet what it handed over
    // is all recorded, without a gap and without padding.
    Run run;
    run.backend.microphone.format = {true, 1, 16000, 32};
    run.backend.microphone.periodFrames = 24000;
    run.backend.microphone.value = 0.25f;
    run.state->systemAudioEnabled = false;
    run.stopAfterTicks = 400;
    std::vector<int> blockTicks;
    run.state->setSink([&](const PcmBlock &block) {
        run.blocks.push_back(block);
        blockTicks.push_back(run.ticks);
    });
    run.run();
    REQUIRE(!blockTicks.empty());
    // From the first packet on, one block every tick.
    CHECK(blockTicks.front() >= 75);
    CHECK(blockTicks.front() <= 77);
    CHECK_EQ(int(blockTicks.size()), 399 - blockTicks.front() + 1);
    for (const PcmBlock &block : run.blocks)
        CHECK(allSamplesAre(block, mixSample(0.25f, 0.0f)));
}

CORE_TEST(recordsTheMicrophoneAloneUntilSystemSoundIsEnabled)
{
    Run run;
    run.backend.microphone.value = 0.25f;
    run.backend.systemSound.value = 0.5f;
    run.state->systemAudioEnabled = false;
    run.stopAfterTicks = 40;
    run.duringTick = [&run](int tick) {
        if (tick == 10) {
            run.state->systemAudioEnabled = true;
            run.state->reopenRequested = true;
        }
    };
    run.run();
    REQUIRE(run.blocks.size() == 38);
    for (std::size_t i = 0; i < 9; ++i)
        CHECK(allSamplesAre(run.blocks[i], mixSample(0.25f, 0.0f)));
    CHECK_EQ(run.backend.systemCounters.opens, 1);
    // The reopen empties both buffers; from the block after it on both play.
    for (std::size_t i = 11; i < run.blocks.size(); ++i)
        CHECK(allSamplesAre(run.blocks[i], mixSample(0.25f, 0.5f)));
}

CORE_TEST(disablingSystemSoundClosesItAndReopensTheMicrophoneAlone)
{
    Run run;
    run.backend.microphone.value = 0.25f;
    run.backend.systemSound.value = 0.5f;
    run.stopAfterTicks = 30;
    run.duringTick = [&run](int tick) {
        if (tick == 10) {
            run.state->systemAudioEnabled = false;
            run.state->reopenRequested = true;
        }
    };
    run.run();
    REQUIRE(run.blocks.size() == 28);
    CHECK(allSamplesAre(run.blocks[7], mixSample(0.25f, 0.5f)));
    CHECK_EQ(run.backend.microphoneCounters.opens, 2);
    CHECK_EQ(run.backend.systemCounters.opens, 1);
    CHECK(!run.state->reopenRequested.load());
    for (std::size_t i = 11; i < run.blocks.size(); ++i)
        CHECK(allSamplesAre(run.blocks[i], mixSample(0.25f, 0.0f)));
}

CORE_TEST(reopensALostDeviceAndKeepsTheBlocksComing)
{
    Run run;
    run.backend.microphone.value = 0.25f;
    run.state->systemAudioEnabled = false;
    run.stopAfterTicks = 30;
    run.duringTick = [&run](int tick) {
        if (tick == 10)
            run.backend.microphone.loseOnNextRead = true;  // unplugged
    };
    run.run();
    // The reopen is quicker than the quiet second: no block is missing.
    CHECK_EQ(run.blocks.size(), std::size_t(28));
    CHECK_EQ(run.backend.microphoneCounters.opens, 2);
    CHECK_EQ(run.backend.microphoneCounters.closes, 2);
    // The new device delivers again soon after.
    CHECK(allSamplesAre(run.blocks.back(), mixSample(0.25f, 0.0f)));
}

CORE_TEST(aDeviceNotificationReopensBothEndpoints)
{
    Run run;
    run.backend.microphone.value = 0.25f;
    run.backend.systemSound.value = 0.5f;
    run.stopAfterTicks = 20;
    run.duringTick = [&run](int tick) {
        if (tick == 5)
            run.backend.notifyDeviceChange();  // a new default device
    };
    run.run();
    CHECK_EQ(run.blocks.size(), std::size_t(18));
    CHECK_EQ(run.backend.microphoneCounters.opens, 2);
    CHECK_EQ(run.backend.systemCounters.opens, 2);
    CHECK(!run.state->reopenRequested.load());
    CHECK(allSamplesAre(run.blocks.back(), mixSample(0.25f, 0.5f)));
}

CORE_TEST(makesNoBlocksWhilePausedAndResumesWithTheNewestAudio)
{
    Run run;
    run.backend.microphone.format = {true, 1, 16000, 32};
    run.backend.microphone.periodFrames = 160;
    run.backend.microphone.value = 0.25f;
    run.state->systemAudioEnabled = false;
    run.stopAfterTicks = 90;
    run.duringTick = [&run](int tick) {
        if (tick == 10)
            run.state->paused = true;
        if (tick == 30)
            run.backend.microphone.value = -0.25f;  // said during the pause
        if (tick == 61)
            run.state->paused = false;
    };
    run.run();
    // Ticks 10 to 60 (a second) make no block, nor does the first.
    REQUIRE(run.blocks.size() == 89 - 51 - 1);
    CHECK(allSamplesAre(run.blocks[7], mixSample(0.25f, 0.0f)));
    // The first block after resuming holds the newest 320 samples kept at the
    // last paused tick, not the oldest audio of the pause.
    CHECK(allSamplesAre(run.blocks[8], mixSample(-0.25f, 0.0f)));
    CHECK(allSamplesAre(run.blocks[9], mixSample(-0.25f, 0.0f)));
}

CORE_TEST(endsWhenItsRunIsNoLongerTheCurrentOne)
{
    Run run;
    run.stopAfterTicks = 1000;
    run.duringTick = [&run](int tick) {
        if (tick == 7)
            run.state->generation = 2;  // "start" began another run
    };
    run.run();
    CHECK_EQ(run.ticks, 7);
    CHECK_EQ(run.blocks.size(), std::size_t(5));
    CHECK(run.state->running.load());
    CHECK(run.backend.threadEnded);
}

CORE_TEST(clearsRunningWhenTheThreadCannotCapture)
{
    struct Case {
        const char *name;
        std::uint64_t currentGeneration;
        bool runningAfter;
    };
    const Case cases[] = {{"its run is current", 1, false}, {"another run started meanwhile", 2, true}};
    for (const Case &c : cases) {
        corecheck::Row row(c.name);
        Run run;
        run.backend.threadUsable = false;
        run.state->generation = c.currentGeneration;
        run.run();
        CHECK_EQ(run.state->running.load(), c.runningAfter);
        CHECK(run.blocks.empty());
        CHECK_EQ(run.backend.microphoneCounters.communicationsOpens, 0);
        CHECK(!run.backend.threadEnded);
    }
}

CORE_TEST(capsEachBufferAtTwoSecondsAfterARead)
{
    FakePaceClock clock;
    FakeEndpointBackend backend(clock);
    backend.microphone.format = {true, 1, 16000, 32};
    backend.microphone.periodFrames = 160;
    auto state = std::make_shared<ChannelState>([](std::function<void()> task) { task(); });
    CaptureLoop loop(state, 1, backend, clock);
    backend.open(Endpoint::microphone, DeviceRole::communications);
    SampleBuffer buffer;
    clock.advanceNs(2500 * kMs);
    loop.readEndpoint(Endpoint::microphone, buffer);
    CHECK_EQ(buffer.size(), kBufferCap);
    CHECK_EQ(buffer.droppedSamples(), std::uint64_t(40000 - 32000));
    // A closed endpoint reads nothing and caps nothing.
    backend.close(Endpoint::microphone);
    SampleBuffer untouched;
    const std::vector<float> many(40000, 0.5f);
    untouched.append(many);
    loop.readEndpoint(Endpoint::microphone, untouched);
    CHECK_EQ(untouched.size(), std::size_t(40000));
}

CORE_TEST(deliversEveryBlockOfANinetyMinuteSessionOnAJitteryClock)
{
    // Every wake-up is 0 to 19 ms late, and every 997th one 30 to 70 ms (a
    // busy computer). The run is stopped 19.5 ms after the 90th minute, while
    // the thread sleeps towards the next block.
    Run run;
    run.backend.microphone.value = 0.25f;  // 48 kHz stereo float
    run.backend.systemSound.format = {false, 2, 44100, 16};
    run.backend.systemSound.periodFrames = 441;
    run.backend.systemSound.value = -0.125f;
    const std::int64_t start = run.clock.nowNs();
    const std::int64_t stopAt = start + 90LL * 60 * 1000 * kMs + 19'500'000;
    std::uint32_t seed = 12345;
    run.clock.lateness = [&](std::size_t n) -> std::int64_t {
        seed = seed * 1664525u + 1013904223u;
        if (n % 997 == 0 && run.clock.nowNs() < stopAt - 1000 * kMs)
            return 30 * kMs + std::int64_t(seed % 40'000) * 1000;
        return std::int64_t(seed % 19'000) * 1000;
    };
    std::size_t blocks = 0;
    std::size_t fullBlocks = 0;
    const std::int16_t expected = mixSample(0.25f, -0.125f);
    run.state->setSink([&](const PcmBlock &block) {
        ++blocks;
        if (allSamplesAre(block, expected))
            ++fullBlocks;
    });
    std::size_t blocksBefore = 0;
    std::size_t multiBlockPasses = 0;
    run.clock.beforeWake = [&](std::int64_t, std::int64_t wake) {
        if (blocks - blocksBefore > 1)
            ++multiBlockPasses;
        blocksBefore = blocks;
        if (wake >= stopAt)
            run.state->running = false;
    };
    CaptureLoop loop(run.state, run.generation, run.backend, run.clock);
    loop.run();

    // Every 20 ms but the first, before the microphone's first packet.
    CHECK_EQ(blocks, std::size_t(269999));
    CHECK(multiBlockPasses > 200);
    // Every block is whole: nothing was padded, skipped or dropped.
    CHECK_EQ(fullBlocks, blocks);
    CHECK_EQ(loop.microphoneBuffer().droppedSamples(), std::uint64_t(0));
    CHECK_EQ(loop.systemBuffer().droppedSamples(), std::uint64_t(0));
    CHECK_EQ(run.backend.microphoneCounters.opens, 1);
    CHECK_EQ(run.backend.systemCounters.opens, 1);
}

CORE_TEST_MAIN()
