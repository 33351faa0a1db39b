/*
 * Gives the exception its one fixed message, which what() returns.
 */
#include "core/owner_gone.h"

namespace core {

OwnerGone::OwnerGone() : std::runtime_error("the work's owner was closed while it waited") {}

} // namespace core
