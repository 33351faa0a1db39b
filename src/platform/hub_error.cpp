/*
 * Builds the text of a hub failure: what() starts with the kind's name, so a Timeout with "no
 * answer" reads "HubTimeout: no answer", while message() keeps the bare words.
 */
#include "platform/hub_error.h"

namespace platform {

HubError::HubError(Kind kind, const QString &message)
    : std::runtime_error((kindName(kind) + QStringLiteral(": ") + message).toStdString()), _kind(kind),
      _message(message)
{
}

QString HubError::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Closed: return QStringLiteral("HubClosed");
    case Kind::Invocation: return QStringLiteral("HubInvocationError");
    case Kind::Timeout: return QStringLiteral("HubTimeout");
    case Kind::Handshake: return QStringLiteral("HubHandshakeError");
    case Kind::Negotiate: return QStringLiteral("HubNegotiateError");
    case Kind::Transport: return QStringLiteral("HubTransportError");
    case Kind::State: return QStringLiteral("HubStateError");
    }
    // Only a value outside the enumeration gets here.
    return QStringLiteral("HubError");
}

} // namespace platform
