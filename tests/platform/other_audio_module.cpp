// An audio module from another build, for the loader's refusal: the factory
// answers the interface and version it is compiled with.

#include "platform/audio_module_interface.h"

namespace {
const HalvoraAudioModule kModule = {OTHER_MODULE_INTERFACE, OTHER_MODULE_VERSION, nullptr, nullptr};
} // namespace

extern "C" __attribute__((visibility("default"))) const HalvoraAudioModule *halvora_audio_module()
{
    return &kModule;
}
