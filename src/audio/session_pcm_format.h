#pragma once

#include <algorithm>
#include <cstdint>

// Live session audio: 16 kHz, one channel, signed 16-bit little-endian samples.
namespace session_pcm {

inline constexpr int kSampleRate = 16000;
inline constexpr int kChannels = 1;
inline constexpr std::int64_t kBytesPerSecond = 32000;
inline constexpr std::int64_t kBytesPerMs = 32;
// The host sends 20 ms pieces; nothing relies on that size.
inline constexpr std::int64_t kHostBlockBytes = 640;

// Recorded length of live audio, always derived from the bytes received.
constexpr std::int64_t msOfBytes(std::int64_t bytes)
{
    return bytes * 1000 / kBytesPerSecond;
}

// Offset of millisecond `ms` inside a buffer of `length` bytes that starts at
// millisecond `baseMs`, clamped to the buffer.
constexpr std::int64_t byteOffsetOf(std::int64_t ms, std::int64_t baseMs, std::int64_t length)
{
    return std::clamp<std::int64_t>((ms - baseMs) * kBytesPerMs, 0, length);
}

} // namespace session_pcm
