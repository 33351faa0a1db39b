/*
 * Checks the two steps that turn a captured packet into 16 kHz mono: packetToMono averages the
 * channels of the raw bytes, and resamplePacket converts the rate of the result. The ramp tests
 * chain them and compare the mono values before the resampled ones, so a failure shows which step
 * broke. On a ramp each position has its own value, so a sample taken from the wrong place is
 * noticed.
 */
#include "host/core/pcm_conversion.h"
#include "support/core_check.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace hostcore;

namespace {

// Copies the samples' memory as it is, so the bytes are in the machine's own byte order.
template<typename T>
std::vector<std::uint8_t> bytesOf(const std::vector<T> &samples)
{
    std::vector<std::uint8_t> bytes(samples.size() * sizeof(T));
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

std::vector<float> mono(const std::vector<std::uint8_t> &bytes, std::uint32_t frames, const EndpointFormat &format,
                        bool silent = false)
{
    std::vector<float> out;
    // An empty vector stands for a packet without data. Its data() need not be null, so the null
    // is passed explicitly.
    packetToMono(bytes.empty() ? nullptr : bytes.data(), frames, silent, format, out);
    return out;
}

// A stereo float packet whose frame i holds (i, -i / 2) / 1000, as loopback
// delivers it, and its mono values.
std::vector<std::uint8_t> rampPacket(std::uint32_t frames, std::vector<float> &monoValues)
{
    std::vector<float> samples;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const float left = float(i) / 1000.0f;
        const float right = -float(i) / 2000.0f;
        samples.push_back(left);
        samples.push_back(right);
        // The mean is worked out in float from the very samples stored in the packet, so the tests
        // can compare with == and need no tolerance. Frame 100 gives (0.1 - 0.05) / 2 = 0.025,
        // which is 100 / 4000.
        monoValues.push_back((left + right) / 2.0f);
    }
    return bytesOf(samples);
}

} // namespace

CORE_TEST(turnsEachFrameIntoTheMeanOfItsChannels)
{
    const EndpointFormat stereo16{false, 2, 48000, 16};
    const EndpointFormat mono32{false, 1, 48000, 32};
    const EndpointFormat monoFloat{true, 1, 48000, 32};
    const EndpointFormat stereoFloat{true, 2, 48000, 32};
    const EndpointFormat noChannels{true, 0, 48000, 32};
    // A frame takes 2 * 3 bytes, so the 12 bytes of 0x7F used below are two frames, and they would
    // be far from zero if read as samples.
    const EndpointFormat packed24{false, 2, 48000, 24};

    // Integer samples are scaled by the size of the negative range: 16384 / 32768 = 0.5, and
    // -32768 gives exactly -1. In 32 bits, 2^30 / 2^31 = 0.5.
    CHECK(mono(bytesOf<std::int16_t>({16384, -16384}), 1, stereo16) == std::vector<float>{0.0f});
    CHECK(mono(bytesOf<std::int16_t>({16384, 16384}), 1, stereo16) == std::vector<float>{0.5f});
    CHECK(mono(bytesOf<std::int16_t>({-32768, -32768}), 1, stereo16) == std::vector<float>{-1.0f});
    CHECK(mono(bytesOf<std::int32_t>({1 << 30}), 1, mono32) == std::vector<float>{0.5f});
    CHECK(mono(bytesOf<float>({0.123f, -0.75f}), 2, monoFloat) == (std::vector<float>{0.123f, -0.75f}));
    CHECK(mono(bytesOf<float>({0.25f, 0.75f, -1.0f, 0.0f}), 2, stereoFloat) == (std::vector<float>{0.5f, -0.5f}));
    // A format that claims no channels is read as one.
    CHECK(mono(bytesOf<float>({0.25f}), 1, noChannels) == std::vector<float>{0.25f});
    // Widths the capture cannot read are silence, one sample per frame.
    CHECK(mono(std::vector<std::uint8_t>(12, 0x7F), 2, packed24) == (std::vector<float>{0.0f, 0.0f}));
}

CORE_TEST(givesSilenceForSilentPacketsAndPacketsWithoutData)
{
    const EndpointFormat stereoFloat{true, 2, 48000, 32};
    // The data is 0.5 throughout, so the zeros can only come from the silent flag.
    CHECK(mono(bytesOf<float>({0.5f, 0.5f, 0.5f, 0.5f}), 2, stereoFloat, true) == (std::vector<float>{0.0f, 0.0f}));
    CHECK(mono({}, 3, stereoFloat) == (std::vector<float>{0.0f, 0.0f, 0.0f}));
}

