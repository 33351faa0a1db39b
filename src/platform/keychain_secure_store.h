#pragma once

#include "app_export.h"
#include "platform/secure_store.h"
#include "platform/secure_store_error.h"

namespace platform {

// Secure storage through QtKeychain jobs under one service name. The insecure
// fallback (a plain settings file) is always off. Jobs are owned here until they
// finish, even when the caller stopped waiting for them.
class APP_EXPORT KeychainSecureStore final : public ::SecureStore
{
public:
    explicit KeychainSecureStore(QString service = QStringLiteral("Halvora"));

    core::Task<std::optional<QString>> read(QString key) override;
    core::Task<> write(QString key, QString value) override;
    core::Task<> remove(QString key) override;
    // Whether a keyring can answer here at all (see sessionBusReachable()).
    bool reachable() const override;
    // The keyring's one unlock prompt of this run, when it is locked.
    core::Task<bool> unlockPromptAnswered(std::function<void()> promptShown) override;

private:
    QString _service;
};

} // namespace platform
