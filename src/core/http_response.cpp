/*
 * Gives callers a reference to the decoded body or throws; objectBody checks through requiredBody
 * first, so null counts as missing, not as a wrong kind.
 */
#include "core/http_response.h"

namespace core {

const JsonDocument &HttpResponse::requiredBody() const
{
    if (!hasBody())
        throw JsonTypeError::missing(QString(), QStringLiteral("an object"));
    return *body;
}

const JsonDocument &HttpResponse::objectBody() const
{
    const JsonDocument &document = requiredBody();
    if (!document.is_object())
        throw JsonTypeError::wrongKind(QString(), QStringLiteral("an object"), document);
    return document;
}

} // namespace core
