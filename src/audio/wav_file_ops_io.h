#pragma once

#include "app_export.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

// Reading WAV files that a therapist supplies instead of live capture. Plain
// C++ over std::filesystem; the reads are synchronous because the application
// has no worker threads and these touch only the header, the chunk headers
// and the requested range.

struct APP_EXPORT WavInfo {
    std::int64_t sampleRate = 0;
    std::int64_t channels = 0;
    std::int64_t bitsPerSample = 16;
    std::int64_t dataOffset = 0;
    std::int64_t dataLength = 0;

    std::int64_t frameSize() const { return channels * 2; }
    // Whole frames over the rate; 0 when there is no rate or no frame.
    std::int64_t durationMs() const;

    bool operator==(const WavInfo &) const = default;
};

// A file that is not an acceptable WAV. `message()` is the Spanish text shown
// to the therapist unchanged.
class APP_EXPORT WavFormatException : public std::runtime_error
{
public:
    explicit WavFormatException(const std::string &message) : std::runtime_error(message) {}
    std::string message() const { return what(); }
};

// Walks the chunks of a RIFF/WAVE file and answers where its 16-bit PCM lies.
// Throws WavFormatException for an unacceptable file and
// std::filesystem::filesystem_error when the file cannot be opened or read.
APP_EXPORT WavInfo parseFile(const std::filesystem::path &path);

// The PCM between two positions in ms, on whole sample frames, never past the
// data chunk. An empty range does not open the file.
APP_EXPORT std::vector<std::uint8_t> readPcmRange(const std::filesystem::path &path, const WavInfo &info,
                                                  std::int64_t startMs, std::int64_t endMs);
