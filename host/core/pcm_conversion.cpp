/*
 * Turns captured packets into 16 kHz mono floats in two stages: packetToMono averages the channels
 * of each frame, and resamplePacket changes the rate of mono samples. Both append to the caller's
 * vector and keep no state between calls. isFloatFormat reads a format's tags and yields the kind
 * of answer that EndpointFormat::isFloat holds.
 */
#include "host/core/pcm_conversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace hostcore {

namespace {

// Copies the bytes out, since a packet's byte pointer need not be aligned for T.
template<typename T>
T readSample(const std::uint8_t *at)
{
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

// One loop per sample type, so the per-frame work stays a plain sum.
template<typename T, typename ToFloat>
void averageFrames(const std::uint8_t *data, std::uint32_t frames, std::size_t channels, ToFloat toFloat,
                   std::vector<float> &out)
{
    const std::size_t frameBytes = sizeof(T) * channels;
    const float divisor = float(channels);
    for (std::uint32_t frame = 0; frame < frames; ++frame) {
        const std::uint8_t *at = data + std::size_t(frame) * frameBytes;
        float sum = 0.0f;
        for (std::size_t channel = 0; channel < channels; ++channel)
            sum += toFloat(readSample<T>(at + channel * sizeof(T)));
        out.push_back(sum / divisor);
    }
}

} // namespace

bool isFloatFormat(std::uint16_t formatTag, const std::array<std::uint8_t, 16> *subFormat)
{
    if (formatTag == kWaveFormatIeeeFloat)
        return true;
    // The extensible tag alone does not tell the sample type; without a sub-format the answer is
    // false.
    return formatTag == kWaveFormatExtensible && subFormat && *subFormat == kIeeeFloatSubFormat;
}

void packetToMono(const std::uint8_t *data, std::uint32_t frames, bool silent, const EndpointFormat &format,
                  std::vector<float> &out)
{
    if (silent || !data) {
        out.insert(out.end(), frames, 0.0f);
        return;
    }
    // A channel count of 0 is read as 1, which keeps the divisor in averageFrames from being zero.
    const std::size_t channels = std::max<std::size_t>(format.channels, 1);
    out.reserve(out.size() + frames);
    if (format.isFloat) {
        averageFrames<float>(data, frames, channels, [](float v) { return v; }, out);
    } else if (format.bitsPerSample == 16) {
        // Full scale maps to -1.0 up to just under 1.0: -32768 gives -1.0 and 16384 gives 0.5.
        averageFrames<std::int16_t>(
            data, frames, channels, [](std::int16_t v) { return float(v) * (1.0f / 32768.0f); }, out);
    } else if (format.bitsPerSample == 32) {
        averageFrames<std::int32_t>(
            data, frames, channels, [](std::int32_t v) { return float(double(v) * (1.0 / 2147483648.0)); }, out);
    } else {
        // A width we cannot read (24-bit packing, 8-bit) is silence.
        out.insert(out.end(), frames, 0.0f);
    }
}

void resamplePacket(const float *samples, std::size_t length, std::uint32_t sampleRate, std::vector<float> &out)
{
    if (length == 0 || sampleRate == 0)
        return;
    if (sampleRate == kTargetRate) {
        out.insert(out.end(), samples, samples + length);
        return;
    }
    const double ratio = double(kTargetRate) / double(sampleRate);
    // Five samples at 32 kHz give floor(2.5) = 2 outputs, read at positions 0 and 2. The minimum
    // of 1 keeps a very short packet from vanishing.
    const std::size_t count = std::max<std::size_t>(std::size_t(std::floor(double(length) * ratio)), 1);
    out.reserve(out.size() + count);
    for (std::size_t i = 0; i < count; ++i) {
        const double position = double(i) / ratio;
        const std::size_t k = std::size_t(position);
        const float a = samples[k];
        // When upsampling, the last positions lie past the final sample: three samples at 8 kHz
        // give six outputs, the last at position 2.5, where the clamp repeats samples[2] instead
        // of reading beyond the packet.
        const float b = samples[std::min(k + 1, length - 1)];
        out.push_back(a + (b - a) * float(position - double(k)));
    }
}

} // namespace hostcore
