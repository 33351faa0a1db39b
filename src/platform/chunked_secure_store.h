#pragma once

#include "app_export.h"
#include "platform/secure_store.h"
#include "platform/secure_store_error.h"

#include <memory>

namespace platform {

// Splits long values over several entries of the storage beneath. Windows
// Credential Manager refuses values over 2560 bytes, and an access token with
// many claims is longer than that. A value over the limit is stored as parts
// "key#0", "key#1", ... with "key" holding "chunked:1:<count>"; a missing part
// makes the value unreadable (never a truncated token); a shorter write removes
// parts it no longer needs.
class APP_EXPORT ChunkedSecureStore final : public ::SecureStore
{
public:
    static constexpr int defaultChunkBytes = 2000;

    explicit ChunkedSecureStore(std::unique_ptr<::SecureStore> backend, int chunkBytes = defaultChunkBytes);

    core::Task<std::optional<QString>> read(QString key) override;
    core::Task<> write(QString key, QString value) override;
    core::Task<> remove(QString key) override;
    bool reachable() const override { return _backend->reachable(); }
    core::Task<bool> unlockPromptAnswered(std::function<void()> promptShown) override
    {
        return _backend->unlockPromptAnswered(std::move(promptShown));
    }

    static QString partKey(const QString &key, int index);
    // The number of parts a head entry announces, or nothing for a plain value.
    static std::optional<int> chunkCount(const QString &head);

private:
    core::Task<int> storedChunkCount(QString key);

    std::unique_ptr<::SecureStore> _backend;
    int _chunkBytes;
};

} // namespace platform
