#pragma once

#include "app_export.h"

#include <QString>

#include <stdexcept>

namespace core {

// A text that does not have the form a reader needs, such as a timestamp the
// server sent garbled. Carries the offending text so logs can say which one.
class APP_EXPORT FormatError : public std::runtime_error
{
public:
    FormatError(const QString &message, const QString &source);
    ~FormatError() override;

    QString message() const { return _message; }
    QString source() const { return _source; }

private:
    QString _message;
    QString _source;
};

} // namespace core
