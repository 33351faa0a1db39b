#pragma once

#include "fakes/fake_scheduler.h"
#include "platform/secure_store.h"

#include <QMap>
#include <QStringList>

// Secure storage in memory, with the limits and troubles of a real keychain:
// a size limit per value (Windows Credential Manager refuses more than 2560
// bytes), a latency on virtual time, operations that never answer, and failures.
class FakeSecureStore final : public platform::SecureStore
{
public:
    enum class Op { read, write, remove };

    explicit FakeSecureStore(FakeScheduler *scheduler = nullptr) : _scheduler(scheduler) {}

    core::Task<std::optional<QString>> read(QString key) override;
    core::Task<> write(QString key, QString value) override;
    core::Task<> remove(QString key) override;

    // Direct access for tests, without latency or failures.
    QMap<QString, QString> values;

    int maxValueBytes = -1;      // -1: no limit
    qint64 latencyMs = 0;        // virtual time per operation
    QList<Op> failing;           // operations that fail
    QList<Op> hanging;           // operations that never answer
    int failuresLeft = -1;       // -1: fail for ever; n: the next n failing operations fail

    QStringList log; // "read key", "write key", "remove key", in order

private:
    core::Task<> enter(Op op, QString entry);

    FakeScheduler *_scheduler;
};
