#pragma once

#include "app_export.h"

#include <QString>

#include <stdexcept>

namespace platform {

// Why a hub operation failed. The text never carries the access token or the
// contents of a message, so it may be logged and shown.
class APP_EXPORT HubError : public std::runtime_error
{
public:
    enum class Kind {
        // The connection dropped or was stopped while the call was waiting
        // ("HubClosed"); the caller may try again once it is connected.
        Closed,
        // The server answered the invocation with an error.
        Invocation,
        // A negotiate, handshake or invocation time-out passed.
        Timeout,
        // The server refused or garbled the handshake.
        Handshake,
        // The negotiate request failed or its answer was unusable.
        Negotiate,
        // The WebSocket could not be opened or failed.
        Transport,
        // The call does not fit the connection's state (invoke while not
        // connected, start while not disconnected).
        State,
    };

    HubError(Kind kind, const QString &message);

    Kind kind() const { return _kind; }
    // The text without the kind's name.
    const QString &message() const { return _message; }

    // "HubClosed", "HubInvocationError", ...
    static QString kindName(Kind kind);

private:
    Kind _kind;
    QString _message;
};

} // namespace platform
