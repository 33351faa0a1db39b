#pragma once

#include "audio/pcm_converter.h"
#include "core/completion.h"
#include "platform/recorder.h"

#include <QObject>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

class QThread;

// The default microphone through Qt Multimedia. When the device cannot record
// the asked format directly, its preferred format is recorded and converted.
// Without any input device nothing is opened and `startStream` fails. Lives
// in the audio module; the program reaches it as a Recorder.
//
// The microphone itself is opened, read and closed on a thread of this
// recorder's own: Qt's PulseAudio backend waits inside `QAudioSource::start`
// until the source runs, which for a suspended source is for as long as it
// stays suspended, and the window must keep answering meanwhile. Everything
// the rest of the program sees (the stream, the states, the answers) still
// happens on the thread that made the recorder. An open that does not come
// back is given up by whoever waits for it (the stall guard's open time-out)
// and by the next `stop` or `startStream`; when it completes later, what it
// opened is closed at once.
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

    // How long the destructor waits for the microphone's thread to end.
    static constexpr unsigned long kThreadEndTimeoutMs = 500;

private:
    class Capture;
    struct Link;

    void ensureThread();
    void endCurrent();
    void onOpened(int generation, QString error);
    void onPcm(int generation, const QByteArray &pcm);
    void onState(int generation, RecorderState state);

    QThread *_thread = nullptr;
    Capture *_capture = nullptr; // lives on _thread
    std::shared_ptr<Link> _link;
    // The recording the microphone's thread should serve; opens for an older
    // one are skipped or closed again.
    std::shared_ptr<std::atomic<int>> _wanted = std::make_shared<std::atomic<int>>(0);
    int _generation = 0;
    std::shared_ptr<PcmStream> _stream;
    // Opens under way, by recording: an empty text once open, else why not.
    std::map<int, core::Completion<QString>> _opening;
    std::shared_ptr<RecorderStateStream> _states = RecorderStateStream::create();
};
