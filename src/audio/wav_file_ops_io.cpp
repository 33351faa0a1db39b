/*
 * Finds the 16-bit PCM inside a WAV file and reads time ranges of it. parseFile walks the chunk
 * headers and returns a WavInfo; readPcmRange turns milliseconds into byte offsets from that
 * WavInfo without parsing again, so it must be given the info of the same file. Each opens the
 * file for itself and reads through readAt. Unacceptable content is reported as WavFormatException
 * with a Spanish text, failures to open or read as filesystem_error.
 */
#include "audio/wav_file_ops_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace {

const char *const kTooShort = "El archivo WAV es demasiado corto.";
const char *const kNotRiffWave = "Solo se aceptan archivos WAV (RIFF/WAVE).";
const char *const kFmtIncomplete = "El encabezado fmt del WAV está incompleto.";
const char *const kNoAudioBlock = "El WAV no tiene un bloque de audio válido.";
// A fmt chunk that declares no channels or no rate would make every length a
// division by zero; such a file holds no playable audio.
const char *const kNoChannelsOrRate = "El WAV declara 0 canales o una frecuencia de 0 Hz.";

[[noreturn]] void throwFileError(const char *what, const std::filesystem::path &path, int error)
{
    // An error code of 0 would mean success, so EIO takes its place when errno holds nothing.
    throw std::filesystem::filesystem_error(what, path, std::error_code(error ? error : EIO, std::generic_category()));
}

std::ifstream openForReading(const std::filesystem::path &path)
{
    // Cleared first so that a value left by an earlier call is not reported as the reason this
    // open failed.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        throwFileError("cannot open WAV file", path, errno ? errno : ENOENT);
    return in;
}

// Reads up to `count` bytes at `offset`; a short read at the end of the file
// answers what arrived, a failing device throws.
std::size_t readAt(std::ifstream &in, const std::filesystem::path &path, std::int64_t offset, void *into,
                   std::size_t count)
{
    // A short read leaves the stream in a failed state, in which seekg would do nothing; clearing
    // it lets the next read start afresh.
    in.clear();
    in.seekg(offset, std::ios::beg);
    if (in.fail())
        return 0;
    in.read(static_cast<char *>(into), std::streamsize(count));
    // Reaching the end sets only the eof and fail bits, so a short read passes this test and is
    // reported by its count.
    if (in.bad())
        throwFileError("cannot read WAV file", path, errno);
    return std::size_t(in.gcount());
}

std::uint32_t u32(const unsigned char *p)
{
    // Each byte is widened to unsigned before the shift; as a plain int, a top byte of 128 or more
    // would not fit when shifted by 24.
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

std::uint16_t u16(const unsigned char *p)
{
    return std::uint16_t(p[0] | (p[1] << 8));
}

} // namespace

std::int64_t WavInfo::durationMs() const
{
    if (sampleRate <= 0 || frameSize() <= 0)
        return 0;
    // Cuts to whole frames before scaling: 32001 mono bytes at 16000 Hz are 16000 frames, hence
    // 1000 ms.
    return (dataLength / frameSize()) * 1000 / sampleRate;
}

WavInfo parseFile(const std::filesystem::path &path)
{
    std::error_code sizeError;
    const auto fileSize = std::filesystem::file_size(path, sizeError);
    if (sizeError)
        throw std::filesystem::filesystem_error("cannot read WAV file", path, sizeError);
    const auto length = std::int64_t(fileSize);
    std::ifstream in = openForReading(path);

    unsigned char riff[12];
    if (readAt(in, path, 0, riff, sizeof riff) < sizeof riff)
        throw WavFormatException(kTooShort);
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        throw WavFormatException(kNotRiffWave);

    bool haveFmt = false;
    bool haveData = false;
    std::uint16_t formatCode = 0;
    std::uint16_t bits = 0;
    WavInfo info;
    std::int64_t position = 12;
    // Ends as soon as both chunks are known, in whichever order they come; unknown chunks are
    // stepped over by their size.
    while (!haveFmt || !haveData) {
        if (position + 8 > length)
            break;
        unsigned char chunk[8];
        if (readAt(in, path, position, chunk, sizeof chunk) < sizeof chunk)
            break;
        // Held in 64 bits so that adding a declared size near 4 GiB to the position cannot
        // overflow.
        const std::int64_t size = u32(chunk + 4);
        const std::int64_t body = position + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            // The fields used lie in the first 16 bytes, so a longer fmt chunk is accepted and its
            // rest skipped. A shorter one makes `wanted` less than 16 and fails the next test.
            const auto wanted = std::size_t(std::min<std::int64_t>(size, 16));
            if (readAt(in, path, body, fmt, wanted) < 16)
                throw WavFormatException(kFmtIncomplete);
            formatCode = u16(fmt);
            info.channels = u16(fmt + 2);
            info.sampleRate = u32(fmt + 4);
            bits = u16(fmt + 14);
            haveFmt = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            info.dataOffset = body;
            // The declared size is cut to what the file holds: with a length of 1044, a body at 44
            // and 5000 declared, 1000 bytes remain.
            info.dataLength = std::min<std::int64_t>(size, std::max<std::int64_t>(length - body, 0));
            haveData = true;
        }
        // RIFF chunks are padded to an even length, so a size of 5 moves on by 6.
        const std::int64_t next = body + size + (size % 2);
        // A data chunk that claims more than the file holds ends the walk here but stays usable,
        // provided fmt came before it.
        if (next > length)
            break;
        position = next;
    }

    // Tested before the format, because without a fmt chunk the code and bit count are still 0 and
    // would give a misleading message.
    if (!haveFmt)
        throw WavFormatException(kNoAudioBlock);
    if (formatCode != 1 || bits != 16)
        throw WavFormatException("El WAV debe ser PCM de 16 bits. Recibido formato " + std::to_string(formatCode) +
                                 ", " + std::to_string(bits) + " bits.");
    if (info.channels == 0 || info.sampleRate == 0)
        throw WavFormatException(kNoChannelsOrRate);
    if (!haveData)
        throw WavFormatException(kNoAudioBlock);
    info.bitsPerSample = 16;
    return info;
}

std::vector<std::uint8_t> readPcmRange(const std::filesystem::path &path, const WavInfo &info, std::int64_t startMs,
                                       std::int64_t endMs)
{
    const std::int64_t frame = info.frameSize();
    const std::int64_t dataEnd = info.dataOffset + info.dataLength;
    // Milliseconds become whole frames before the multiplication by the frame size, so a read
    // never starts inside a sample. At 16000 Hz mono, 1500 ms is 24000 frames, or 48000 bytes past
    // dataOffset. Negative times count as 0.
    const std::int64_t startByte =
        info.dataOffset + (std::max<std::int64_t>(startMs, 0) * info.sampleRate / 1000) * frame;
    const std::int64_t endByte =
        std::min(dataEnd, info.dataOffset + (std::max<std::int64_t>(endMs, 0) * info.sampleRate / 1000) * frame);
    // Also covers reversed ranges and a start beyond the data.
    if (startByte >= endByte)
        return {};
    std::ifstream in = openForReading(path);
    std::vector<std::uint8_t> bytes(std::size_t(endByte - startByte));
    const std::size_t got = readAt(in, path, startByte, bytes.data(), bytes.size());
    // If the file has become shorter since it was parsed, the result holds just the bytes that
    // arrived.
    bytes.resize(got);
    return bytes;
}
