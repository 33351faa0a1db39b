/*
 * Captures the default microphone and the system's sound output through WASAPI in shared mode,
 * polled packet by packet. A run calls beginThread() first, then opens endpoints, and alternates
 * nextPacket() with releasePacket() until endThread() undoes everything. Each endpoint has its own
 * slot of COM objects, which openEndpoint() fills and closeEndpoint() empties. Device changes
 * arrive on system threads and touch the run only through the atomic flag given to watchDevices().
 */
#include "host/win/wasapi_endpoint_backend.h"

#include "host/win/com_apartment.h"

#include <windows.h>
#include <audioclient.h>
#include <avrt.h>
#include <mmdeviceapi.h>
#include <mmreg.h>
#include <timeapi.h>

#include <array>
#include <cstring>

namespace hostwin {

namespace {

// Declared here rather than taken from uuid libraries, which differ between
// the Windows SDK and mingw-w64.
constexpr CLSID kMMDeviceEnumerator = {0xBCDE0395, 0xE52F, 0x467C, {0x8E, 0x3D, 0xC4, 0x57, 0x92, 0x91, 0x69, 0x2E}};
constexpr IID kIMMDeviceEnumerator = {0xA95664D2, 0x9614, 0x4F35, {0xA7, 0x46, 0xDE, 0x8D, 0xB6, 0x36, 0x17, 0xE6}};
constexpr IID kIMMNotificationClient = {0x7991EEC9, 0x7E89, 0x4D85, {0x83, 0x90, 0x6C, 0x70, 0x3C, 0xEC, 0x60, 0xC0}};
constexpr IID kIAudioClient = {0x1CB9AD4C, 0xDBFA, 0x4C32, {0xB1, 0x78, 0xC2, 0xF5, 0x68, 0xA7, 0x03, 0xB2}};
constexpr IID kIAudioCaptureClient = {0xC8ADBD64, 0xE71E, 0x48A0, {0xA4, 0xDE, 0x18, 0x5C, 0x39, 0x5C, 0xD3, 0x17}};
constexpr IID kIUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// 20 ms in units of 100 ns.
constexpr REFERENCE_TIME kBufferDuration = 200000;

// Takes the pointer by reference and nulls it, so a second release of the same slot does nothing.
template<typename T>
void release(T *&object)
{
    if (object) {
        object->Release();
        object = nullptr;
    }
}

// An invalidated device, for example one that was unplugged, is told apart from other errors so
// that the caller can react differently.
hostcore::CapturedPacket::Status failureStatus(HRESULT hr)
{
    return hr == AUDCLNT_E_DEVICE_INVALIDATED ? hostcore::CapturedPacket::Status::deviceLost
                                              : hostcore::CapturedPacket::Status::failed;
}

} // namespace

// Lives as long as the backend (the capture thread) and counts no
// references. System threads call it; it only raises the reopen flag.
class WasapiEndpointBackend::NotificationClient final : public IMMNotificationClient
{
public:
    // Address of the run's reopen flag, null while nobody watches. The pointer itself is atomic
    // because system threads load it while the capture thread may replace it.
    std::atomic<std::atomic<bool> *> flag{nullptr};

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override
    {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(iid, kIUnknown) || IsEqualIID(iid, kIMMNotificationClient)) {
            *object = static_cast<IMMNotificationClient *>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR, DWORD) override { return requestReopen(); }
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return requestReopen(); }
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return requestReopen(); }
    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow, ERole, LPCWSTR) override { return requestReopen(); }
    // A changed property, such as a device's name, does not ask for a reopen.
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) override { return S_OK; }

private:
    HRESULT requestReopen()
    {
        if (std::atomic<bool> *reopen = flag.load())
            reopen->exchange(true);
        return S_OK;
    }
};

WasapiEndpointBackend::WasapiEndpointBackend() : _notifications(std::make_unique<NotificationClient>()) {}

WasapiEndpointBackend::~WasapiEndpointBackend()
{
    endThread();
}

// Must run on the capture thread: the apartment and the MMCSS registration belong to the calling
// thread. Only unusable COM makes it fail; the timer resolution and the priority are optional, and
// endThread() undoes just what was obtained.
bool WasapiEndpointBackend::beginThread()
{
    _com = std::make_unique<ComApartment>(ComApartment::Kind::multithreaded);
    if (!_com->usable()) {
        _com.reset();
        return false;
    }
    // Sleeps of a 20 ms tick wake up a whole timer period late at the
    // default resolution: ask for 1 ms while the run lasts.
    _timerRaised = timeBeginPeriod(1) == TIMERR_NOERROR;
    DWORD taskIndex = 0;
    _mmcssTask = AvSetMmThreadCharacteristicsW(L"Audio", &taskIndex);
    return true;
}

