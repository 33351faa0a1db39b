#pragma once

#include "dev_reply.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <optional>

// Test switches of the stand-in back-end: troubles a real service shows now and
// then (rate limits, a throttling redirect, an expired token, a refused refresh,
// a request that never gets an answer), armed per path for a number of requests.
// A scripted answer replaces the route's own; the request is recorded as usual.
class DevFaults
{
public:
    // The next `times` requests to `path` (as sent, without query) get `reply`.
    void answerNext(const QByteArray &path, const DevReply &reply, int times = 1);
    // 429 with the service's error envelope.
    void throttle(const QByteArray &path, int times = 1);
    // A 302 to the service's error page carrying "httpStatusCode=429".
    void throttleByRedirect(const QByteArray &path, int times = 1);
    // 401 with the challenge Bearer error="invalid_token".
    void rejectTokenOnce(const QByteArray &path, int times = 1);
    // The token endpoint refuses the next refresh or sign-in with invalid_grant.
    void refuseGrant(const QString &description, int times = 1);
    // The next `times` requests to `path` are received and recorded but never answered.
    void hold(const QByteArray &path, int times = 1);
    // The next `times` requests to `path` are received and recorded, then their
    // connection is closed without an answer (a connection error for the client).
    void drop(const QByteArray &path, int times = 1);
    // The next `times` requests to `path` are answered as usual after `ms`
    // milliseconds of real time.
    void delay(const QByteArray &path, int ms, int times = 1);
    // The next `times` requests to `path` get `status` with the service's error envelope.
    void status(const QByteArray &path, int status, int times = 1);
    // The next request to `path` runs its route as usual (its effects stay),
    // but the client gets `reply` instead of the route's answer.
    void replaceReplyNext(const QByteArray &path, const DevReply &reply);
    void clear();

    // Used by the server for each request. A path given ending in "*" matches
    // every path that starts with what comes before it.
    std::optional<DevReply> takeAnswer(const QByteArray &path);
    std::optional<DevReply> takeReplacement(const QByteArray &path);
    bool takeHold(const QByteArray &path);
    bool takeDrop(const QByteArray &path);
    // The delay to apply, in ms, or none.
    std::optional<int> takeDelay(const QByteArray &path);

private:
    // The key armed for `path`: the path itself, else the longest prefix key.
    template<typename Table>
    static std::optional<QByteArray> keyFor(const Table &table, const QByteArray &path);

    QHash<QByteArray, QList<DevReply>> _answers;
    QHash<QByteArray, QList<DevReply>> _replacements;
    QHash<QByteArray, int> _holds;
    QHash<QByteArray, int> _drops;
    QHash<QByteArray, QList<int>> _delays;
};
