#pragma once

#include "audio/pcm_converter.h"
#include "platform/recorder.h"

#include <QObject>

#include <memory>

class QAudioSource;
class QIODevice;

// The default microphone through Qt Multimedia. When the device cannot record
// the asked format directly, its preferred format is recorded and converted.
// Without any input device nothing is opened and `startStream` fails. Lives
// in the audio module; the program reaches it as a Recorder.
class QtAudioRecorder final : public QObject, public Recorder
{
    Q_OBJECT

public:
    explicit QtAudioRecorder(QObject *parent = nullptr);
    ~QtAudioRecorder() override;

    bool hasPermission() const override;
    core::Task<std::shared_ptr<PcmStream>> startStream(RecordConfig config) override;
    core::Task<> stop() override;
    core::Task<> pause() override;
    core::Task<> resume() override;
    std::shared_ptr<RecorderStateStream> states() const override { return _states; }

private:
    class Sink;
    void deliver(const char *data, qint64 length);
    void teardown();

    std::unique_ptr<QAudioSource> _source;
    std::unique_ptr<Sink> _sink;
    std::unique_ptr<PcmConverter> _converter;
    std::shared_ptr<PcmStream> _stream;
    std::shared_ptr<RecorderStateStream> _states = RecorderStateStream::create();
};
