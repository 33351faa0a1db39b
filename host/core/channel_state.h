#pragma once

#include "host/core/block_mixer.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace hostcore {

// What the platform thread and the capture threads share. Capture threads
// hold it jointly with the channel, so a thread that is still finishing its
// last tick after "stop", or after the channel is gone, touches only this.
class ChannelState : public std::enable_shared_from_this<ChannelState>
{
public:
    // Runs a task on the platform thread, tasks in the order they were posted.
    using Poster = std::function<void(std::function<void()>)>;
    // Receives the blocks on the platform thread while the application listens.
    using Sink = std::function<void(const PcmBlock &)>;

    explicit ChannelState(Poster poster) : _poster(std::move(poster)) {}

    std::atomic<bool> running{false};
    std::atomic<bool> paused{false};
    std::atomic<bool> systemAudioEnabled{true};
    std::atomic<bool> reopenRequested{false};
    std::atomic<std::uint64_t> generation{0};

    // Capture thread: hands a finished block to the platform thread without
    // waiting for it.
    void emitBlock(const PcmBlock &block);

    // Platform thread: the application starts or stops listening.
    void setSink(Sink sink);
    void clearSink();
    bool hasSink() const;

    // Platform thread, when the channel goes: no block is posted any more.
    void closeDelivery();

    // Capture threads count themselves in and out, so the channel can give
    // them a bounded time to finish when the program ends.
    void threadStarted();
    void threadEnded();
    // Waits at most `timeoutMs` for every capture thread to end; true when
    // none is left.
    bool waitForThreads(int timeoutMs);
    int liveThreads() const;

private:
    void deliver(const PcmBlock &block);

    mutable std::mutex _sinkMutex;
    Sink _sink;

    std::mutex _deliveryMutex;
    Poster _poster;

    mutable std::mutex _threadsMutex;
    std::condition_variable _threadsEnded;
    int _liveThreads = 0;
};

} // namespace hostcore
