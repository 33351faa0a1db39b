/*
 * Plays a microphone whose recording lives in _stream from a successful open until stop or
 * endStream takes it. An open can wait at a gate, then either fails or hands out a new stream and
 * reports the record state. Data and errors from the test go into whichever stream is current.
 */
#include "fakes/fake_recorder.h"

#include <coroutine>

struct FakeRecorder::Gate {
    bool open = false;
    std::coroutine_handle<> waiter;
};

namespace {
// Awaited as a named local: GCC 12 destroys a braced temporary inside a
// co_await expression twice.
struct GateAwaiter {
    std::shared_ptr<FakeRecorder::Gate> gate;
    bool await_ready() const noexcept { return gate->open; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { gate->waiter = handle; }
    void await_resume() const noexcept {}
};
} // namespace

core::Task<std::shared_ptr<PcmStream>> FakeRecorder::startStream(RecordConfig config)
{
    ++starts;
    lastConfig = config;
    if (holdOpens) {
        auto gate = std::make_shared<Gate>();
        _gates.push_back(gate);
        GateAwaiter awaiter{gate};
        co_await awaiter;
    }
    // Checked after the gate, so with several held opens the failures fall on those released
    // first.
    if (failOpens > 0) {
        --failOpens;
        throw RecorderError("microphone busy");
    }
    auto stream = PcmStream::create();
    _stream = stream;
    opened.push_back(stream);
    reportState(RecorderState::record);
    co_return stream;
}

void FakeRecorder::releaseOpen()
{
    if (_gates.empty())
        return;
    auto gate = _gates.front();
    // Off the list before resuming, because the resumed code may open again; the local pointer
    // keeps the gate alive.
    _gates.erase(_gates.begin());
    gate->open = true;
    if (gate->waiter)
        gate->waiter.resume();
}

core::Task<> FakeRecorder::stop()
{
    ++stops;
    // Emptying _stream first makes a repeated stop count without reporting or closing again.
    if (auto stream = std::exchange(_stream, nullptr)) {
        reportState(RecorderState::stop);
        stream->close();
    }
    co_return;
}

core::Task<> FakeRecorder::pause()
{
    ++pauses;
    reportState(RecorderState::pause);
    co_return;
}

core::Task<> FakeRecorder::resume()
{
    ++resumes;
    reportState(RecorderState::record);
    co_return;
}

void FakeRecorder::deliver(const QByteArray &piece)
{
    if (_stream)
        _stream->add(piece);
}

void FakeRecorder::endStream()
{
    // Unlike stop, no state is reported: the listener learns of it only from the stream.
    if (auto stream = std::exchange(_stream, nullptr))
        stream->close();
}

void FakeRecorder::failStream(const char *message)
{
    if (_stream)
        _stream->addError(std::make_exception_ptr(RecorderError(message)));
}
