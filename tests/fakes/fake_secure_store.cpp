/*
 * Simulates a keychain over an in-memory map. Read, write and remove first pass through enter,
 * which logs them and applies the shared troubles: delay, hanging, a missing keyring and scripted
 * failures. Each then applies its own switches before touching the map. Held reads and the unlock
 * prompt suspend their callers until the test lets them go.
 */
#include "fakes/fake_secure_store.h"

#include "core/promise.h"
#include "platform/secure_store_error.h"

#include <stdexcept>

struct HeldRead {
    FakeSecureStore *store;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { store->_heldReads.push_back(handle); }
    void await_resume() const noexcept {}
};

void FakeSecureStore::releaseReads()
{
    holdReads = false;
    // The flag is cleared and the list moved out first, so a read started by a resumed caller
    // passes straight through and cannot change the list being walked.
    auto held = std::move(_heldReads);
    _heldReads.clear();
    for (auto handle : held)
        handle.resume();
}

core::Task<bool> FakeSecureStore::unlockPromptAnswered(std::function<void()> promptShown)
{
    // A keyring whose prompt went unanswered stays locked: its reads tell nothing.
    const bool readable = !answersNoKey;
    if (!unlockPromptShown)
        co_return readable;
    log.append(QStringLiteral("unlock prompt"));
    if (promptShown)
        promptShown();
    const core::VoidPromise answered = _unlockPrompt;
    co_await answered.wait();
    // Read again after the wait, so the test can decide the outcome while the prompt is showing.
    co_return !answersNoKey;
}

void FakeSecureStore::answerUnlockPrompt()
{
    unlockPromptShown = false;
    _unlockPrompt.resolve();
}

core::Task<> FakeSecureStore::enter(Op op, QString entry)
{
    log.append(entry);
    if (latencyMs > 0 && _scheduler)
        co_await _scheduler->sleep(latencyMs);
    if (hanging.contains(op)) {
        core::VoidPromise never;
        co_await never.wait();
    }
    if (noKeyringService)
        throw platform::NoKeyringError("The name org.freedesktop.secrets was not provided by any .service files");
    // With failuresLeft at 2 the next two listed operations throw and the third passes; a negative
    // value is never counted down.
    if (failing.contains(op) && failuresLeft != 0) {
        if (failuresLeft > 0)
            --failuresLeft;
        throw platform::SecureStoreError("The keychain is locked");
    }
}

core::Task<std::optional<QString>> FakeSecureStore::read(QString key)
{
    ++reads;
    co_await enter(Op::read, QStringLiteral("read ") + key);
    if (holdReads) {
        HeldRead held{this};
        co_await held;
    }
    // Checked after any hold, so the answer reflects the switches and values at release, not at
    // the call.
    if (failReads)
        throw std::runtime_error("secure storage unavailable");
    if (answersNoKey || !values.contains(key))
        co_return std::nullopt;
    co_return values.value(key);
}

core::Task<> FakeSecureStore::write(QString key, QString value)
{
    ++writes;
    co_await enter(Op::write, QStringLiteral("write ") + key);
    if (failWrites)
        throw std::runtime_error("secure storage refused the write");
    // Measured in UTF-8 bytes, not characters: "ñ" takes two.
    if (maxValueBytes >= 0 && value.toUtf8().size() > maxValueBytes)
        throw platform::SecureStoreError("Credential size exceeds maximum size of 2560");
    values.insert(key, value);
}

core::Task<> FakeSecureStore::remove(QString key)
{
    co_await enter(Op::remove, QStringLiteral("remove ") + key);
    values.remove(key);
}
