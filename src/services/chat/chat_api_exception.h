#pragma once

#include "app_export.h"

#include <QString>

#include <optional>
#include <exception>
#include <stdexcept>

// A failed chat request: the user text, the server's error code and the HTTP
// status (none when no answer arrived). The text is the server's error
// message or the application's text for request failures; it never carries a
// token or message contents of our own. Made while the request's failure is
// being handled, it carries that failure within it, so a page can still tell
// a request that never reached the server (and load again once it can).
class APP_EXPORT ChatApiException : public std::runtime_error, public std::nested_exception
{
public:
    static constexpr const char *readOnlyCode = "Chat:ConversationReadOnly";

    ChatApiException(QString message, std::optional<QString> code, std::optional<int> statusCode);

    const QString &message() const { return _message; }
    const std::optional<QString> &code() const { return _code; }
    const std::optional<int> &statusCode() const { return _statusCode; }
    // The conversation takes no more messages.
    bool isReadOnly() const { return _code == QLatin1String(readOnlyCode); }

private:
    QString _message;
    std::optional<QString> _code;
    std::optional<int> _statusCode;
};
