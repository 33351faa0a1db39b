#pragma once

#include "host/core/sample_buffer.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace hostcore {

// One block handed to the application: 20 ms of 16 kHz mono audio, 320
// signed 16-bit samples, little-endian.
inline constexpr std::size_t kBlockSamples = 320;
inline constexpr std::size_t kBlockBytes = kBlockSamples * 2;
using PcmBlock = std::array<std::uint8_t, kBlockBytes>;

// Most samples a source buffer keeps after each read (2 s).
inline constexpr std::size_t kBufferCap = 32000;

// Microphone and system sound to one output sample: their sum at 0.9 gain
// through the soft clipper x - x^3/3 (1 beyond +1, -1 beyond -1), scaled to
// 32767 and rounded half away from zero.
std::int16_t mixSample(float microphone, float system);

// Makes one block from the front of both buffers and removes what it used. A
// source holding fewer than 320 samples fills the rest of the block with
// silence and is left empty.
PcmBlock mixBlock(SampleBuffer &microphone, SampleBuffer &system);

// Sample `i` of a block.
inline std::int16_t blockSample(const PcmBlock &block, std::size_t i)
{
    return std::int16_t(std::uint16_t(block[2 * i]) | (std::uint16_t(block[2 * i + 1]) << 8));
}

} // namespace hostcore
