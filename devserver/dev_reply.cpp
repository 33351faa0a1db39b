/*
 * Builds the answers that route handlers return, as plain values that DevServer writes to the
 * socket later. The JSON helpers meet in json(), which serialises the body at once, so changing
 * the JSON afterwards has no effect on the reply. Headers are a list that withHeader() only
 * appends to; when a name occurs twice, both are sent and header() finds the earlier one.
 */
#include "dev_reply.h"

namespace {

// A null QString, the default for details and code in error(), becomes JSON null; an empty but
// non-null one stays "".
nlohmann::ordered_json textOrNull(const QString &text)
{
    if (text.isNull())
        return nullptr;
    return text.toStdString();
}

// A quoted-string of an HTTP header parameter: no quotes or backslashes inside.
QByteArray quotedParameter(const QString &text)
{
    // Both characters are dropped, not escaped: say "hi" comes out as "say hi".
    QByteArray value = text.toUtf8();
    value.replace('\\', "").replace('"', "");
    return '"' + value + '"';
}

} // namespace

DevReply DevReply::json(int status, const nlohmann::ordered_json &body)
{
    DevReply reply;
    reply.status = status;
    reply.body = QByteArray::fromStdString(body.dump());
    reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")));
    return reply;
}

DevReply DevReply::text(int status, const QByteArray &text, const QByteArray &contentType)
{
    DevReply reply;
    reply.status = status;
    reply.body = text;
    reply.headers.append(qMakePair(QByteArray("Content-Type"), contentType));
    return reply;
}

DevReply DevReply::empty(int status)
{
    DevReply reply;
    reply.status = status;
    return reply;
}

DevReply DevReply::error(int status, const QString &message, const QString &details, const QString &code)
{
    // ordered_json keeps insertion order, so these assignments fix the order of the keys on the
    // wire.
    nlohmann::ordered_json error;
    error["code"] = textOrNull(code);
    error["message"] = message.toStdString();
    error["details"] = textOrNull(details);
    error["data"] = nlohmann::ordered_json::object();
    error["validationErrors"] = nullptr;
    return json(status, nlohmann::ordered_json{{"error", error}});
}

DevReply DevReply::oauthError(const QString &error, const QString &description)
{
    nlohmann::ordered_json body;
    body["error"] = error.toStdString();
    body["error_description"] = description.toStdString();
    DevReply reply = json(400, body);
    reply.withHeader("Cache-Control", "no-store").withHeader("Pragma", "no-cache");
    return reply;
}

DevReply DevReply::invalidToken(const QString &description)
{
    DevReply reply = empty(401);
    reply.withHeader("WWW-Authenticate",
                     "Bearer error=\"invalid_token\", error_description=" + quotedParameter(description));
    return reply;
}

DevReply &DevReply::withHeader(const QByteArray &name, const QByteArray &value)
{
    headers.append(qMakePair(name, value));
    return *this;
}

QByteArray DevReply::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}
