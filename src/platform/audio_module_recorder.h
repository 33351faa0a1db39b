#pragma once

#include "app_export.h"
#include "platform/recorder.h"

#include <memory>

class AudioModule;

// The default microphone, recorded by the audio module: made at once, the
// module itself loaded only when the microphone is first asked about or
// opened. When the module cannot load, the open fails with its reason.
class APP_EXPORT AudioModuleRecorder final : public Recorder
{
public:
    // `module` outlives the recorder (the program's lives until the end).
    explicit AudioModuleRecorder(AudioModule &module);
    AudioModuleRecorder();
    ~AudioModuleRecorder() override;

    // True also when the module does not load, so that the open that follows
    // tells the person why instead of asking for a permission that would not help.
    bool hasPermission() const override;
    core::Task<std::shared_ptr<PcmStream>> startStream(RecordConfig config) override;
    core::Task<> stop() override;
    core::Task<> pause() override;
    core::Task<> resume() override;
    std::shared_ptr<RecorderStateStream> states() const override { return _states; }

private:
    Recorder *recorder() const;

    AudioModule &_module;
    mutable std::unique_ptr<Recorder> _recorder;
    mutable RecorderStateStream::Subscription _forwarded;
    // Handed out before the module loads; the module's recorder reports into it.
    std::shared_ptr<RecorderStateStream> _states = RecorderStateStream::create();
};
