#pragma once

#include "app_export.h"
#include "core/async.h"
#include "platform/push_message.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class DispositivosApiService;

namespace core {
class AppLifecycle;
class Scheduler;
enum class AppLifecycleState;
} // namespace core

namespace platform {
class LocalNotifications;
class MessagingHandle;
} // namespace platform

// Push notices of the signed-in therapist: registers the device's token with
// the server (and forgets it at sign-out), shows a local notice for pushes
// that arrive while the program is in front, and opens the screen a push
// leads to. The desktop has no push messaging: without a messaging handle
// every operation ends early and nothing is sent, shown or opened.
class APP_EXPORT PushNotificationService : public QObject
{
    Q_OBJECT

public:
    // What the service works with. Missing pieces count as absent: without
    // `messaging` registration ends at once, without `localNotifications`
    // nothing is shown.
    struct Dependencies {
        DispositivosApiService *api = nullptr;
        platform::MessagingHandle *messaging = nullptr;
        platform::LocalNotifications *localNotifications = nullptr;
        core::Scheduler *scheduler = nullptr;
        core::AppLifecycle *lifecycle = nullptr;
        // Whether a Firebase application exists (opened and foreground
        // pushes are listened to only then).
        std::function<bool()> firebaseInitialized;
        // Navigation. `openChatThread` throws when there is no page stack yet.
        std::function<void(QString)> openChatThread;
        std::function<void()> openBookingRequests;
        std::function<void(QString)> openSessionNote;
        // The chat store and the staff agenda.
        std::function<core::Task<>()> refreshChatInbox;
        std::function<std::optional<QString>()> visibleConversationId;
        std::function<core::Task<>()> refreshPendingRequests;
    };

    static constexpr int kTokenTries = 3;
    static constexpr qint64 kTokenWaitMs = 8000;
    static constexpr int kPostAttempts = 3;
    static constexpr qint64 kInitialMessageWaitMs = 5000;

    // The desktop's service: no messaging, nothing to do.
    PushNotificationService();
    explicit PushNotificationService(Dependencies dependencies, QObject *parent = nullptr);
    ~PushNotificationService() override;

    // Sets the session's wish for push and registers the token; one run at a
    // time. Only a failure attaching the listeners or asking for permission
    // reaches the caller.
    virtual core::Task<> registerDevice();
    // Clears the wish, forgets the registered token on the server and asks
    // the messaging layer to drop it. Never fails.
    virtual core::Task<> unregisterDevice();
    // Opens the chat thread a push asked for before the first screen was
    // chosen; does nothing when none did.
    virtual void consumePendingChatNavigation();
    // The session of the push that launched the program, once.
    virtual std::optional<QString> takeInitialSesionId();
    void didChangeAppLifecycleState(core::AppLifecycleState state);

    bool registrationWanted() const { return _registrationWanted; }
    bool isRegistering() const { return _registering; }
    bool localNotificationsReady() const { return _localNotificationsReady; }
    const std::optional<QString> &lastRegisteredToken() const { return _lastRegisteredToken; }
    const std::optional<QString> &pendingChatConversationId() const { return _pendingChatConversationId; }
    const std::optional<QString> &pendingSesionId() const { return _pendingSesionId; }

    // A local notice's id: a stable hash of the text (the same in every run).
    static int notificationId(const QString &text);

private:
    core::Task<> _registerDevice();
    void _ensureListeners();
    core::Task<> _ensureLocalNotifications();
    core::Task<std::optional<QString>> _readToken();
    core::Task<> _registerToken(QString token);
    core::Task<> _postToken(QString token);
    core::Task<> _captureInitialMessage();
    void _routeOpened(platform::PushMessage message);
    void _openChatThread(QString conversationId);
    core::Task<> _showForegroundNotification(platform::PushMessage message);

    Dependencies _d;
    bool _registrationWanted = false;
    bool _registering = false;
    bool _listenersAttached = false;
    bool _lifecycleObserverAttached = false;
    bool _localNotificationsReady = false;
    bool _initialCaptureStarted = false;
    std::optional<QString> _lastRegisteredToken;
    std::optional<QString> _inFlightToken;
    std::optional<core::SharedTask<void>> _inFlightPost;
    int _postGeneration = 0;
    std::optional<QString> _pendingSesionId;
    std::optional<QString> _pendingChatConversationId;
    std::optional<core::SharedTask<void>> _initialCapture;
    QMetaObject::Connection _lifecycleListener;
};
