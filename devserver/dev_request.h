#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// One request as the stand-in back-end received it. Route handlers read it, and
// tests read the recorded copies to check what the application sent. It holds
// passwords and bearer tokens, so it is never printed.
struct DevRequest
{
    using Pairs = QList<QPair<QString, QString>>;

    QByteArray method;   // "GET", "POST", ...
    QByteArray path;     // as sent, still percent-encoded, without the query
    QByteArray rawQuery; // as sent, without the "?"
    QList<QPair<QByteArray, QByteArray>> headers; // in arrival order, names as sent
    QByteArray body;
    // Fields of an "application/x-www-form-urlencoded" body, decoded, in order.
    Pairs form;
    // A JSON body that parsed; absent for other bodies and for JSON that did not parse.
    std::optional<nlohmann::ordered_json> json;
    // The named segments of the route that matched, percent-decoded ("{id}" -> "id").
    QHash<QString, QString> pathParams;
    // When the server received it, on the server's clock (ms since the epoch, UTC).
    qint64 receivedAtMs = 0;

    // First value of a header, names compared without regard to case; empty when missing.
    QByteArray header(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;
    bool isForm() const;
    bool isJson() const;

    std::optional<QString> formValue(const QString &key) const;
    // The query decoded the way forms are.
    Pairs queryItems() const;
    std::optional<QString> queryValue(const QString &key) const;

    // Decodes "application/x-www-form-urlencoded" text as servers do: "+" becomes a
    // space before percent-decoding, so "%2B" is a plus and "+" a space.
    static Pairs decodeForm(const QByteArray &encoded);
};
