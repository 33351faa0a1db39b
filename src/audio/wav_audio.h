#pragma once

#include "app_export.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The WAV wrapper and the voice test of tramos. Plain C++: the recording model,
// the upload recovery and the store all share it.
class APP_EXPORT WavAudio
{
public:
    static constexpr std::size_t kHeaderSize = 44;
    // RMS at or above which a tramo counts as holding voice.
    static constexpr double kVoiceThreshold = 0.01;

    // A RIFF/WAVE file of 16-bit PCM: the 44-byte header followed by a copy of `pcm`.
    static std::vector<std::uint8_t> wrapPcm16(std::span<const std::uint8_t> pcm, int channels = 1,
                                               int sampleRate = 16000);
    // The header alone, for callers that place header and PCM into a buffer of
    // their own in one allocation.
    static std::array<std::uint8_t, kHeaderSize> header(std::uint32_t pcmLength, int channels = 1,
                                                        int sampleRate = 16000);
    // Root mean square of the signed 16-bit little-endian samples, scaled to -1..1;
    // an odd last byte is ignored, fewer than two bytes give 0.
    static double rms(std::span<const std::uint8_t> pcm);
    static bool tieneVoz(std::span<const std::uint8_t> pcm);
};
