#pragma once

#include "app_export.h"

#include <QString>

#include <exception>
#include <stdexcept>

// A failure of the recording screen's own whose text is meant for the therapist.
class RecordingStateError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The text shown for a recording failure: the request's user text, or the
// Spanish text of our own errors; never a raw library message.
APP_EXPORT QString recordingErrorText(const std::exception_ptr &error);

// A failed save of the session manifest: the store writes it again with the
// next change, so the screen treats it as passing.
APP_EXPORT bool mentionsManifest(const std::exception_ptr &error);
APP_EXPORT bool mentionsManifest(const QString &text);
