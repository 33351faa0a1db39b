/*
 * Builds the time-out error, with the milliseconds in its text.
 */
#include "core/with_timeout.h"

namespace core {

TimeoutError::TimeoutError(qint64 ms)
    : std::runtime_error("TimeoutException after " + std::to_string(ms) + " ms"), _ms(ms)
{
}

} // namespace core
