#pragma once

#include "app_export.h"
#include "core/async.h"

#include <stdexcept>

namespace core {

// Raised inside a coroutine that resumes after its owner (a service, a model)
// was destroyed: it unwinds the coroutine and every caller awaiting it without
// touching the owner again. Work ended this way failed nobody: spawn() drops it
// quietly.
class APP_EXPORT OwnerGone : public std::runtime_error
{
public:
    OwnerGone();
};

// After a suspension: leaves the coroutine with OwnerGone when the owner that
// `guard` watches was destroyed meanwhile.
inline void ensureAlive(const AliveToken::Guard &guard)
{
    if (!guard)
        throw OwnerGone();
}

} // namespace core
