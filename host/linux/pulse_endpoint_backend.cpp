/*
 * Captures the default microphone and the computer's own sound from a PulseAudio server, by
 * polling the streams. beginThread comes first, then open, nextPacket and releasePacket for each
 * endpoint, and endThread last. The main loop advances only while pumpUntil or dispatchPending
 * turns it, so these calls belong on one thread. Both endpoints share one context, which open
 * connects on demand and whose dropping closes both streams. Device changes arrive as events in
 * the same loop and only raise a flag.
 */
#include "host/linux/pulse_endpoint_backend.h"

#include <pulse/pulseaudio.h>

namespace hostcore {

namespace {

// A server that is not there is asked again at most once a second, not on
// every tick.
constexpr auto kReconnectInterval = std::chrono::seconds(1);
// An open that must first connect can block its caller for about a second: this timeout plus the
// stream's.
constexpr auto kConnectTimeout = std::chrono::milliseconds(500);
constexpr auto kStreamTimeout = std::chrono::milliseconds(500);
constexpr std::uint32_t kRequestedRate = 48000;
constexpr std::uint8_t kRequestedChannels = 2;
// The device period the server is asked for: one block.
constexpr pa_usec_t kFragmentUsec = 20000;

bool contextUsable(pa_context *context)
{
    return context && pa_context_get_state(context) == PA_CONTEXT_READY;
}

bool contextEnded(pa_context_state_t state)
{
    return state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED;
}

bool streamEnded(pa_stream_state_t state)
{
    return state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED;
}

} // namespace

PulseEndpointBackend::PulseEndpointBackend() = default;

PulseEndpointBackend::~PulseEndpointBackend()
{
    // Harmless after an earlier endThread, since each step there checks for null.
    endThread();
}

bool PulseEndpointBackend::beginThread()
{
    _mainloop = pa_mainloop_new();
    // Without a main loop nothing opens; the run still makes silent blocks.
    return true;
}

void PulseEndpointBackend::endThread()
{
    // Streams go before their context, and the context before the main loop whose API it was
    // created with.
    close(Endpoint::microphone);
    close(Endpoint::systemSound);
    dropContext();
    if (_mainloop) {
        pa_mainloop_free(_mainloop);
        _mainloop = nullptr;
    }
}

template<typename Done>
bool PulseEndpointBackend::pumpUntil(Done done, std::chrono::milliseconds timeout)
{
    // done() is tested before the deadline, so a state already reached succeeds without turning
    // the loop. Needs a main loop, which ensureContext has checked before either use.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // Each poll waits at most 5000 microseconds, so the deadline is looked at again even when
        // the server stays quiet.
        if (pa_mainloop_prepare(_mainloop, 5000) < 0 || pa_mainloop_poll(_mainloop) < 0
            || pa_mainloop_dispatch(_mainloop) < 0)
            return false;
    }
    return true;
}

void PulseEndpointBackend::dispatchPending()
{
    if (!_mainloop)
        return;
    // Never blocks, and stops after 64 rounds so that a flood of events cannot hold up the
    // capture.
    for (int i = 0; i < 64 && pa_mainloop_iterate(_mainloop, 0, nullptr) > 0; ++i) {
    }
}

bool PulseEndpointBackend::ensureContext()
{
    if (!_mainloop)
        return false;
    // A failed connect drops its context below, so one that is still here and has not ended is
    // reused as it stands.
    if (_context && !contextEnded(pa_context_get_state(_context)))
        return contextUsable(_context);
    dropContext();
    const auto now = std::chrono::steady_clock::now();
    if (now < _nextConnectAttempt)
        return false;
    // Set before trying, so failed attempts are spaced too. The second counts from the start of
    // the last attempt: a connection lost after an hour is retried at once.
    _nextConnectAttempt = now + kReconnectInterval;

    _context = pa_context_new(pa_mainloop_get_api(_mainloop), "Halvora");
    if (!_context)
        return false;
    if (pa_context_connect(_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        dropContext();
        return false;
    }
    const bool settled = pumpUntil(
        [this] {
            const pa_context_state_t state = pa_context_get_state(_context);
            return state == PA_CONTEXT_READY || contextEnded(state);
        },
        kConnectTimeout);
    if (!settled || !contextUsable(_context)) {
        dropContext();
        return false;
    }
    // The lambda turns the library's enum into an int, which lets the header declare
    // onSubscription without including PulseAudio's headers.
    pa_context_set_subscribe_callback(
        _context,
        [](pa_context *context, pa_subscription_event_type_t type, std::uint32_t index, void *self) {
            onSubscription(context, int(type), index, self);
        },
        this);
    const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SOURCE
                                             | PA_SUBSCRIPTION_MASK_SINK);
    // Releases only this side's reference; the subscription request still goes out, and its result
    // is not awaited.
    if (pa_operation *operation = pa_context_subscribe(_context, mask, nullptr, nullptr))
        pa_operation_unref(operation);
    return true;
}

void PulseEndpointBackend::dropContext()
{
    if (!_context)
        return;
    // Both streams were created on this context, so they are closed while it still exists.
    close(Endpoint::microphone);
    close(Endpoint::systemSound);
    pa_context_set_subscribe_callback(_context, nullptr, nullptr);
    pa_context_disconnect(_context);
    pa_context_unref(_context);
    _context = nullptr;
}

