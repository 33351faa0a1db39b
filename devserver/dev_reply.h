#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <nlohmann/json.hpp>

// What a route answers: a status, headers and a body. The helpers build the
// bodies the real back-end sends, so the application's error texts can be tested
// against the same shapes.
struct DevReply
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    static DevReply json(int status, const nlohmann::ordered_json &body);
    static DevReply json(const nlohmann::ordered_json &body) { return json(200, body); }
    static DevReply text(int status, const QByteArray &text,
                         const QByteArray &contentType = "text/plain; charset=utf-8");
    // No body at all (204 by default; also the empty 404 and 405 of unknown routes).
    static DevReply empty(int status = 204);

    // The back-end's error envelope:
    // {"error":{"code":...,"message":...,"details":...,"data":{},"validationErrors":null}}.
    static DevReply error(int status, const QString &message, const QString &details = {},
                          const QString &code = {});
    // The token endpoint's refusal: 400 {"error": error, "error_description": description}.
    static DevReply oauthError(const QString &error, const QString &description);
    // 401 with the challenge that tells the application its access token is no good.
    static DevReply invalidToken(const QString &description);

    DevReply &withHeader(const QByteArray &name, const QByteArray &value);
    QByteArray header(QByteArrayView name) const;
};
