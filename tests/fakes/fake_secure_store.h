#pragma once

#include "platform/secure_store.h"

#include <QMap>

#include <coroutine>
#include <vector>

// Secure storage in memory, with failures on demand.
class FakeSecureStore final : public SecureStore
{
public:
    core::Task<std::optional<QString>> read(QString key) override;
    core::Task<> write(QString key, QString value) override;
    core::Task<> remove(QString key) override;

    // While set, reads wait for `releaseReads` before answering.
    bool holdReads = false;
    void releaseReads();

    QMap<QString, QString> values;
    bool failReads = false;
    bool failWrites = false;
    int reads = 0;
    int writes = 0;

private:
    std::vector<std::coroutine_handle<>> _heldReads;
    friend struct HeldRead;
};
