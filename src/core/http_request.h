#pragma once

#include "app_export.h"
#include "core/http_cancel_token.h"
#include "core/http_headers.h"
#include "core/json.h"
#include "core/url_helpers.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <variant>

namespace core {

// Ordered name/value pairs: query parameters and form fields keep the order the
// caller gave them.
using HttpParams = UrlPairs;

// Per-phase limits in milliseconds; 0 means no limit.
struct HttpTimeouts {
    qint64 connectMs = 0;
    qint64 sendMs = 0;
    qint64 receiveMs = 0;
    bool operator==(const HttpTimeouts &) const = default;
};

// A request's own limits; a missing one takes the client's.
struct HttpTimeoutOverrides {
    std::optional<qint64> connectMs;
    std::optional<qint64> sendMs;
    std::optional<qint64> receiveMs;
};

// "application/x-www-form-urlencoded" fields.
struct HttpForm {
    HttpParams fields;
};

// One part of a multipart/form-data body: in-memory bytes, or a file that is
// streamed from disk on every send (tramos are never held twice in memory).
struct HttpMultipartPart {
    QString name;
    QString fileName;      // empty for a plain field
    QByteArray contentType; // empty for a plain field
    QByteArray data;
    QString filePath; // when set, the part's bytes come from this file
};

struct HttpMultipart {
    QList<HttpMultipartPart> parts;
};

// Bytes with their own content type.
struct HttpRawBody {
    QByteArray bytes;
    QByteArray contentType;
};

using HttpRequestBody = std::variant<std::monostate, Json, HttpForm, HttpMultipart, HttpRawBody>;

// One request as the API services describe it: a path relative to the client's
// base URL, ordered query and headers, a body, and the extra values that travel
// with it through the interceptors and every re-send.
struct APP_EXPORT HttpRequest {
    QByteArray method = "GET";
    QString path;
    HttpParams query;
    HttpHeaders headers;
    HttpRequestBody body;
    QVariantMap extras;
    HttpTimeoutOverrides timeouts;
    std::shared_ptr<HttpCancelToken> cancelToken;
    // The account session the request was sent under (taken by the client when
    // it is sent; a re-send keeps it): when that session ends, the request
    // fails with "cancel" and no answer of it is handed on.
    std::shared_ptr<HttpCancelToken> sessionToken;
    // Work that belongs to its account and is kept for it across a sign-out
    // (a tramo on its way up, the removal of this computer's push device):
    // it takes no session and finishes whoever is signed in by then.
    bool outlivesSession = false;

    bool hasBody() const { return !std::holds_alternative<std::monostate>(body); }
    int intExtra(const QString &key, int fallback = 0) const { return extras.value(key, fallback).toInt(); }
    bool boolExtra(const QString &key) const { return extras.value(key, false).toBool(); }
};

} // namespace core