// Can be called twice, or after a failed beginThread(), since each step checks or resets its own
// state. The destructor relies on this. It has to run on the thread that called beginThread().
void WasapiEndpointBackend::endThread()
{
    closeEndpoint(_microphone);
    closeEndpoint(_system);
    watchDevices(nullptr);
    if (_mmcssTask) {
        AvRevertMmThreadCharacteristics(_mmcssTask);
        _mmcssTask = nullptr;
    }
    if (_timerRaised) {
        timeEndPeriod(1);
        _timerRaised = false;
    }
    // Last, because the COM objects released above need the apartment until they are gone.
    _com.reset();
}

// Replaces any earlier watch; null only ends it. The old registration goes first and the new flag
// is stored before registering again, so the first new notification already finds it. The flag
// must outlive the watch.
void WasapiEndpointBackend::watchDevices(std::atomic<bool> *reopenRequested)
{
    if (_enumerator) {
        _enumerator->UnregisterEndpointNotificationCallback(_notifications.get());
        release(_enumerator);
    }
    _notifications->flag = reopenRequested;
    if (!reopenRequested)
        return;
    // Without an enumerator the run goes on without notifications; every
    // open still tries one of its own.
    if (FAILED(CoCreateInstance(kMMDeviceEnumerator, nullptr, CLSCTX_ALL, kIMMDeviceEnumerator,
                                reinterpret_cast<void **>(&_enumerator)))) {
        _enumerator = nullptr;
        return;
    }
    _enumerator->RegisterEndpointNotificationCallback(_notifications.get());
}

bool WasapiEndpointBackend::open(hostcore::Endpoint endpoint, hostcore::DeviceRole role)
{
    HRESULT hr;
    // The role matters for the microphone alone. System sound is the console output device opened
    // for loopback, which makes a render device deliver what it plays.
    if (endpoint == hostcore::Endpoint::microphone)
        hr = openEndpoint(eCapture, role == hostcore::DeviceRole::communications ? eCommunications : eConsole, 0,
                          _microphone);
    else
        hr = openEndpoint(eRender, eConsole, AUDCLNT_STREAMFLAGS_LOOPBACK, _system);
    // Keeps the latest failure; a later success does not clear it.
    if (FAILED(hr))
        _lastOpenResult = hr;
    return SUCCEEDED(hr);
}

// Fills the slot step by step, each step running only if the one before succeeded. A failure at
// any point leaves the slot empty, so a half-opened endpoint is never seen by the other methods.
long WasapiEndpointBackend::openEndpoint(int flow, int role, unsigned long streamFlags, CaptureEndpoint &endpoint)
{
    closeEndpoint(endpoint);
    IMMDeviceEnumerator *enumerator = nullptr;
    HRESULT hr = CoCreateInstance(kMMDeviceEnumerator, nullptr, CLSCTX_ALL, kIMMDeviceEnumerator,
                                  reinterpret_cast<void **>(&enumerator));
    if (FAILED(hr))
        return hr;
    hr = enumerator->GetDefaultAudioEndpoint(EDataFlow(flow), ERole(role), &endpoint.device);
    // A system without a communications device falls back to the console one. A request for the
    // console role has no second try.
    if (FAILED(hr) && role == eCommunications)
        hr = enumerator->GetDefaultAudioEndpoint(EDataFlow(flow), eConsole, &endpoint.device);
    release(enumerator);
    if (FAILED(hr)) {
        endpoint.device = nullptr;
        return hr;
    }

    hr = endpoint.device->Activate(kIAudioClient, CLSCTX_ALL, nullptr,
                                   reinterpret_cast<void **>(&endpoint.audioClient));
    if (SUCCEEDED(hr)) {
        WAVEFORMATEX *mix = nullptr;
        hr = endpoint.audioClient->GetMixFormat(&mix);
        if (SUCCEEDED(hr) && !mix)
            hr = E_FAIL;
        // Stored in the slot at once, so closeEndpoint() frees it if a later step fails.
        endpoint.mixFormat = mix;
    }
    if (SUCCEEDED(hr)) {
        const WAVEFORMATEX &mix = *endpoint.mixFormat;
        std::array<std::uint8_t, 16> subFormat{};
        // WAVEFORMATEXTENSIBLE has 40 bytes, 22 more than the 18 of WAVEFORMATEX, and cbSize
        // counts those extra bytes. With less, reading SubFormat would run past the allocation.
        const bool extensible = mix.wFormatTag == WAVE_FORMAT_EXTENSIBLE && mix.cbSize >= 22;
        if (extensible) {
            const auto &ext = reinterpret_cast<const WAVEFORMATEXTENSIBLE &>(mix);
            std::memcpy(subFormat.data(), &ext.SubFormat, subFormat.size());
        }
        endpoint.format.isFloat = hostcore::isFloatFormat(mix.wFormatTag, extensible ? &subFormat : nullptr);
        endpoint.format.channels = mix.nChannels;
        endpoint.format.sampleRate = mix.nSamplesPerSec;
        endpoint.format.bitsPerSample = mix.wBitsPerSample;
        // Shared mode takes the engine's own mix format unchanged and requires a period of 0. At
        // 48000 Hz the requested 20 ms are 960 frames; the engine may allot more.
        hr = endpoint.audioClient->Initialize(AUDCLNT_SHAREMODE_SHARED, streamFlags, kBufferDuration, 0,
                                              endpoint.mixFormat, nullptr);
    }
    if (SUCCEEDED(hr)) {
        UINT32 bufferFrames = 0;
        hr = endpoint.audioClient->GetBufferSize(&bufferFrames);
    }
    if (SUCCEEDED(hr))
        hr = endpoint.audioClient->GetService(kIAudioCaptureClient, reinterpret_cast<void **>(&endpoint.captureClient));
    if (SUCCEEDED(hr))
        hr = endpoint.audioClient->Start();
    if (FAILED(hr)) {
        closeEndpoint(endpoint);
        return hr;
    }
    return S_OK;
}

