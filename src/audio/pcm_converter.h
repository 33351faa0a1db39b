#pragma once

#include "app_export.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Turns what a microphone delivers in its own format into signed 16-bit
// little-endian PCM at the rate we record at: channels mixed down, a short
// moving average against aliasing when the rate drops, linear interpolation
// between samples. Streaming: a partial frame at the end of one piece is
// completed by the next.
class APP_EXPORT PcmConverter
{
public:
    enum class SampleFormat {
        UInt8,
        Int16,
        Int32,
        Float,
    };

    PcmConverter(SampleFormat format, int inChannels, int inRate, int outRate, int outChannels = 1);

    std::vector<std::uint8_t> convert(const std::uint8_t *data, std::size_t length);
    bool isPassThrough() const { return _passThrough; }

private:
    float monoAt(const std::uint8_t *frame) const;
    void emitSample(float value, std::vector<std::uint8_t> &out) const;

    SampleFormat _format;
    int _inChannels;
    int _outChannels;
    std::size_t _bytesPerSample;
    std::size_t _frameBytes;
    double _step; // input samples per output sample
    bool _passThrough;
    std::vector<std::uint8_t> _carry;
    // Moving average over about one output period when the rate drops.
    std::vector<float> _box;
    std::size_t _boxAt = 0;
    double _boxSum = 0.0;
    // Interpolation state: the previous filtered sample and where the next
    // output falls, in input samples after it.
    float _previous = 0.0f;
    double _position = 1.0;
};
