#pragma once

#include <QMetaType>

// Where capture stands, in the order screens compare positions.
enum class CaptureHealth {
    idle,       // not running
    starting,   // source opened or opening, no audio yet
    live,       // audio arriving
    recovering, // the source is being reopened, or was and has not delivered yet
    failed,     // attempts used up; stays until the next start
};

Q_DECLARE_METATYPE(CaptureHealth)
