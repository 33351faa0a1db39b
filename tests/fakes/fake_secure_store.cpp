#include "fakes/fake_secure_store.h"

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
    auto held = std::move(_heldReads);
    _heldReads.clear();
    for (auto handle : held)
        handle.resume();
}

core::Task<std::optional<QString>> FakeSecureStore::read(QString key)
{
    ++reads;
    if (holdReads) {
        HeldRead held{this};
        co_await held;
    }
    if (failReads)
        throw std::runtime_error("secure storage unavailable");
    if (!values.contains(key))
        co_return std::nullopt;
    co_return values.value(key);
}

core::Task<> FakeSecureStore::write(QString key, QString value)
{
    ++writes;
    if (failWrites)
        throw std::runtime_error("secure storage refused the write");
    values.insert(key, value);
    co_return;
}

core::Task<> FakeSecureStore::remove(QString key)
{
    values.remove(key);
    co_return;
}
