/*
 * Writes 44-byte RIFF/WAVE headers for 16-bit PCM and measures the loudness of raw sample bytes.
 * wrapPcm16 gets its header from header(), which places every field through the little-endian put
 * helpers, while tieneVoz compares the result of rms with a fixed threshold. Nothing is kept
 * between calls, so the methods can be used in any order.
 */
#include "audio/wav_audio.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {
// Shifts instead of copying the integer, so the bytes come out little-endian on any host:
// 0x01020304 is stored as 04 03 02 01.
void putU32(std::uint8_t *at, std::uint32_t value)
{
    at[0] = std::uint8_t(value);
    at[1] = std::uint8_t(value >> 8);
    at[2] = std::uint8_t(value >> 16);
    at[3] = std::uint8_t(value >> 24);
}

void putU16(std::uint8_t *at, std::uint16_t value)
{
    at[0] = std::uint8_t(value);
    at[1] = std::uint8_t(value >> 8);
}

// The char[5] parameter accepts only four-letter literals, whose terminator is left out of the
// copy.
void putTag(std::uint8_t *at, const char (&tag)[5])
{
    std::memcpy(at, tag, 4);
}
} // namespace

std::array<std::uint8_t, WavAudio::kHeaderSize> WavAudio::header(std::uint32_t pcmLength, int channels, int sampleRate)
{
    std::array<std::uint8_t, kHeaderSize> h{};
    const auto c = std::uint32_t(channels);
    const auto r = std::uint32_t(sampleRate);
    putTag(&h[0], "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 header bytes plus the PCM.
    putU32(&h[4], pcmLength + 36);
    putTag(&h[8], "WAVE");
    putTag(&h[12], "fmt ");
    putU32(&h[16], 16);
    putU16(&h[20], 1);
    putU16(&h[22], std::uint16_t(c));
    putU32(&h[24], r);
    // Bytes per second; mono at 16000 Hz gives 16000 * 1 * 2 = 32000.
    putU32(&h[28], r * c * 2);
    putU16(&h[32], std::uint16_t(c * 2));
    putU16(&h[34], 16);
    putTag(&h[36], "data");
    putU32(&h[40], pcmLength);
    return h;
}

std::vector<std::uint8_t> WavAudio::wrapPcm16(std::span<const std::uint8_t> pcm, int channels, int sampleRate)
{
    std::vector<std::uint8_t> out(kHeaderSize + pcm.size());
    const auto h = header(std::uint32_t(pcm.size()), channels, sampleRate);
    std::memcpy(out.data(), h.data(), kHeaderSize);
    // An empty span may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (!pcm.empty())
        std::memcpy(out.data() + kHeaderSize, pcm.data(), pcm.size());
    return out;
}

double WavAudio::rms(std::span<const std::uint8_t> pcm)
{
    if (pcm.size() < 2)
        return 0.0;
    const std::size_t n = pcm.size() / 2;
    // Squares summed as exact integers (a 70 s tramo stays far below 2^63) and
    // scaled once: the same value as summing (sample / 32768)^2, and fast
    // enough to test every tramo of a long session.
    std::int64_t sum = 0;
    const std::uint8_t *p = pcm.data();
    for (std::size_t i = 0; i < n; ++i) {
        std::int16_t sample;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&sample, p + 2 * i, 2);
        } else {
            sample = std::int16_t(std::uint16_t(p[2 * i]) | (std::uint16_t(p[2 * i + 1]) << 8));
        }
        // A square is at most 32768 * 32768 = 2^30, so it fits 32 bits before being added to the
        // 64-bit sum.
        sum += std::int32_t(sample) * std::int32_t(sample);
    }
    return std::sqrt(double(sum) / double(n)) / 32768.0;
}

bool WavAudio::tieneVoz(std::span<const std::uint8_t> pcm)
{
    // A constant sample value of 328 gives 328 / 32768 = 0.01001 and counts as voice; 327 gives
    // 0.00998 and does not. Empty input measures 0 and has no voice.
    return rms(pcm) >= kVoiceThreshold;
}
