#pragma once

#include "core/promise.h"
#include "fakes/fake_scheduler.h"
#include "platform/secure_store.h"

#include <QList>
#include <QMap>
#include <QStringList>

#include <coroutine>
#include <vector>

// Secure storage in memory, with the limits and troubles of a real keychain:
// failures on demand, reads held until released, a size limit per value
// (Windows Credential Manager refuses more than 2560 bytes), a latency on
// virtual time and operations that never answer.
class FakeSecureStore final : public SecureStore
{
public:
    enum class Op { read, write, remove };

    explicit FakeSecureStore(FakeScheduler *scheduler = nullptr) : _scheduler(scheduler) {}

    core::Task<std::optional<QString>> read(QString key) override;
    core::Task<> write(QString key, QString value) override;
    core::Task<> remove(QString key) override;
    bool reachable() const override { return isReachable; }
    core::Task<bool> unlockPromptAnswered(std::function<void()> promptShown) override;

    // False: a computer where no store can be reached at all.
    bool isReachable = true;

    // While set, reads wait for `releaseReads` before answering.
    bool holdReads = false;
    void releaseReads();

    // While set, a locked keyring shows its unlock prompt until
    // `answerUnlockPrompt` (the person typed its password).
    bool unlockPromptShown = false;
    void answerUnlockPrompt();

    // Direct access for tests, without latency or failures.
    QMap<QString, QString> values;
    bool failReads = false;
    // A locked keyring whose unlock prompt went unanswered: it answers every
    // read as an empty keyring does, and takes writes (a later prompt answered).
    bool answersNoKey = false;
    bool failWrites = false;
    // A session bus with no keyring service on it: every operation is
    // answered that there is no keyring.
    bool noKeyringService = false;
    int reads = 0;
    int writes = 0;

    int maxValueBytes = -1; // -1: no limit
    qint64 latencyMs = 0;   // virtual time per operation (needs the scheduler)
    QList<Op> failing;      // operations that fail
    QList<Op> hanging;      // operations that never answer
    int failuresLeft = -1;  // for `failing`: -1 fails for ever, n fails the next n times

    QStringList log; // "read key", "write key", "remove key", in order

private:
    core::Task<> enter(Op op, QString entry);

    FakeScheduler *_scheduler;
    std::vector<std::coroutine_handle<>> _heldReads;
    core::VoidPromise _unlockPrompt;
    friend struct HeldRead;
};
