#pragma once

#include "audio/broadcast_stream.h"

// What a microphone recorder reports of itself.
enum class RecorderState {
    record,
    pause,
    stop,
};

using RecorderStateStream = BroadcastStream<RecorderState>;
