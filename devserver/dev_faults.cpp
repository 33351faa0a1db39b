#include "dev_faults.h"

void DevFaults::answerNext(const QByteArray &path, const DevReply &reply, int times)
{
    for (int i = 0; i < times; ++i)
        _answers[path].append(reply);
}

void DevFaults::throttle(const QByteArray &path, int times)
{
    answerNext(path,
               DevReply::error(429, QStringLiteral("Demasiadas solicitudes. Esperá un momento y volvé a intentar.")),
               times);
}

void DevFaults::throttleByRedirect(const QByteArray &path, int times)
{
    DevReply redirect = DevReply::empty(302);
    redirect.withHeader("Location", "/Error?httpStatusCode=429");
    answerNext(path, redirect, times);
}

void DevFaults::rejectTokenOnce(const QByteArray &path, int times)
{
    answerNext(path, DevReply::invalidToken(QStringLiteral("The access token expired.")), times);
}

void DevFaults::refuseGrant(const QString &description, int times)
{
    answerNext("/connect/token", DevReply::oauthError(QStringLiteral("invalid_grant"), description), times);
}

void DevFaults::hold(const QByteArray &path, int times)
{
    _holds[path] += times;
}

void DevFaults::clear()
{
    _answers.clear();
    _holds.clear();
}

std::optional<DevReply> DevFaults::takeAnswer(const QByteArray &path)
{
    auto it = _answers.find(path);
    if (it == _answers.end() || it->isEmpty())
        return std::nullopt;
    DevReply reply = it->takeFirst();
    if (it->isEmpty())
        _answers.erase(it);
    return reply;
}

bool DevFaults::takeHold(const QByteArray &path)
{
    auto it = _holds.find(path);
    if (it == _holds.end() || *it <= 0)
        return false;
    if (--*it == 0)
        _holds.erase(it);
    return true;
}
