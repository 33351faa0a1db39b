/*
 * Converts audio one input frame at a time: monoAt mixes the channels to a float, a running
 * average smooths it, and interpolation picks the output points that emitSample writes. The
 * average, the interpolation position and the leftover bytes persist between calls, so pieces of
 * one recording must be passed in order to the same instance. When formats, rates and channel
 * counts already match, the bytes are copied unchanged.
 */
#include "audio/pcm_converter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Counts and rates below 1 are raised to 1, which keeps the divisors above zero.
PcmConverter::PcmConverter(SampleFormat format, int inChannels, int inRate, int outRate, int outChannels)
    : _format(format),
      _inChannels(std::max(inChannels, 1)),
      _outChannels(std::max(outChannels, 1)),
      _step(double(std::max(inRate, 1)) / double(std::max(outRate, 1)))
{
    switch (format) {
    case SampleFormat::UInt8:
        _bytesPerSample = 1;
        break;
    case SampleFormat::Int16:
        _bytesPerSample = 2;
        break;
    case SampleFormat::Int32:
    case SampleFormat::Float:
        _bytesPerSample = 4;
        break;
    }
    _frameBytes = _bytesPerSample * std::size_t(_inChannels);
    _passThrough = format == SampleFormat::Int16 && inRate == outRate && _inChannels == _outChannels;
    // 48000 to 16000 Hz averages 3 samples, 44100 to 16000 Hz averages 2, and raising the rate
    // averages 1, which is no smoothing.
    const auto width = std::size_t(std::max(1.0, std::floor(_step)));
    _box.assign(width, 0.0f);
}

float PcmConverter::monoAt(const std::uint8_t *frame) const
{
    float sum = 0.0f;
    for (int c = 0; c < _inChannels; ++c) {
        const std::uint8_t *p = frame + std::size_t(c) * _bytesPerSample;
        switch (_format) {
        case SampleFormat::UInt8:
            // Unsigned samples have their middle at 128: 0 becomes -1 and 128 becomes 0.
            sum += (float(p[0]) - 128.0f) / 128.0f;
            break;
        case SampleFormat::Int16: {
            const auto v = std::int16_t(std::uint16_t(p[0]) | (std::uint16_t(p[1]) << 8));
            sum += float(v) / 32768.0f;
            break;
        }
        case SampleFormat::Int32: {
            const auto v = std::int32_t(std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
                                        (std::uint32_t(p[3]) << 24));
            sum += float(double(v) / 2147483648.0);
            break;
        }
        case SampleFormat::Float: {
            float v;
            std::memcpy(&v, p, 4);
            // A NaN or infinity would never leave the running sum again, so it counts as silence.
            sum += std::isfinite(v) ? v : 0.0f;
            break;
        }
        }
    }
    return sum / float(_inChannels);
}

void PcmConverter::emitSample(float value, std::vector<std::uint8_t> &out) const
{
    // Float input can exceed full scale; unclamped it would not fit 16 bits.
    const float clamped = std::clamp(value, -1.0f, 1.0f);
    const auto sample = std::int16_t(std::lrint(clamped * 32767.0f));
    for (int c = 0; c < _outChannels; ++c) {
        out.push_back(std::uint8_t(std::uint16_t(sample) & 0xff));
        out.push_back(std::uint8_t(std::uint16_t(sample) >> 8));
    }
}

std::vector<std::uint8_t> PcmConverter::convert(const std::uint8_t *data, std::size_t length)
{
    if (_passThrough)
        return std::vector<std::uint8_t>(data, data + length);
    std::vector<std::uint8_t> out;
    out.reserve(std::size_t(double(length) / double(_frameBytes) / _step + 2) * 2 * std::size_t(_outChannels));

    std::vector<std::uint8_t> joined;
    const std::uint8_t *at = data;
    std::size_t available = length;
    if (!_carry.empty()) {
        joined = std::move(_carry);
        joined.insert(joined.end(), data, data + length);
        // The pointer now refers to joined, which therefore has to live until the leftover is
        // saved below.
        at = joined.data();
        available = joined.size();
        _carry.clear();
    }
    const std::size_t frames = available / _frameBytes;
    for (std::size_t f = 0; f < frames; ++f) {
        const float raw = monoAt(at + f * _frameBytes);
        // The new sample replaces the oldest in the sum, so the cost per frame does not grow with
        // the width.
        _boxSum += double(raw) - double(_box[_boxAt]);
        _box[_boxAt] = raw;
        _boxAt = (_boxAt + 1) % _box.size();
        const auto current = float(_boxSum / double(_box.size()));
        // _position runs from the previous sample (0) to the current one (1). With a step of 3,
        // frames 1, 4 and 7 each give one output; with 0.5, each frame after the first gives two.
        while (_position <= 1.0) {
            emitSample(_previous + (current - _previous) * float(_position), out);
            _position += _step;
        }
        _position -= 1.0;
        _previous = current;
    }
    // Less than one frame remains here; the next call puts it in front of its data.
    _carry.assign(at + frames * _frameBytes, at + available);
    return out;
}
