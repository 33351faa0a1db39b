#pragma once

// What the program and its audio module (libhalvora_audio.so,
// halvora_audio.dll beside the program) agree on. The module carries Qt
// Multimedia and the system's sound libraries, so the program starts without
// them and loads them when a person first records. Both sides are built
// together from the same sources: the module answers the build it comes from
// and the program refuses any other, since the objects it hands over are C++
// classes whose layout only that build shares.

class Recorder;

namespace hostcore {
class EndpointBackend;
}

// Raised by hand whenever the table below changes its fields or their order.
inline constexpr int kAudioModuleInterface = 1;

// The factory the module exports, by this name, as an `extern "C"` function
// `const HalvoraAudioModule *halvora_audio_module()`.
inline constexpr const char kAudioModuleFactory[] = "halvora_audio_module";

struct HalvoraAudioModule {
    // Read before anything else; the rest only when it matches.
    int interfaceVersion;
    // The program version the module was built with ("1.13.0").
    const char *programVersion;
    // A new default-microphone recorder; the caller owns it.
    Recorder *(*createRecorder)();
    // A new device set for the host's capture thread (microphone and what the
    // computer plays), made on that thread; the caller owns it. Null where
    // this module brings no system-audio capture.
    hostcore::EndpointBackend *(*createEndpointBackend)();
};

extern "C" {
using HalvoraAudioModuleFactory = const HalvoraAudioModule *();
}
