#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hostcore {

// Mono 16 kHz samples of one source waiting to be mixed, oldest first. Taking
// from the front moves a read position instead of shifting the samples, so a
// block costs the same however much the buffer holds.
class SampleBuffer
{
public:
    std::size_t size() const { return _samples.size() - _head; }
    bool empty() const { return size() == 0; }
    float operator[](std::size_t i) const { return _samples[_head + i]; }
    const float *data() const { return _samples.data() + _head; }

    void append(const float *samples, std::size_t count);
    void append(const std::vector<float> &samples) { append(samples.data(), samples.size()); }
    // Removes the oldest `count` samples (all of them when it holds fewer).
    void dropFront(std::size_t count);
    // Keeps only the newest `count` samples; counts what it dropped.
    void keepNewest(std::size_t count);
    void clear();

    // Samples dropped by `keepNewest` since the buffer was made.
    std::uint64_t droppedSamples() const { return _dropped; }

private:
    void compact();

    std::vector<float> _samples;
    std::size_t _head = 0;
    std::uint64_t _dropped = 0;
};

} // namespace hostcore
