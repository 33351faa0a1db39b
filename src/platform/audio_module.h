#pragma once

#include "app_export.h"

#include <QString>

#include <memory>
#include <mutex>

class QLibrary;
class Recorder;
struct HalvoraAudioModule;

namespace hostcore {
class EndpointBackend;
}

// The program's audio module, loaded the first time a person needs sound
// (a recording, the dictation, the microphone check) and never unloaded:
// the objects it made may outlive any caller. Only the file in the program's
// own folder is loaded, never one found through a search path, and only when
// it was built with this very program. Safe to use from the capture thread.
class APP_EXPORT AudioModule
{
public:
    // The file name on this system: "libhalvora_audio.so", "halvora_audio.dll".
    static QString fileName();
    // The module beside the running program.
    static AudioModule &program();

    // The module in `folder` (an absolute path; tests point elsewhere).
    explicit AudioModule(QString folder);
    ~AudioModule();
    AudioModule(const AudioModule &) = delete;
    AudioModule &operator=(const AudioModule &) = delete;

    // Loads the module on first use; false when it is missing, from another
    // build or unloadable, and `error()` then says so to the person.
    bool load();
    // The person-facing reason `load()` failed; empty while it has not.
    QString error() const;
    // Throws RecorderError with `error()` when the module does not load.
    void require();

    // A new recorder of the default microphone; throws RecorderError when
    // the module does not load.
    std::unique_ptr<Recorder> createRecorder();
    // A new device set for the host's capture thread, owned by the caller
    // (the library does not know the type); throws RecorderError when the
    // module does not load or brings no system-audio capture.
    hostcore::EndpointBackend *createEndpointBackend();

private:
    const HalvoraAudioModule *loadLocked();

    const QString _folder;
    mutable std::mutex _mutex;
    bool _tried = false;
    const HalvoraAudioModule *_module = nullptr;
    std::unique_ptr<QLibrary> _library;
    QString _error;
};