CORE_TEST(recognisesFloatFormatsByTagAndSubFormat)
{
    const std::array<std::uint8_t, 16> pcmSubFormat{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                    0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    // Tag 3 is float without a subformat. Tag 0xFFFE leaves the choice to the subformat, and null
    // then means not float. Tag 1 is not float even when a float subformat comes with it.
    CHECK(isFloatFormat(3, nullptr));
    CHECK(isFloatFormat(0xFFFE, &kIeeeFloatSubFormat));
    CHECK(!isFloatFormat(0xFFFE, &pcmSubFormat));
    CHECK(!isFloatFormat(0xFFFE, nullptr));
    CHECK(!isFloatFormat(1, &kIeeeFloatSubFormat));
}

CORE_TEST(resamples48kHzLoopbackPacketsTo16kHz)
{
    const EndpointFormat stereoFloat{true, 2, 48000, 32};
    std::vector<float> monoValues;
    const std::vector<std::uint8_t> packet = rampPacket(480, monoValues);
    const std::vector<float> converted = mono(packet, 480, stereoFloat);
    CHECK(converted == monoValues);
    std::vector<float> out;
    resamplePacket(converted.data(), converted.size(), 48000, out);
    REQUIRE(out.size() == 160);
    for (std::size_t i = 0; i < out.size(); ++i) {
        corecheck::Row row("sample " + std::to_string(i));
        // At 48000 / 16000 = 3 frames per output sample, each position falls exactly on an input
        // frame, so the values can be compared exactly and 480 frames give 160 samples.
        CHECK_EQ(out[i], monoValues[3 * i]);
    }
}

CORE_TEST(resamples44_1kHzLoopbackPacketsTo16kHzByLinearInterpolation)
{
    const EndpointFormat stereoFloat{true, 2, 44100, 32};
    std::vector<float> monoValues;
    const std::vector<float> converted = mono(rampPacket(441, monoValues), 441, stereoFloat);
    CHECK(converted == monoValues);
    std::vector<float> out;
    resamplePacket(converted.data(), converted.size(), 44100, out);
    REQUIRE(out.size() == 160);
    CHECK_EQ(out[0], monoValues[0]);
    // Sample i lies i * 2.75625 frames in; on the ramp (frame f is f / 4000
    // in mono) straight-line interpolation lands on that position's value.
    for (std::size_t i = 1; i < out.size(); ++i) {
        corecheck::Row row("sample " + std::to_string(i));
        // For i = 1 the position is 2.75625 and the expected value 2.75625 / 4000 = 0.00068906.
        // The tolerance covers float rounding.
        const double position = double(i) * 44100.0 / 16000.0;
        CHECK(std::fabs(double(out[i]) - position / 4000.0) < 1e-6);
    }
    // Never past the packet's end.
    CHECK(std::size_t(159 / (16000.0 / 44100.0)) + 1 < 441);
}

CORE_TEST(keepsPacketCountsOfEveryRate)
{
    struct Case {
        const char *name;
        std::size_t length;
        std::uint32_t rate;
        std::size_t count;
    };
    // A part of a sample counts as a whole one: two frames at 48 kHz make 2 / 3 of a sample, thus
    // 1. Rate 0 has no ratio to work with and must add nothing.
    const Case cases[] = {
        {"one frame at 48 kHz", 1, 48000, 1},
        {"two frames at 48 kHz", 2, 48000, 1},
        {"441 frames at 44.1 kHz", 441, 44100, 160},
        {"480 frames at 48 kHz", 480, 48000, 160},
        {"960 frames at 96 kHz", 960, 96000, 160},
        {"160 frames at 16 kHz", 160, 16000, 160},
        {"80 frames at 8 kHz", 80, 8000, 160},
        {"empty", 0, 48000, 0},
        {"rate 0", 480, 0, 0},
    };
    for (const Case &c : cases) {
        corecheck::Row row(c.name);
        const std::vector<float> in(c.length, 0.25f);
        // resamplePacket appends, so the value already in the vector must stay in front; hence the
        // count + 1 below.
        std::vector<float> out{1.0f};
        resamplePacket(in.data(), in.size(), c.rate, out);
        CHECK_EQ(out.size(), c.count + 1);
        CHECK_EQ(out.front(), 1.0f);
        // At 8 kHz the last output lies at 159 / 2 = 79.5, beyond the last input frame, 79, and
        // must still be 0.25.
        for (std::size_t i = 1; i < out.size(); ++i)
            CHECK_EQ(out[i], 0.25f);
    }
}

CORE_TEST(passes16kHzPacketsThroughUnchanged)
{
    const std::vector<float> in{0.1f, -0.2f, 0.3f};
    std::vector<float> out;
    resamplePacket(in.data(), in.size(), 16000, out);
    CHECK(out == in);
}

CORE_TEST_MAIN()
