#pragma once

#include "app_export.h"

#include <stdexcept>

namespace platform {

// A failure of the platform's secure storage. The text comes from the platform
// and never holds the stored value.
class APP_EXPORT SecureStoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// No keyring answers on this computer (no Secret Service, no session bus):
// nothing was ever kept, so nothing can be left behind either.
class APP_EXPORT NoKeyringError : public SecureStoreError
{
public:
    using SecureStoreError::SecureStoreError;
};

} // namespace platform
