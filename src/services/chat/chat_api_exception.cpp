/*
 * Stores the failure's details; what() gets its own UTF-8 copy before the text moves.
 */
#include "services/chat/chat_api_exception.h"

ChatApiException::ChatApiException(QString message, std::optional<QString> code, std::optional<int> statusCode)
    : std::runtime_error(message.toStdString()),
      _message(std::move(message)),
      _code(std::move(code)),
      _statusCode(statusCode)
{
}
