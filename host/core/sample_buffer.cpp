#include "host/core/sample_buffer.h"

#include <algorithm>

namespace hostcore {

void SampleBuffer::append(const float *samples, std::size_t count)
{
    compact();
    _samples.insert(_samples.end(), samples, samples + count);
}

void SampleBuffer::dropFront(std::size_t count)
{
    _head += std::min(count, size());
    if (_head == _samples.size())
        clear();
}

void SampleBuffer::keepNewest(std::size_t count)
{
    const std::size_t held = size();
    if (held <= count)
        return;
    _dropped += held - count;
    _head += held - count;
}

void SampleBuffer::clear()
{
    _samples.clear();
    _head = 0;
}

void SampleBuffer::compact()
{
    // Only when the consumed part outweighs what is left, so each sample is
    // moved at most about once.
    if (_head == 0 || _head < size())
        return;
    _samples.erase(_samples.begin(), _samples.begin() + std::ptrdiff_t(_head));
    _head = 0;
}

} // namespace hostcore
