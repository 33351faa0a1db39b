/*
 * Passes recorder calls on to an inner recorder that is created on first need and then kept.
 * `hasPermission` and `startStream` may create it, while stop, pause and resume act only on one
 * that already exists, so they never load the module. States flow from the inner recorder into a
 * stream that callers can listen to beforehand.
 */
#include "platform/audio_module_recorder.h"

#include "platform/audio_module.h"

AudioModuleRecorder::AudioModuleRecorder(AudioModule &module) : _module(module) {}

AudioModuleRecorder::AudioModuleRecorder() : AudioModuleRecorder(AudioModule::program()) {}

AudioModuleRecorder::~AudioModuleRecorder() = default;

Recorder *AudioModuleRecorder::recorder() const
{
    // A failed load leaves `_recorder` null, so the next call tries the load again.
    if (!_recorder && _module.load()) {
        _recorder = _module.createRecorder();
        _forwarded = _recorder->states()->listen([states = _states](const RecorderState &state) { states->add(state); },
                                                 [](std::exception_ptr) {});
    }
    return _recorder.get();
}

bool AudioModuleRecorder::hasPermission() const
{
    Recorder *inner = recorder();
    return !inner || inner->hasPermission();
}

core::Task<std::shared_ptr<PcmStream>> AudioModuleRecorder::startStream(RecordConfig config)
{
    Recorder *inner = recorder();
    if (!inner)
        throw RecorderError(_module.error().toStdString());
    std::shared_ptr<PcmStream> stream = co_await inner->startStream(config);
    co_return stream;
}

core::Task<> AudioModuleRecorder::stop()
{
    if (Recorder *inner = _recorder.get())
        co_await inner->stop();
}

core::Task<> AudioModuleRecorder::pause()
{
    if (Recorder *inner = _recorder.get())
        co_await inner->pause();
}

core::Task<> AudioModuleRecorder::resume()
{
    if (Recorder *inner = _recorder.get())
        co_await inner->resume();
}
