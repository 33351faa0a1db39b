// The audio module's one entry point: the table of what it makes.

#include "platform/audio_module/qt_audio_recorder.h"
#include "platform/audio_module_interface.h"

#if defined(HALVORA_AUDIO_SYSTEM_CAPTURE)
#include "host/linux/pulse_endpoint_backend.h"
#endif

#if defined(_WIN32)
#define HALVORA_AUDIO_ENTRY __declspec(dllexport)
#else
#define HALVORA_AUDIO_ENTRY __attribute__((visibility("default")))
#endif

namespace {
// Hands out a bare pointer; AudioModule::createRecorder takes ownership of it.
Recorder *createRecorder()
{
    return new QtAudioRecorder;
}

#if defined(HALVORA_AUDIO_SYSTEM_CAPTURE)
hostcore::EndpointBackend *createEndpointBackend()
{
    return new hostcore::PulseEndpointBackend;
}
#endif

// Filled by position, so the order must follow the struct's fields. A null last entry makes
// AudioModule::createEndpointBackend throw.
const HalvoraAudioModule kModule = {
    kAudioModuleInterface,
    HALVORA_VERSION,
    &createRecorder,
#if defined(HALVORA_AUDIO_SYSTEM_CAPTURE)
    &createEndpointBackend,
#else
    nullptr,
#endif
};
} // namespace

// C linkage keeps the symbol name unmangled, so it can be looked up by plain text. The table is
// static and not the caller's to free.
extern "C" HALVORA_AUDIO_ENTRY const HalvoraAudioModule *halvora_audio_module()
{
    return &kModule;
}
