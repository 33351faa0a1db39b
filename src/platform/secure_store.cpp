/*
 * Holds the out-of-line definition of the secure store's defaulted destructor.
 */
#include "platform/secure_store.h"

namespace platform {

SecureStore::~SecureStore() = default;

} // namespace platform
