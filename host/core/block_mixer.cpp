/*
 * Mixes two float sample buffers into a block of 16-bit PCM bytes, pairing samples by position and
 * consuming from each source only what went into the block.
 */
#include "host/core/block_mixer.h"

#include <algorithm>
#include <cmath>

namespace hostcore {

namespace {

constexpr float kMixGain = 0.9f;
constexpr float kOutputScale = 32767.0f;

} // namespace

std::int16_t mixSample(float microphone, float system)
{
    // A microphone sample of 0.5 over silence gives x = 0.45, y = 0.419625 and an output of 13750.
    const float x = (microphone + system) * kMixGain;
    float y;
    if (x > 1.0f)
        y = 1.0f;
    else if (x < -1.0f)
        y = -1.0f;
    else
        y = x - ((x * x) * x) / 3.0f;
    const long rounded = std::lroundf(y * kOutputScale);
    return std::int16_t(std::clamp<long>(rounded, -32768, 32767));
}

PcmBlock mixBlock(SampleBuffer &microphone, SampleBuffer &system)
{
    const std::size_t nm = std::min(microphone.size(), kBlockSamples);
    const std::size_t ns = std::min(system.size(), kBlockSamples);
    const float *mic = microphone.data();
    const float *sys = system.data();
    PcmBlock block;
    for (std::size_t i = 0; i < kBlockSamples; ++i) {
        const float m = i < nm ? mic[i] : 0.0f;
        const float s = i < ns ? sys[i] : 0.0f;
        const auto sample = std::uint16_t(mixSample(m, s));
        block[2 * i] = std::uint8_t(sample & 0xFF);
        block[2 * i + 1] = std::uint8_t(sample >> 8);
    }
    // Dropped only after the loop, because mic and sys point into the buffers' own storage.
    microphone.dropFront(nm);
    system.dropFront(ns);
    return block;
}

} // namespace hostcore
