#include "host/core/capture_loop.h"

namespace hostcore {

CaptureLoop::CaptureLoop(std::shared_ptr<ChannelState> state, std::uint64_t generation, EndpointBackend &backend,
                         PaceClock &clock)
    : _state(std::move(state)), _generation(generation), _backend(backend), _clock(clock), _pacer(clock)
{
}

bool CaptureLoop::isCurrent() const
{
    return _state->generation.load() == _generation;
}

bool CaptureLoop::openMicrophone()
{
    // Headsets are often the default device for calls only.
    return _backend.open(Endpoint::microphone, DeviceRole::communications)
        || _backend.open(Endpoint::microphone, DeviceRole::console);
}

bool CaptureLoop::openSystemSound()
{
    return _backend.open(Endpoint::systemSound, DeviceRole::console);
}

void CaptureLoop::openBoth()
{
    openMicrophone();
    if (_state->systemAudioEnabled.load())
        openSystemSound();
    _state->reopenRequested.exchange(false);
}

void CaptureLoop::closeBoth()
{
    _backend.close(Endpoint::microphone);
    _backend.close(Endpoint::systemSound);
}

bool CaptureLoop::readEndpoint(Endpoint endpoint, SampleBuffer &buffer)
{
    if (!_backend.isOpen(endpoint))
        return false;
    bool delivered = false;
    for (;;) {
        const CapturedPacket packet = _backend.nextPacket(endpoint);
        if (packet.status == CapturedPacket::Status::deviceLost) {
            // Reopened at the next chance, which finds the new default device.
            _backend.close(endpoint);
            break;
        }
        if (packet.status != CapturedPacket::Status::packet || packet.frames == 0)
            break;
        const EndpointFormat format = _backend.format(endpoint);
        _mono.clear();
        packetToMono(packet.data, packet.frames, packet.silent, format, _mono);
        _backend.releasePacket(endpoint, packet.frames);
        delivered = true;
        _resampled.clear();
        resamplePacket(_mono.data(), _mono.size(), format.sampleRate, _resampled);
        buffer.append(_resampled);
    }
    buffer.keepNewest(kBufferCap);
    return delivered;
}

void CaptureLoop::readMicrophone()
{
    if (readEndpoint(Endpoint::microphone, _microphone))
        _microphoneHeardAtNs = _clock.nowNs();
}

bool CaptureLoop::microphoneDelivering() const
{
    // Audio in hand (a device that hands over large packets), or a packet
    // within the quiet second.
    return _microphone.size() >= kBlockSamples
        || (_microphoneHeardAtNs && _clock.nowNs() - *_microphoneHeardAtNs <= kMicrophoneQuietNs);
}

void CaptureLoop::holdBack()
{
    // As during a pause: the blocks that do leave later start with the
    // newest audio of both sources, still in step with each other.
    _microphone.keepNewest(kBlockSamples);
    _system.keepNewest(kBlockSamples);
}

void CaptureLoop::emitBlocks(int count)
{
    if (count > 1) {
        // A late tick owes more than one block: take what the devices
        // captured while the thread overslept, so the extra blocks carry
        // audio rather than silence.
        readMicrophone();
        if (_state->systemAudioEnabled.load())
            readEndpoint(Endpoint::systemSound, _system);
    }
    for (int i = 0; i < count; ++i) {
        if (!microphoneDelivering()) {
            // Silence in place of a microphone that is not there would pass
            // for a quiet session; no block makes the stall show.
            holdBack();
            return;
        }
        _state->emitBlock(mixBlock(_microphone, _system));
        ++_blocksEmitted;
    }
}

void CaptureLoop::run()
{
    if (!_backend.beginThread()) {
        // Nothing can be recorded in this run; a later "start" tries again.
        if (isCurrent())
            _state->running.exchange(false);
        return;
    }
    _backend.watchDevices(&_state->reopenRequested);
    openBoth();
    _pacer.start();

    while (_state->running.load()) {
        if (!isCurrent())
            break;
        if (_state->reopenRequested.load()
            || (!_backend.isOpen(Endpoint::microphone) && !_backend.isOpen(Endpoint::systemSound))) {
            closeBoth();
            _microphone.clear();
            _system.clear();
            openBoth();
        }

        readMicrophone();
        if (_state->systemAudioEnabled.load()) {
            readEndpoint(Endpoint::systemSound, _system);
            if (!_backend.isOpen(Endpoint::systemSound) && _state->systemAudioEnabled.load())
                openSystemSound();
        } else {
            _system.clear();
            _backend.close(Endpoint::systemSound);
        }
        if (!_backend.isOpen(Endpoint::microphone) && !_state->reopenRequested.load())
            openMicrophone();

        const int due = _pacer.waitForTick();
        if (!_state->running.load() || !isCurrent())
            break;
        if (_state->paused.load()) {
            // After "resume" the first block starts with the newest audio,
            // not with everything said during the pause.
            holdBack();
            continue;
        }
        emitBlocks(due);
    }

    _backend.close(Endpoint::microphone);
    _backend.close(Endpoint::systemSound);
    _backend.watchDevices(nullptr);
    _microphone.clear();
    _system.clear();
    _backend.endThread();
}

} // namespace hostcore
