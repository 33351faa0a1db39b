/*
 * Builds an exception that keeps its message both as what() text and as QString.
 */
#include "core/format_error.h"

namespace core {

FormatError::FormatError(const QString &message, const QString &source)
    : std::runtime_error(message.toStdString()), _message(message), _source(source)
{
}

FormatError::~FormatError() = default;

} // namespace core
