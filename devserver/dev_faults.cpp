/*
 * Keeps scripted troubles in tables keyed by request path, which arming methods fill and the take
 * methods use up one request at a time. Answers, replacements and delays are queued in the order
 * they were armed, while holds and drops are plain counts. Answers, holds, drops and delays find
 * their entry through keyFor, so an exact path wins over a prefix ending in "*". The tables are
 * independent: taking from one leaves what is armed in the others for the same path.
 */
#include "dev_faults.h"

void DevFaults::answerNext(const QByteArray &path, const DevReply &reply, int times)
{
    // With zero or negative times the loop never touches the table, so no empty list is created.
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
    // Queued under the token endpoint's path like any other answer, so it lines up behind answers
    // already armed there.
    answerNext("/connect/token", DevReply::oauthError(QStringLiteral("invalid_grant"), description), times);
}

void DevFaults::hold(const QByteArray &path, int times)
{
    // Adds to the count still pending: hold(path, 2) and then hold(path, 1) leave three requests
    // to hold.
    _holds[path] += times;
}

void DevFaults::drop(const QByteArray &path, int times)
{
    _drops[path] += times;
}

void DevFaults::delay(const QByteArray &path, int ms, int times)
{
    for (int i = 0; i < times; ++i)
        _delays[path].append(ms);
}

void DevFaults::status(const QByteArray &path, int status, int times)
{
    answerNext(path, DevReply::error(status, QStringLiteral("Falla simulada del servidor de desarrollo.")), times);
}

void DevFaults::replaceReplyNext(const QByteArray &path, const DevReply &reply)
{
    _replacements[path].append(reply);
}

std::optional<DevReply> DevFaults::takeReplacement(const QByteArray &path)
{
    // The route has to run first, so this queue is separate from the answers that stand in for the
    // route.
    auto it = _replacements.find(path);
    if (it == _replacements.end() || it->isEmpty())
        return std::nullopt;
    DevReply reply = it->takeFirst();
    if (it->isEmpty())
        _replacements.erase(it);
    return reply;
}

void DevFaults::clear()
{
    _answers.clear();
    _replacements.clear();
    _holds.clear();
    _drops.clear();
    _delays.clear();
}

template<typename Table>
std::optional<QByteArray> DevFaults::keyFor(const Table &table, const QByteArray &path)
{
    // An exact key ends the search at once, so prefix keys count only when the path itself is not
    // armed.
    if (table.contains(path))
        return path;
    std::optional<QByteArray> best;
    for (auto it = table.begin(); it != table.end(); ++it) {
        const QByteArray &key = it.key();
        if (!key.endsWith('*'))
            continue;
        const QByteArray prefix = key.left(key.size() - 1);
        if (path.startsWith(prefix) && (!best || key.size() > best->size()))
            best = key;
    }
    return best;
}

std::optional<DevReply> DevFaults::takeAnswer(const QByteArray &path)
{
    const std::optional<QByteArray> key = keyFor(_answers, path);
    if (!key)
        return std::nullopt;
    auto it = _answers.find(*key);
    if (it->isEmpty()) {
        _answers.erase(it);
        return std::nullopt;
    }
    DevReply reply = it->takeFirst();
    // An exhausted entry is removed so that keyFor stops finding it and a shorter prefix can match
    // again.
    if (it->isEmpty())
        _answers.erase(it);
    return reply;
}

namespace {
// Uses up one of the count. Armed with 2, the first call leaves 1, the second erases the entry,
// and the third finds no key and returns false.
bool takeCount(QHash<QByteArray, int> &table, const std::optional<QByteArray> &key)
{
    if (!key)
        return false;
    auto it = table.find(*key);
    if (it == table.end() || *it <= 0)
        return false;
    if (--*it == 0)
        table.erase(it);
    return true;
}
} // namespace

bool DevFaults::takeHold(const QByteArray &path)
{
    return takeCount(_holds, keyFor(_holds, path));
}

bool DevFaults::takeDrop(const QByteArray &path)
{
    return takeCount(_drops, keyFor(_drops, path));
}

std::optional<int> DevFaults::takeDelay(const QByteArray &path)
{
    const std::optional<QByteArray> key = keyFor(_delays, path);
    if (!key)
        return std::nullopt;
    auto it = _delays.find(*key);
    // Taking the first value needs a non-empty list; delay() creates entries only while appending,
    // and the erase below removes them once emptied.
    const int ms = it->takeFirst();
    if (it->isEmpty())
        _delays.erase(it);
    return ms;
}
