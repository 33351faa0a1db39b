/*
 * Describes a capture incident in one text, which serves both as the exception's what() and as
 * toString().
 */
#include "audio/mic_stall_error.h"

namespace {
QString textOf(MicStallSource source, const QString &reason, int attempt)
{
    return QStringLiteral("MicStallError(MicStallSource.") + micStallSourceName(source) + QStringLiteral(", ") +
        reason + QStringLiteral(", attempt ") + QString::number(attempt) + QLatin1Char(')');
}
} // namespace

QString micStallSourceName(MicStallSource source)
{
    switch (source) {
    case MicStallSource::session:
        return QStringLiteral("session");
    case MicStallSource::dictado:
        return QStringLiteral("dictado");
    }
    // Reached only by a value outside the enum; the result is then a null string.
    return QString();
}

// The base is initialised first, so textOf still sees the full reason before it is moved into
// _reason.
MicStallError::MicStallError(MicStallSource source, QString reason, int attempt)
    : std::runtime_error(textOf(source, reason, attempt).toStdString()),
      _source(source),
      _reason(std::move(reason)),
      _attempt(attempt)
{}

QString MicStallError::toString() const
{
    return textOf(_source, _reason, _attempt);
}
