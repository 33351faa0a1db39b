/*
 * Delivers values, errors and a single end to its listeners by direct calls. Each listener is a
 * slot shared by the stream's list and the Subscription that listen returns, and the slot's active
 * flag decides whether it still hears anything. Delivery walks a copy of the list, so callbacks
 * may change the real one meanwhile. After close, further values and errors are dropped.
 */
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

// A stream of values that any number of listeners follow, with an error event
// and an end. Events go to the listeners synchronously, in the order they were
// added; a listener may cancel itself or others, or close the stream, while an
// event is being delivered.
template<typename T>
class BroadcastStream : public std::enable_shared_from_this<BroadcastStream<T>>
{
    struct Slot {
        bool active = true;
        std::function<void(const T &)> onData;
        std::function<void(std::exception_ptr)> onError;
        std::function<void()> onDone;
    };

public:
    // Cancels its listener when destroyed or reset.
    class Subscription
    {
    public:
        Subscription() = default;
        Subscription(std::weak_ptr<BroadcastStream> stream, std::shared_ptr<Slot> slot)
            : _stream(std::move(stream)), _slot(std::move(slot))
        {}
        Subscription(Subscription &&other) noexcept = default;
        Subscription &operator=(Subscription &&other) noexcept
        {
            // The listener held so far is cancelled before the new one is taken over; assigning to
            // itself must not cancel anything.
            if (this != &other) {
                cancel();
                _stream = std::move(other._stream);
                _slot = std::move(other._slot);
            }
            return *this;
        }
        Subscription(const Subscription &) = delete;
        Subscription &operator=(const Subscription &) = delete;
        ~Subscription() { cancel(); }

        void cancel()
        {
            if (_slot) {
                // The flag is cleared as well as the slot removed, because a delivery under way
                // iterates a copy that still contains the slot. The weak pointer lets a
                // subscription outlive its stream.
                _slot->active = false;
                if (auto stream = _stream.lock())
                    stream->forget(_slot);
            }
            _slot.reset();
            _stream.reset();
        }
        bool isActive() const { return _slot && _slot->active; }

    private:
        std::weak_ptr<BroadcastStream> _stream;
        std::shared_ptr<Slot> _slot;
    };

    // Instances must be owned by a shared_ptr, since add, addError and close call
    // shared_from_this.
    static std::shared_ptr<BroadcastStream> create() { return std::shared_ptr<BroadcastStream>(new BroadcastStream); }

    // The caller has to keep the result: a discarded Subscription is destroyed at once and cancels
    // the listener.
    [[nodiscard]] Subscription listen(std::function<void(const T &)> onData,
                                      std::function<void(std::exception_ptr)> onError = {},
                                      std::function<void()> onDone = {})
    {
        auto slot = std::make_shared<Slot>();
        slot->onData = std::move(onData);
        slot->onError = std::move(onError);
        slot->onDone = std::move(onDone);
        if (_closed) {
            // A listener that arrives after the end still hears of it, from the
            // event loop, as if the end had just happened.
            QTimer::singleShot(0, QCoreApplication::instance(), [slot] {
                // The listener may have been cancelled before the event loop got here.
                if (slot->active) {
                    slot->active = false;
                    if (slot->onDone)
                        slot->onDone();
                }
            });
        } else {
            _slots.push_back(slot);
        }
        return Subscription(this->weak_from_this(), slot);
    }

    void add(const T &value)
    {
        if (_closed)
            return;
        // Keeps the stream alive if a listener releases the last outside reference during
        // delivery.
        auto self = this->shared_from_this();
        // A listener added during this delivery is not in the copy and first hears the next value.
        const auto current = _slots;
        for (const auto &slot : current)
            if (slot->active && slot->onData)
                slot->onData(value);
    }

    void addError(std::exception_ptr error)
    {
        if (_closed)
            return;
        auto self = this->shared_from_this();
        const auto current = _slots;
        for (const auto &slot : current)
            if (slot->active && slot->onError)
                slot->onError(error);
    }

    void close()
    {
        if (_closed)
            return;
        // Set before any callback runs, so an add or close called from onDone returns at once.
        _closed = true;
        auto self = this->shared_from_this();
        const auto current = std::move(_slots);
        _slots.clear();
        for (const auto &slot : current) {
            if (!slot->active)
                continue;
            // Cleared first, so the listener's Subscription already reports inactive inside
            // onDone.
            slot->active = false;
            if (slot->onDone)
                slot->onDone();
        }
    }

    bool isClosed() const { return _closed; }
    bool hasListener() const
    {
        return std::any_of(_slots.begin(), _slots.end(), [](const auto &slot) { return slot->active; });
    }

private:
    BroadcastStream() = default;

    void forget(const std::shared_ptr<Slot> &slot)
    {
        // Does nothing when the slot is not listed, as after close or for a listener that came
        // after the end.
        _slots.erase(std::remove(_slots.begin(), _slots.end(), slot), _slots.end());
    }

    bool _closed = false;
    std::vector<std::shared_ptr<Slot>> _slots;
};

// Pieces of PCM as they arrive.
using PcmStream = BroadcastStream<QByteArray>;
