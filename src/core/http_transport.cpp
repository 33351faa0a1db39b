#include "core/http_transport.h"

namespace core {

Transport::~Transport() = default;

} // namespace core
