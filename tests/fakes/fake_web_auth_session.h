#pragma once

#include "platform/web_auth_session.h"

#include <QList>
#include <QUrl>

#include <functional>
#include <optional>

// The web-authentication window in tests: it records what it was asked to
// open and answers with the callback address the test makes for it (from the
// opened address, so the stand-in's hand-off session can be completed), or as
// closed by the person.
class FakeWebAuthSession final : public platform::WebAuthSession
{
public:
    struct Opened {
        QUrl url;
        QString callbackScheme;
        qint64 timeoutMs;
    };
    QList<Opened> opened;
    // Nothing: the window was closed.
    std::function<std::optional<QUrl>(const QUrl &opened)> answer;

    core::Task<QUrl> open(QUrl url, QString callbackScheme, qint64 timeoutMs) override
    {
        opened.append({url, callbackScheme, timeoutMs});
        const std::optional<QUrl> callback = answer ? answer(url) : std::nullopt;
        if (!callback)
            throw platform::WebAuthCanceled();
        co_return QUrl(*callback);
    }
};
