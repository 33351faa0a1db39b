#pragma once

#include "core/http_headers.h"
#include "core/http_request.h"

#include <QUrl>

#include <optional>

namespace core {

// A response as the callers see it. `body` is the decoded body: the parsed
// document for JSON content types, a document holding one string for text,
// nothing for an empty or binary body. `rawBody` keeps the bytes as received.
struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    std::optional<JsonDocument> body;
    QByteArray rawBody;
    QUrl url;

    bool hasBody() const { return body.has_value() && !body->is_null(); }
    bool bodyIsObject() const { return body.has_value() && body->is_object(); }

    // The body a record is read from: absent or null fails as a missing value
    // (JsonTypeError); its kind is left to the record's reader.
    const JsonDocument &requiredBody() const;
    // The same, and it must be a JSON object.
    const JsonDocument &objectBody() const;
};

} // namespace core
