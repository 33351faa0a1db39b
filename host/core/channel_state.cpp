/*
 * Moves blocks from the capture threads to the application. emitBlock posts a task, and that task
 * calls deliver, which passes the block to whatever sink is set at that moment. The poster, the
 * sink and the thread count each have their own mutex.
 */
#include "host/core/channel_state.h"

#include <chrono>

namespace hostcore {

void ChannelState::emitBlock(const PcmBlock &block)
{
    // Held through the post, so once closeDelivery returns no post is under way and none follows.
    std::lock_guard lock(_deliveryMutex);
    if (!_poster)
        return;
    // A queued task does not keep the state alive; if the state is gone, its block is dropped.
    std::weak_ptr<ChannelState> weak = weak_from_this();
    _poster([weak, block] {
        if (auto state = weak.lock())
            state->deliver(block);
    });
}

void ChannelState::deliver(const PcmBlock &block)
{
    Sink sink;
    {
        std::lock_guard lock(_sinkMutex);
        sink = _sink;
    }
    // Called outside the lock: the listener may cancel from inside.
    if (sink)
        sink(block);
}

void ChannelState::setSink(Sink sink)
{
    std::lock_guard lock(_sinkMutex);
    _sink = std::move(sink);
}

void ChannelState::clearSink()
{
    std::lock_guard lock(_sinkMutex);
    _sink = nullptr;
}

bool ChannelState::hasSink() const
{
    std::lock_guard lock(_sinkMutex);
    return bool(_sink);
}

void ChannelState::closeDelivery()
{
    std::lock_guard lock(_deliveryMutex);
    _poster = nullptr;
}

void ChannelState::threadStarted()
{
    std::lock_guard lock(_threadsMutex);
    ++_liveThreads;
}

void ChannelState::threadEnded()
{
    {
        std::lock_guard lock(_threadsMutex);
        --_liveThreads;
    }
    _threadsEnded.notify_all();
}

bool ChannelState::waitForThreads(int timeoutMs)
{
    std::unique_lock lock(_threadsMutex);
    // With no live thread the predicate holds at once and nothing waits.
    return _threadsEnded.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return _liveThreads == 0; });
}

int ChannelState::liveThreads() const
{
    std::lock_guard lock(_threadsMutex);
    return _liveThreads;
}

} // namespace hostcore
