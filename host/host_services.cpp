#include "host/host_services.h"

#include "core/service_locator.h"
#include "host/qt_system_audio_channel.h"

#if defined(Q_OS_WIN)
#include "host/win/wasapi_endpoint_backend.h"
#elif defined(HALVORA_HOST_CAPTURE)
#include "host/core/endpoint_backend.h"
#include "platform/audio_module.h"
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
            // PulseAudio lives in the audio module, loaded at the first
            // recording; when it cannot load, this run records nothing
            // (the channel ends it as if its devices could not be
            // prepared) and the recording has already told the person why.
            return std::unique_ptr<hostcore::EndpointBackend>(AudioModule::program().createEndpointBackend());
#endif
        });
    });
#endif
}
