#pragma once

#include "app_export.h"

#include <QString>

#include <optional>

namespace platform {

// Small values the program keeps across runs (the agenda's calendar mode and
// the like), by key. Reading or writing may fail (an unreadable or read-only
// settings file): both throw std::runtime_error, and each caller decides what
// a failure means for it.
class APP_EXPORT Preferences
{
public:
    virtual ~Preferences();
    // The stored text, or none when the key was never written.
    virtual std::optional<QString> readString(const QString &key) const = 0;
    virtual void writeString(const QString &key, const QString &value) = 0;
};

} // namespace platform