// Also cleans up after a partial open, so each member may be null. The capture client goes before
// the audio client it came from, and the stream is stopped before its release.
void WasapiEndpointBackend::closeEndpoint(CaptureEndpoint &endpoint)
{
    release(endpoint.captureClient);
    if (endpoint.audioClient) {
        endpoint.audioClient->Stop();
        release(endpoint.audioClient);
    }
    if (endpoint.mixFormat) {
        // GetMixFormat() allocates this block with the COM task allocator, which must also free
        // it.
        CoTaskMemFree(endpoint.mixFormat);
        endpoint.mixFormat = nullptr;
    }
    release(endpoint.device);
    endpoint.format = {};
}

void WasapiEndpointBackend::close(hostcore::Endpoint endpoint)
{
    closeEndpoint(slot(endpoint));
}

bool WasapiEndpointBackend::isOpen(hostcore::Endpoint endpoint) const
{
    // The audio client stands for the whole slot, as a failed open clears it. A lost device still
    // counts as open until close() is called.
    return slot(endpoint).audioClient != nullptr;
}

hostcore::EndpointFormat WasapiEndpointBackend::format(hostcore::Endpoint endpoint) const
{
    return slot(endpoint).format;
}

// Polls without waiting. Only Status::packet hands out a buffer, which then needs releasePacket()
// with the same frame count before the next packet is fetched; the other results must not be
// released.
hostcore::CapturedPacket WasapiEndpointBackend::nextPacket(hostcore::Endpoint endpoint)
{
    using Status = hostcore::CapturedPacket::Status;
    CaptureEndpoint &e = slot(endpoint);
    if (!e.captureClient)
        return {Status::failed};
    UINT32 packetFrames = 0;
    HRESULT hr = e.captureClient->GetNextPacketSize(&packetFrames);
    if (FAILED(hr))
        return {failureStatus(hr)};
    if (packetFrames == 0)
        return {Status::none};
    BYTE *data = nullptr;
    UINT32 frames = 0;
    DWORD flags = 0;
    hr = e.captureClient->GetBuffer(&data, &frames, &flags, nullptr, nullptr);
    if (FAILED(hr))
        return {failureStatus(hr)};
    // The data stays in the audio engine's buffer and is valid only until releasePacket(). With
    // the silent flag set, its bytes carry no meaning and the packet is to be taken as silence.
    return {Status::packet, data, frames, (flags & AUDCLNT_BUFFERFLAGS_SILENT) != 0};
}

void WasapiEndpointBackend::releasePacket(hostcore::Endpoint endpoint, std::uint32_t frames)
{
    // Does nothing if the endpoint was closed in the meantime, since its buffer went with the
    // capture client.
    if (IAudioCaptureClient *capture = slot(endpoint).captureClient)
        capture->ReleaseBuffer(frames);
}

} // namespace hostwin
