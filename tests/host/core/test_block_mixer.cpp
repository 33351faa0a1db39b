#include "host/core/block_mixer.h"
#include "support/core_check.h"

#include <cmath>
#include <string>
#include <vector>

using namespace hostcore;

namespace {

SampleBuffer bufferOf(std::size_t count, float value)
{
    SampleBuffer buffer;
    const std::vector<float> samples(count, value);
    buffer.append(samples);
    return buffer;
}

} // namespace

CORE_TEST(mixesThroughTheSoftClipper)
{
    struct Case {
        const char *name;
        float microphone;
        float system;
        int sample;
    };
    // The largest input whose mixed value x is still at most 1, and the next.
    float atOne = 1.0f / 0.9f;
    while (atOne * 0.9f > 1.0f)
        atOne = std::nextafter(atOne, 0.0f);
    const float justAboveOne = std::nextafter(atOne, 2.0f);
    const Case cases[] = {
        {"both at 0.5", 0.5f, 0.5f, 21528},
        {"microphone 0.5 alone", 0.5f, 0.0f, 13750},
        {"system 0.5 alone", 0.0f, 0.5f, 13750},
        {"-0.5 alone", -0.5f, 0.0f, -13750},
        {"0.1 alone", 0.1f, 0.0f, 2941},
        {"silence", 0.0f, 0.0f, 0},
        {"x at 1 gives two thirds", atOne, 0.0f, 21845},
        {"x just above 1 jumps to full scale", justAboveOne, 0.0f, 32767},
        {"far above", 1.0f, 1.0f, 32767},
        {"x below -1", -1.0f, -1.0f, -32767},
    };
    for (const Case &c : cases) {
        corecheck::Row row(c.name);
        CHECK_EQ(int(mixSample(c.microphone, c.system)), c.sample);
    }
}

CORE_TEST(makesBlocksOf320LittleEndianSamples)
{
    SampleBuffer microphone = bufferOf(400, 0.5f);
    SampleBuffer system = bufferOf(400, 0.5f);
    const PcmBlock block = mixBlock(microphone, system);
    CHECK_EQ(block.size(), std::size_t(640));
    // 21528 = 0x5418
    CHECK_EQ(int(block[0]), 0x18);
    CHECK_EQ(int(block[1]), 0x54);
    for (std::size_t i = 0; i < kBlockSamples; ++i)
        CHECK_EQ(int(blockSample(block, i)), 21528);
    CHECK_EQ(microphone.size(), std::size_t(80));
    CHECK_EQ(system.size(), std::size_t(80));
}

CORE_TEST(fillsWithSilenceWhereASourceRanShort)
{
    struct Case {
        const char *name;
        std::size_t microphoneHeld;
        std::size_t systemHeld;
    };
    const Case cases[] = {
        {"system silent (nothing plays)", 500, 0},
        {"microphone stalled", 0, 500},
        {"both short", 100, 250},
        {"both empty", 0, 0},
    };
    for (const Case &c : cases) {
        corecheck::Row row(c.name);
        SampleBuffer microphone = bufferOf(c.microphoneHeld, 0.5f);
        SampleBuffer system = bufferOf(c.systemHeld, -0.5f);
        const PcmBlock block = mixBlock(microphone, system);
        for (std::size_t i = 0; i < kBlockSamples; ++i) {
            const float m = i < c.microphoneHeld ? 0.5f : 0.0f;
            const float s = i < c.systemHeld ? -0.5f : 0.0f;
            if (!CHECK_EQ(blockSample(block, i), mixSample(m, s)))
                break;
        }
        CHECK_EQ(microphone.size(), c.microphoneHeld > kBlockSamples ? c.microphoneHeld - kBlockSamples : 0);
        CHECK_EQ(system.size(), c.systemHeld > kBlockSamples ? c.systemHeld - kBlockSamples : 0);
    }
}

CORE_TEST(takesSamplesInTheOrderTheyCame)
{
    SampleBuffer microphone;
    std::vector<float> ramp;
    for (int i = 0; i < 700; ++i)
        ramp.push_back(float(i) / 1000.0f);
    microphone.append(ramp);
    SampleBuffer system;
    mixBlock(microphone, system);
    const PcmBlock second = mixBlock(microphone, system);
    CHECK_EQ(blockSample(second, 0), mixSample(0.320f, 0.0f));
    CHECK_EQ(blockSample(second, 319), mixSample(0.639f, 0.0f));
    CHECK_EQ(microphone.size(), std::size_t(60));
    CHECK_EQ(microphone[0], 0.640f);
}

CORE_TEST(keepsOnlyTheNewestSamplesWhenCapped)
{
    SampleBuffer buffer;
    std::vector<float> ramp;
    for (int i = 0; i < 33000; ++i)
        ramp.push_back(float(i));
    buffer.append(ramp);
    buffer.keepNewest(kBufferCap);
    CHECK_EQ(buffer.size(), kBufferCap);
    CHECK_EQ(buffer[0], 1000.0f);
    CHECK_EQ(buffer[kBufferCap - 1], 32999.0f);
    CHECK_EQ(buffer.droppedSamples(), std::uint64_t(1000));
    buffer.keepNewest(kBufferCap);
    CHECK_EQ(buffer.droppedSamples(), std::uint64_t(1000));
}

CORE_TEST_MAIN()
