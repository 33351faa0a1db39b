#pragma once

#include "platform/recorder.h"

#include <QByteArray>

#include <vector>

// A microphone under the test's control: it delivers what the test feeds it,
// reports the states the test asks for, and can refuse to open or open late.
class FakeRecorder final : public Recorder
{
public:
    bool hasPermission() const override { return permission; }
    core::Task<std::shared_ptr<PcmStream>> startStream(RecordConfig config) override;
    core::Task<> stop() override;
    core::Task<> pause() override;
    core::Task<> resume() override;
    std::shared_ptr<RecorderStateStream> states() const override { return _states; }

    // Feeds one piece to the open recording; dropped when none is open.
    void deliver(const QByteArray &piece);
    void reportState(RecorderState state) { _states->add(state); }
    // Ends the open recording's stream, as a device that disappeared would.
    void endStream();
    void failStream(const char *message);
    bool isOpen() const { return _stream != nullptr; }

    bool permission = true;
    int failOpens = 0; // the next n opens throw RecorderError
    int starts = 0;
    int stops = 0;
    int pauses = 0;
    int resumes = 0;
    RecordConfig lastConfig;
    // While set, each startStream waits for `releaseOpen` before answering.
    bool holdOpens = false;
    // Lets the oldest held open answer.
    void releaseOpen();
    int heldOpens() const { return int(_gates.size()); }
    // Every stream handed out, oldest first.
    std::vector<std::shared_ptr<PcmStream>> opened;

    struct Gate;

private:
    std::shared_ptr<PcmStream> _stream;
    std::shared_ptr<RecorderStateStream> _states = RecorderStateStream::create();
    std::vector<std::shared_ptr<Gate>> _gates;
};
