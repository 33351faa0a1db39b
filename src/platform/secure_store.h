#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace platform {

// A failure of the platform's secure storage. The text comes from the platform
// and never holds the stored value.
class APP_EXPORT SecureStoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The platform's secure key-value storage (Windows Credential Manager, the
// desktop keyring on Linux). Values are texts; nothing is ever written to disk
// in the clear.
class APP_EXPORT SecureStore
{
public:
    virtual ~SecureStore();

    // The stored text, or nothing when the key holds none.
    virtual core::Task<std::optional<QString>> read(QString key) = 0;
    virtual core::Task<> write(QString key, QString value) = 0;
    // Removing a key that holds nothing succeeds.
    virtual core::Task<> remove(QString key) = 0;
};

} // namespace platform
