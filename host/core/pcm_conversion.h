#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace hostcore {

// How an endpoint delivers its samples: the device's own mix format.
struct EndpointFormat {
    bool isFloat = false;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t bitsPerSample = 0;

    bool operator==(const EndpointFormat &) const = default;
};

// The sample rate of everything the capture hands on.
inline constexpr std::uint32_t kTargetRate = 16000;

// Format tags of a wave format description.
inline constexpr std::uint16_t kWaveFormatIeeeFloat = 3;
inline constexpr std::uint16_t kWaveFormatExtensible = 0xFFFE;

// KSDATAFORMAT_SUBTYPE_IEEE_FLOAT, {00000003-0000-0010-8000-00aa00389b71}, as
// the bytes of the GUID in memory.
inline constexpr std::array<std::uint8_t, 16> kIeeeFloatSubFormat{
    0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Float samples: the IEEE float tag, or the extensible tag with the IEEE
// float sub-format (`subFormat` null when the format is not extensible).
bool isFloatFormat(std::uint16_t formatTag, const std::array<std::uint8_t, 16> *subFormat);

// Appends one mono sample per frame of a packet: the mean of the frame's
// channels, where a sample is the float itself, a 16-bit integer times 2^-15
// or a 32-bit integer times 2^-31, and 0 for any other width. A silent packet
// (or one without data) gives `frames` zeros.
void packetToMono(const std::uint8_t *data, std::uint32_t frames, bool silent, const EndpointFormat &format,
                  std::vector<float> &out);

// Appends a packet of mono samples at `sampleRate`, resampled to 16 kHz by
// linear interpolation. Every packet stands alone: nothing carries over to the
// next. An empty packet or a rate of 0 appends nothing.
void resamplePacket(const float *samples, std::size_t length, std::uint32_t sampleRate, std::vector<float> &out);

} // namespace hostcore
