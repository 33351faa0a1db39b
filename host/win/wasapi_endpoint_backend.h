#pragma once

#include "host/core/endpoint_backend.h"

#include <atomic>
#include <memory>

struct IAudioCaptureClient;
struct IAudioClient;
struct IMMDevice;
struct IMMDeviceEnumerator;
struct tWAVEFORMATEX;

namespace hostwin {

class ComApartment;

// The capture thread's devices on Windows, through Core Audio: the default
// communications microphone (the console one when there is none) and the
// default output device in loopback, each in shared mode with a 20 ms buffer
// in the device's own mix format. Device changes reported by the system only
// set the run's reopen flag.
class WasapiEndpointBackend final : public hostcore::EndpointBackend
{
public:
    WasapiEndpointBackend();
    ~WasapiEndpointBackend() override;

    bool beginThread() override;
    void endThread() override;
    void watchDevices(std::atomic<bool> *reopenRequested) override;
    bool open(hostcore::Endpoint endpoint, hostcore::DeviceRole role) override;
    void close(hostcore::Endpoint endpoint) override;
    bool isOpen(hostcore::Endpoint endpoint) const override;
    hostcore::EndpointFormat format(hostcore::Endpoint endpoint) const override;
    hostcore::CapturedPacket nextPacket(hostcore::Endpoint endpoint) override;
    void releasePacket(hostcore::Endpoint endpoint, std::uint32_t frames) override;

    // The result of the last failed open (for the smoke run and logs).
    long lastOpenResult() const { return _lastOpenResult; }

private:
    struct CaptureEndpoint {
        IMMDevice *device = nullptr;
        IAudioClient *audioClient = nullptr;
        IAudioCaptureClient *captureClient = nullptr;
        tWAVEFORMATEX *mixFormat = nullptr;
        hostcore::EndpointFormat format;
    };
    class NotificationClient;

    CaptureEndpoint &slot(hostcore::Endpoint endpoint)
    {
        return endpoint == hostcore::Endpoint::microphone ? _microphone : _system;
    }
    const CaptureEndpoint &slot(hostcore::Endpoint endpoint) const
    {
        return endpoint == hostcore::Endpoint::microphone ? _microphone : _system;
    }
    long openEndpoint(int flow, int role, unsigned long streamFlags, CaptureEndpoint &endpoint);
    static void closeEndpoint(CaptureEndpoint &endpoint);

    std::unique_ptr<ComApartment> _com;
    bool _timerRaised = false;
    void *_mmcssTask = nullptr;
    IMMDeviceEnumerator *_enumerator = nullptr;
    std::unique_ptr<NotificationClient> _notifications;
    CaptureEndpoint _microphone;
    CaptureEndpoint _system;
    long _lastOpenResult = 0;
};

} // namespace hostwin
