/*
 * Works out how long a WAV file plays from its first 44 bytes and its size on disk, without
 * reading the samples.
 */
#include "services/recording/wav_duration_io.h"

#include <cstdint>
#include <cstring>
#include <fstream>

std::optional<std::chrono::milliseconds> readWavDuration(const std::filesystem::path &path) noexcept
{
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in.is_open())
            return std::nullopt;
        unsigned char header[44];
        in.read(reinterpret_cast<char *>(header), sizeof header);
        if (in.gcount() < std::streamsize(sizeof header))
            return std::nullopt;
        if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
            return std::nullopt;
        // The byte rate is stored low byte first; assembling it by hand gives the same value on
        // any host.
        const std::uint32_t byteRate = std::uint32_t(header[28]) | (std::uint32_t(header[29]) << 8) |
            (std::uint32_t(header[30]) << 16) | (std::uint32_t(header[31]) << 24);
        std::error_code error;
        const auto length = std::filesystem::file_size(path, error);
        if (error || byteRate == 0 || length <= 44)
            return std::nullopt;
        // Multiplying before dividing keeps fractions of a second: 48044 bytes at 32000 bytes per
        // second give 48000 * 1000 / 32000 = 1500 ms.
        return std::chrono::milliseconds(std::int64_t((length - 44) * 1000 / byteRate));
    } catch (...) {
        return std::nullopt;
    }
}
