#pragma once

#include "app_export.h"
#include "audio/broadcast_stream.h"
#include "audio/recorder_state.h"
#include "core/async.h"

#include <memory>
#include <stdexcept>

// What to record: signed 16-bit little-endian PCM at this rate and channel count.
struct RecordConfig {
    int sampleRate = 16000;
    int channels = 1;
};

// The microphone could not be opened (no device, device busy, access denied).
class APP_EXPORT RecorderError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A plain microphone recorder: no automatic gain, echo cancellation or noise
// suppression. Dictation records through it, and session capture when no host
// channel is available.
class APP_EXPORT Recorder
{
public:
    virtual ~Recorder() = default;

    // Whether recording is possible at all: a default input device exists.
    virtual bool hasPermission() const = 0;
    // Opens the default microphone and answers the stream of its PCM; throws
    // RecorderError when it cannot be opened. A running recording is stopped first.
    virtual core::Task<std::shared_ptr<PcmStream>> startStream(RecordConfig config) = 0;
    // Ends the recording and closes its stream; never throws.
    virtual core::Task<> stop() = 0;
    virtual core::Task<> pause() = 0;
    virtual core::Task<> resume() = 0;
    // The recorder's own state reports, for the stall guard.
    virtual std::shared_ptr<RecorderStateStream> states() const = 0;
};
