#include "host/host_services.h"

#include "core/service_locator.h"
#include "host/qt_system_audio_channel.h"

#if defined(Q_OS_WIN)
#include "host/win/wasapi_endpoint_backend.h"
#elif defined(HALVORA_HOST_CAPTURE)
#include "host/linux/pulse_endpoint_backend.h"
#endif

void registerHostServices()
{
#if defined(HALVORA_HOST_CAPTURE)
    // Without this registration the recording falls back to the microphone
    // alone.
    core::locator().registerLazySingleton<CallAudioChannel>([] {
        return new QtSystemAudioChannel([]() -> std::unique_ptr<hostcore::EndpointBackend> {
#if defined(Q_OS_WIN)
            return std::make_unique<hostwin::WasapiEndpointBackend>();
#else
            return std::make_unique<hostcore::PulseEndpointBackend>();
#endif
        });
    });
#endif
}
