#pragma once

#include "app_export.h"

#include <QString>

#include <stdexcept>

// Which capture an incident belongs to.
enum class MicStallSource {
    session,
    dictado,
};

APP_EXPORT QString micStallSourceName(MicStallSource source);

// One capture incident, as the crash sink receives it.
class APP_EXPORT MicStallError : public std::runtime_error
{
public:
    MicStallError(MicStallSource source, QString reason, int attempt);

    MicStallSource source() const { return _source; }
    const QString &reason() const { return _reason; }
    int attempt() const { return _attempt; }
    // "MicStallError(MicStallSource.session, stall, attempt 1)"
    QString toString() const;

private:
    MicStallSource _source;
    QString _reason;
    int _attempt;
};

// A state the capture should not be in: "no pcm", "pcm stalled", "pcm stream ended".
class APP_EXPORT CaptureStateError : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};
