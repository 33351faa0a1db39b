#pragma once

#include "core/promise.h"
#include "platform/local_notifications.h"
#include "platform/messaging_handle.h"

#include <QList>
#include <QStringList>

#include <stdexcept>

// A messaging layer run by the test: token answers in order (a text, none,
// a failure, or no answer at all), an optional gate that holds the token
// reads, the notice that launched the program, and the listeners the service
// sets, which the test calls to play pushes and token refreshes.
class FakeMessagingHandle final : public platform::MessagingHandle
{
public:
    struct TokenAnswer {
        std::optional<QString> token;
        bool fail = false;
        bool hang = false;
    };

    QList<TokenAnswer> tokenAnswers; // taken in order; then `lastToken`
    std::optional<QString> lastToken = QStringLiteral("tok-1");
    std::optional<core::VoidPromise> gate;
    bool permission = true;
    bool permissionFails = false;
    std::optional<platform::PushMessage> initial;
    int tokenReads = 0;
    int deletes = 0;
    std::function<void(QString)> tokenRefresh;
    std::function<void(platform::PushMessage)> opened;
    std::function<void(platform::PushMessage)> foreground;

    core::Task<bool> requestPermission() override
    {
        if (permissionFails)
            throw std::runtime_error("permission prompt failed");
        co_return permission;
    }
    core::Task<std::optional<QString>> getToken() override
    {
        ++tokenReads;
        if (gate) {
            const core::VoidPromise waiting = *gate;
            co_await waiting.wait();
        }
        const TokenAnswer answer = tokenAnswers.isEmpty() ? TokenAnswer{lastToken} : tokenAnswers.takeFirst();
        if (answer.hang) {
            const core::VoidPromise never;
            co_await never.wait();
        }
        if (answer.fail)
            throw std::runtime_error("no token service");
        co_return answer.token;
    }
    core::Task<> deleteToken() override
    {
        ++deletes;
        co_return;
    }
    core::Task<std::optional<platform::PushMessage>> getInitialMessage() override
    {
        auto message = initial;
        co_return message;
    }
    void onTokenRefresh(std::function<void(QString)> listener) override { tokenRefresh = std::move(listener); }
    void onMessageOpened(std::function<void(platform::PushMessage)> listener) override { opened = std::move(listener); }
    void onForegroundMessage(std::function<void(platform::PushMessage)> listener) override
    {
        foreground = std::move(listener);
    }
};

// Local notices the service shows, recorded; the first `failures`
// initialisations fail.
class FakeLocalNotifications final : public platform::LocalNotifications
{
public:
    struct Shown {
        int id;
        QString title;
        QString body;
        std::optional<QString> payload;
    };
    int failures = 0;
    int initializations = 0;
    QList<Shown> shown;

    core::Task<> initialize() override
    {
        ++initializations;
        if (failures > 0) {
            --failures;
            throw std::runtime_error("no notification channel");
        }
        co_return;
    }
    core::Task<> show(int id, QString title, QString body, std::optional<QString> payload) override
    {
        shown.append({id, title, body, payload});
        co_return;
    }
};