void PulseEndpointBackend::onSubscription(pa_context *, int eventType, std::uint32_t, void *self)
{
    auto *backend = static_cast<PulseEndpointBackend *>(self);
    const int facility = eventType & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const int kind = eventType & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    // A new default device changes the server; devices come and go as
    // sources and sinks. Volume and other property changes are ignored.
    const bool relevant = facility == PA_SUBSCRIPTION_EVENT_SERVER
        || kind == PA_SUBSCRIPTION_EVENT_NEW || kind == PA_SUBSCRIPTION_EVENT_REMOVE;
    // Runs inside the main loop's dispatch, where closing a stream would pull it from under the
    // code using it; so it only sets the flag. A sink's volume change has the sink facility and
    // the change kind, and is skipped.
    if (relevant && backend->_reopenRequested)
        backend->_reopenRequested->exchange(true);
}

void PulseEndpointBackend::watchDevices(std::atomic<bool> *reopenRequested)
{
    _reopenRequested = reopenRequested;
}

bool PulseEndpointBackend::open(Endpoint endpoint, DeviceRole)
{
    // Reopening starts from an empty slot, and every failure below leaves it empty, so isOpen is
    // true after open only if it succeeded.
    close(endpoint);
    if (!ensureContext())
        return false;
    Stream &s = slot(endpoint);
    const pa_sample_spec requested{PA_SAMPLE_FLOAT32LE, kRequestedRate, kRequestedChannels};
    s.stream = pa_stream_new(_context, endpoint == Endpoint::microphone ? "Micrófono" : "Sonido del equipo",
                             &requested, nullptr);
    if (!s.stream)
        return false;
    pa_buffer_attr attributes;
    attributes.maxlength = std::uint32_t(-1);
    attributes.tlength = std::uint32_t(-1);
    attributes.prebuf = std::uint32_t(-1);
    attributes.minreq = std::uint32_t(-1);
    // 20 ms at 48000 Hz, 2 channels and 4 bytes a sample is 7680 bytes.
    attributes.fragsize = std::uint32_t(pa_usec_to_bytes(kFragmentUsec, &requested));
    // Rate and channels follow the device, as a shared-mode Windows endpoint
    // delivers its own mix format; the core converts.
    const auto flags = pa_stream_flags_t(PA_STREAM_FIX_RATE | PA_STREAM_FIX_CHANNELS | PA_STREAM_ADJUST_LATENCY);
    const char *device = endpoint == Endpoint::microphone ? nullptr : "@DEFAULT_MONITOR@";
    if (pa_stream_connect_record(s.stream, device, &attributes, flags) < 0) {
        close(endpoint);
        return false;
    }
    const bool settled = pumpUntil(
        [&s] {
            const pa_stream_state_t state = pa_stream_get_state(s.stream);
            return state == PA_STREAM_READY || streamEnded(state);
        },
        kStreamTimeout);
    if (!settled || pa_stream_get_state(s.stream) != PA_STREAM_READY) {
        close(endpoint);
        return false;
    }
    // Read only once the stream is ready, because the fix flags let the server replace the
    // requested rate and channel count.
    const pa_sample_spec *actual = pa_stream_get_sample_spec(s.stream);
    s.format = {true, std::uint16_t(actual->channels), actual->rate, 32};
    return true;
}

void PulseEndpointBackend::close(Endpoint endpoint)
{
    Stream &s = slot(endpoint);
    if (!s.stream)
        return;
    // A fragment still held from nextPacket is given back before the stream goes.
    if (s.peeked)
        pa_stream_drop(s.stream);
    pa_stream_disconnect(s.stream);
    pa_stream_unref(s.stream);
    // Also clears the format and the peeked mark, so nothing of the old stream reaches the next
    // one.
    s = Stream{};
}

bool PulseEndpointBackend::isOpen(Endpoint endpoint) const
{
    return slot(endpoint).stream != nullptr;
}

EndpointFormat PulseEndpointBackend::format(Endpoint endpoint) const
{
    return slot(endpoint).format;
}

CapturedPacket PulseEndpointBackend::nextPacket(Endpoint endpoint)
{
    using Status = CapturedPacket::Status;
    Stream &s = slot(endpoint);
    if (!s.stream)
        return {Status::failed};
    // Takes in newly arrived audio and state changes first; without it the peek below would see
    // nothing new.
    dispatchPending();
    // The slot stays filled after a loss; it is emptied by close, or by open, which closes first.
    if (!_context || contextEnded(pa_context_get_state(_context)) || streamEnded(pa_stream_get_state(s.stream)))
        return {Status::deviceLost};
    const void *data = nullptr;
    std::size_t bytes = 0;
    if (pa_stream_peek(s.stream, &data, &bytes) < 0)
        return {Status::failed};
    // An empty buffer has no fragment to drop, unlike a hole, which has a length.
    if (bytes == 0)
        return {Status::none};
    // Samples are 4-byte floats, so 7680 stereo bytes make 960 frames. A channel count of 0 is
    // taken as 1 to avoid dividing by zero.
    const std::size_t frameBytes = std::size_t(s.format.channels ? s.format.channels : 1) * 4;
    const auto frames = std::uint32_t(bytes / frameBytes);
    if (frames == 0) {
        // Less than one frame is dropped here, as the caller gets no packet to release.
        pa_stream_drop(s.stream);
        return {Status::none};
    }
    // The data points into PulseAudio's own buffer, so it must be used before releasePacket or
    // close drops the fragment.
    s.peeked = true;
    // A hole in the stream (no data, yet a length) is silence.
    return {Status::packet, static_cast<const std::uint8_t *>(data), frames, data == nullptr};
}

void PulseEndpointBackend::releasePacket(Endpoint endpoint, std::uint32_t)
{
    Stream &s = slot(endpoint);
    // The frame count is ignored because a fragment can only be dropped whole. The mark makes a
    // second release do nothing.
    if (s.stream && s.peeked) {
        pa_stream_drop(s.stream);
        s.peeked = false;
    }
}

} // namespace hostcore
