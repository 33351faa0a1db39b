#pragma once

#include "app_export.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <stdexcept>

namespace core {

// An id that must not become a path segment: empty, "." or "..". Either would
// make a request (or a file path) point somewhere other than the patient,
// session or note it names.
class APP_EXPORT InvalidIdError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// Ordered key/value pairs of a query string or a form body.
using UrlPairs = QList<QPair<QString, QString>>;

// Building request URLs and form bodies byte by byte, so that what we encode
// is what goes on the wire.
//
// - Ids from the server or a route are percent-encoded as one path segment;
//   "/", "?", "#", "+", spaces and non-ASCII letters never change the path.
// - Query keys and values are encoded the same way. QUrlQuery is not used: it
//   leaves "+" as is, and servers read it as a space ("p+ss", "C++").
// - Paths join a base that ends in "/" by text: "/connect/token" and
//   "connect/token" land in the same place and a base path prefix
//   ("https://host/backend/") is kept. QUrl::resolved would drop that prefix
//   for a path with a leading "/".
// - The final URL is made with QUrl::fromEncoded in strict mode, so Qt keeps
//   our bytes instead of encoding them again.
class APP_EXPORT UrlHelpers
{
public:
    // Percent-encoding of one component: everything but ASCII letters, digits
    // and "-._~" is encoded as UTF-8 bytes (" " -> "%20", "+" -> "%2B",
    // "/" -> "%2F", "ñ" -> "%C3%B1").
    static QByteArray encodeComponent(const QString &text);

    // Throws InvalidIdError for "", "." and "..".
    static void requireValidId(const QString &id);
    // One encoded path segment for an id; throws InvalidIdError for "", "." and "..".
    static QByteArray segment(const QString &id);

    // "a=1&b=%2B": every key and value encoded, order kept; empty for no pairs.
    static QByteArray encodeQuery(const UrlPairs &pairs);
    // Body of an application/x-www-form-urlencoded request. Encoded like a
    // query: a space is sent as "%20" (never "+"), which every form decoder
    // reads as a space, and a "+" in a password is sent as "%2B".
    static QByteArray encodeForm(const UrlPairs &pairs);

    // The encoded URL text of `base` (made to end in "/") followed by `path`
    // without one leading "/", then "?" and the encoded query when `query` is
    // not empty ("&" when the path already carries a query). `path` holds
    // fixed text and already encoded segments; any byte in it that may not
    // appear in a URL (a space, a stray "%", non-ASCII) is encoded.
    static QByteArray joinEncoded(const QUrl &base, const QString &path, const UrlPairs &query = {});
    // The same as a QUrl (see fromEncoded).
    static QUrl join(const QUrl &base, const QString &path, const UrlPairs &query = {});

    // QUrl::fromEncoded in strict mode: invalid text gives an invalid QUrl.
    static QUrl fromEncoded(const QByteArray &encoded);
};

} // namespace core
