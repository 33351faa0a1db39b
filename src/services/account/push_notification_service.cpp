/*
 * Registers this device's push token with the server and turns incoming pushes into local notices
 * or navigation. Registration attaches the listeners, asks for permission, reads the token and
 * posts it, with retries for the last two steps. The wish flag links sign-in and sign-out: it is
 * read again after waits, so clearing it stops work that is under way. Pushes that cannot be
 * routed yet leave a pending id to be taken later. Coroutines hold a guarded pointer because the
 * service may be destroyed while they wait.
 */
#include "services/account/push_notification_service.h"

#include "core/app_lifecycle.h"
#include "core/scheduler.h"
#include "core/stable_hash.h"
#include "core/with_timeout.h"
#include "platform/local_notifications.h"
#include "platform/messaging_handle.h"
#include "services/account/dispositivos_api_service.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcPush, "halvora.push")

namespace {

// An id counts only when it is a non-empty text.
std::optional<QString> textOf(const platform::PushMessage &message, const char *key)
{
    const QVariant value = message.data.value(QString::fromLatin1(key));
    // Tested before `toString`, which would turn a number such as 12 into the text "12" and let it
    // pass as an id.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = value.toString();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

bool isType(const platform::PushMessage &message, const char *type)
{
    // A message without a type matches nothing, because an empty optional never equals a text.
    return textOf(message, "type") == QString::fromLatin1(type);
}

// A chat push that names its conversation.
std::optional<QString> chatConversation(const platform::PushMessage &message)
{
    if (!isType(message, "chat"))
        return std::nullopt;
    return textOf(message, "conversationId");
}

void log(const QString &line)
{
    qCInfo(lcPush).noquote() << line;
}

// A task that does no work, spawned when no inbox refresh function was given.
core::Task<> nothing()
{
    co_return;
}

} // namespace

PushNotificationService::PushNotificationService() : PushNotificationService(Dependencies{}) {}

PushNotificationService::PushNotificationService(Dependencies dependencies, QObject *parent)
    : QObject(parent), _d(std::move(dependencies))
{
    // Timeouts and retry pauses dereference the scheduler, so a null one is replaced here, before
    // any of them can run.
    if (!_d.scheduler)
        _d.scheduler = &core::defaultScheduler();
}

PushNotificationService::~PushNotificationService()
{
    // Cut here because the QObject base would do it only after the members are already destroyed.
    QObject::disconnect(_lifecycleListener);
}

int PushNotificationService::notificationId(const QString &text)
{
    // The mask clears the top bit, so the id fits a non-negative int: a hash of 0x80000005 gives
    // 5.
    return int(core::fnv1a32(text) & 0x7FFFFFFF);
}

core::Task<> PushNotificationService::registerDevice()
{
    // Set before the early return below, so a call made during a run still renews a wish that a
    // sign-out cleared meanwhile.
    _registrationWanted = true;
    // Connected once. From then on each resume calls this method again, which gives a registration
    // that got no token another chance.
    if (!_lifecycleObserverAttached && _d.lifecycle) {
        _lifecycleObserverAttached = true;
        _lifecycleListener = connect(_d.lifecycle, &core::AppLifecycle::stateChanged, this,
                                     [this](core::AppLifecycleState state) { didChangeAppLifecycleState(state); });
    }
    // A second caller returns at once and does not wait for the run in progress, so its return
    // does not mean that the token is registered.
    if (_registering)
        co_return;
    _registering = true;
    const QPointer<PushNotificationService> self(this);
    try {
        co_await _registerDevice();
    } catch (...) {
        // Cleared on failure as well as on success; left set, it would turn each later call into a
        // no-op.
        if (self)
            _registering = false;
        throw;
    }
    if (self)
        _registering = false;
}

core::Task<> PushNotificationService::_registerDevice()
{
    const QPointer<PushNotificationService> self(this);
    if (!_d.messaging)
        co_return;
    // Attached before the first wait, so a token refresh can be handled while the permission
    // question is still open.
    _ensureListeners();
    co_await _ensureLocalNotifications();
    if (!self)
        co_return;
    const bool granted = co_await _d.messaging->requestPermission();
    if (!self)
        co_return;
    if (!granted)
        log(QStringLiteral("Permiso de notificaciones denegado; igual se guarda el token FCM."));
    const std::optional<QString> token = co_await _readToken();
    // The wish is read again because the therapist may have signed out while the token was being
    // fetched.
    if (!self || !token || !_registrationWanted)
        co_return;
    co_await _registerToken(*token);
}

void PushNotificationService::_ensureListeners()
{
    if (_listenersAttached)
        return;
    // The callbacks hold a guarded pointer instead of `this`, so a push or a token delivered after
    // the service is gone does nothing.
    const QPointer<PushNotificationService> self(this);
    _d.messaging->onTokenRefresh([self](QString token) {
        if (!self || !self->_registrationWanted || token.isEmpty())
            return;
        core::spawn(self->_registerToken(token), "PushNotificationService.tokenRefresh");
    });
    if (_d.firebaseInitialized && _d.firebaseInitialized()) {
        _d.messaging->onMessageOpened([self](platform::PushMessage message) {
            if (self)
                self->_routeOpened(message);
        });
        _d.messaging->onForegroundMessage([self](platform::PushMessage message) {
            if (self)
                core::spawn(self->_showForegroundNotification(message), "PushNotificationService.foreground");
        });
    }
    _listenersAttached = true;
    // The launching push is asked for once. Registration does not await this task; what it finds
    // lands in the pending session or conversation id.
    if (!_initialCaptureStarted) {
        _initialCaptureStarted = true;
        _initialCapture = core::SharedTask<void>(_captureInitialMessage());
    }
}

core::Task<> PushNotificationService::_ensureLocalNotifications()
{
    // A failed preparation is logged and leaves the flag false, so the next call tries again. The
    // foreground path therefore checks the flag after awaiting this, not an exception.
    if (_localNotificationsReady || !_d.localNotifications)
        co_return;
    const QPointer<PushNotificationService> self(this);
    try {
        co_await _d.localNotifications->initialize();
        if (self)
            _localNotificationsReady = true;
    } catch (...) {
        log(QStringLiteral("No se pudieron preparar las notificaciones locales: ")
            + core::errorText(std::current_exception()));
    }
}

core::Task<std::optional<QString>> PushNotificationService::_readToken()
{
    const QPointer<PushNotificationService> self(this);
    // At most kTokenTries (3) reads, each limited to kTokenWaitMs. A throw and an empty token both
    // count as a failed try. The pause grows with the attempt, 1000 and then 2000, and there is
    // none after the last try.
    for (int attempt = 1; attempt <= kTokenTries; ++attempt) {
        std::optional<QString> token;
        try {
            core::Task<std::optional<QString>> read = _d.messaging->getToken();
            token = co_await core::withTimeout(std::move(read), kTokenWaitMs, *_d.scheduler);
        } catch (...) {
            log(QStringLiteral("FCM getToken falló: ") + core::errorText(std::current_exception()));
        }
        if (!self)
            co_return std::nullopt;
        if (token && !token->isEmpty())
            co_return token;
        if (attempt < kTokenTries) {
            co_await _d.scheduler->sleep(attempt * 1000);
            if (!self)
                co_return std::nullopt;
        }
    }
    log(QStringLiteral("FCM no devolvió un token."));
    co_return std::nullopt;
}

core::Task<> PushNotificationService::_registerToken(QString token)
{
    // Registration and a token refresh may bring the same token at nearly the same time; the
    // second one joins the running post instead of sending another. A different token starts its
    // own post.
    if (_inFlightPost && _inFlightToken == token) {
        const core::SharedTask<void> running = *_inFlightPost;
        co_await running.result();
        co_return;
    }
    const QPointer<PushNotificationService> self(this);
    // Tells whether a newer post has taken over the in-flight members. If token A starts as 1 and
    // token B as 2, A finds 2 when it ends and leaves B's entry alone.
    const int generation = ++_postGeneration;
    _inFlightToken = token;
    const core::SharedTask<void> post(_postToken(token));
    _inFlightPost = post;
    co_await post.result();
    if (self && _postGeneration == generation) {
        _inFlightToken.reset();
        _inFlightPost.reset();
    }
}

core::Task<> PushNotificationService::_postToken(QString token)
{
    const QPointer<PushNotificationService> self(this);
    if (!_registrationWanted || !_d.api)
        co_return;
    QString lastError;
    for (int attempt = 1; attempt <= kPostAttempts; ++attempt) {
        // Tested on each try, because a sign-out or the end of the service during the pause must
        // stop the retries.
        if (!self || !_registrationWanted)
            co_return;
        try {
            const QString platformName = QStringLiteral("android");
            co_await _d.api->registrar(platformName, token);
            // Remembered only once the server call has succeeded; `unregisterDevice` asks the
            // server to delete exactly this token.
            if (self)
                _lastRegisteredToken = token;
            co_return;
        } catch (...) {
            lastError = core::errorText(std::current_exception());
        }
        co_await _d.scheduler->sleep(attempt * 1000);
    }
    log(QStringLiteral("No se pudo guardar el token FCM: ") + lastError);
}

core::Task<> PushNotificationService::unregisterDevice()
{
    const QPointer<PushNotificationService> self(this);
    // Cleared before the first wait, so retries still under way and refreshed tokens see it and
    // stop.
    _registrationWanted = false;
    // Taken out of the member at once, so a second call finds no token and sends no second
    // removal.
    const std::optional<QString> token = std::exchange(_lastRegisteredToken, std::nullopt);
    if (token && !token->isEmpty() && _d.api) {
        // A server failure is logged and does not end the method: the local token is still deleted
        // below.
        try {
            co_await _d.api->eliminar(*token);
        } catch (...) {
            log(QStringLiteral("No se pudo borrar el token FCM: ") + core::errorText(std::current_exception()));
        }
        if (!self)
            co_return;
    }
    if (!_d.messaging)
        co_return;
    try {
        co_await _d.messaging->deleteToken();
    } catch (...) {
        log(QStringLiteral("No se pudo invalidar el token FCM local: ") + core::errorText(std::current_exception()));
    }
}

core::Task<> PushNotificationService::_captureInitialMessage()
{
    const QPointer<PushNotificationService> self(this);
    std::optional<platform::PushMessage> message;
    try {
        core::Task<std::optional<platform::PushMessage>> initial = _d.messaging->getInitialMessage();
        // The wait is limited to kInitialMessageWaitMs. A throw leaves `message` empty, which is
        // then handled like a start without a push.
        message = co_await core::withTimeout(std::move(initial), kInitialMessageWaitMs, *_d.scheduler);
    } catch (...) {
        log(QStringLiteral("FCM getInitialMessage falló/timeout: ") + core::errorText(std::current_exception()));
    }
    if (!self)
        co_return;
    if (message) {
        // The conversation wins: a chat push that also carries a sesionId leaves only the
        // conversation pending. A chat push without a conversation falls through to its sesionId.
        if (const std::optional<QString> conversation = chatConversation(*message)) {
            _pendingChatConversationId = conversation;
            co_return;
        }
        _pendingSesionId = textOf(*message, "sesionId");
    } else {
        _pendingSesionId.reset();
    }
}

std::optional<QString> PushNotificationService::takeInitialSesionId()
{
    return std::exchange(_pendingSesionId, std::nullopt);
}

void PushNotificationService::consumePendingChatNavigation()
{
    // The id stays pending if opening fails again, so this can be called once more later.
    if (_pendingChatConversationId && !_pendingChatConversationId->isEmpty())
        _openChatThread(*_pendingChatConversationId);
}

void PushNotificationService::_routeOpened(platform::PushMessage message)
{
    // The order matters: a booking request ends here even when it also carries a sesionId, or when
    // no function to open the requests was given.
    if (isType(message, "booking_request")) {
        if (_d.openBookingRequests)
            _d.openBookingRequests();
        return;
    }
    if (const std::optional<QString> conversation = chatConversation(message)) {
        _openChatThread(*conversation);
        return;
    }
    if (const std::optional<QString> sesion = textOf(message, "sesionId"); sesion && _d.openSessionNote)
        _d.openSessionNote(*sesion);
}

void PushNotificationService::_openChatThread(QString conversationId)
{
    // Reset first and put back in the catch, so a successful opening leaves nothing to repeat. The
    // id is taken by value because the caller may pass the very member that is reset here.
    _pendingChatConversationId.reset();
    try {
        // A missing function is thrown into the same catch as a failing one, so both cases defer
        // the navigation.
        if (!_d.openChatThread)
            throw std::runtime_error("no page stack");
        _d.openChatThread(conversationId);
    } catch (...) {
        _pendingChatConversationId = conversationId;
        log(QStringLiteral("Chat notification navigation deferred: ") + core::errorText(std::current_exception()));
    }
}

core::Task<> PushNotificationService::_showForegroundNotification(platform::PushMessage message)
{
    const QPointer<PushNotificationService> self(this);
    if (isType(message, "chat")) {
        // The inbox is refreshed for every chat push, before the checks that may suppress the
        // notice.
        core::spawn(_d.refreshChatInbox ? _d.refreshChatInbox() : nothing(), "PushNotificationService.refreshInbox");
        const std::optional<QString> conversation = textOf(message, "conversationId");
        if (!conversation)
            co_return;
        const std::optional<QString> visible =
            _d.visibleConversationId ? _d.visibleConversationId() : std::optional<QString>();
        // No notice for the conversation already on screen. When none is visible the optional is
        // empty and differs from the one named here.
        if (visible == conversation)
            co_return;
        co_await _ensureLocalNotifications();
        if (!self || !_localNotificationsReady)
            co_return;
        const std::optional<QString> payload = QStringLiteral("chat:") + *conversation;
        // The id is derived from the conversation, so all messages of one conversation use the
        // same notice id.
        co_await _d.localNotifications->show(notificationId(*conversation), message.title, message.body, payload);
        co_return;
    }
    if (isType(message, "booking_request") && _d.refreshPendingRequests)
        core::spawn(_d.refreshPendingRequests(), "PushNotificationService.refreshPendingRequests");
    if (message.title.isEmpty() && message.body.isEmpty())
        co_return;
    co_await _ensureLocalNotifications();
    if (!self || !_localNotificationsReady)
        co_return;
    const std::optional<QString> sesion = textOf(message, "sesionId");
    // The first text present of session, title and body becomes the key; the check above ensures
    // that title or body is filled. Two pushes without a session but with the same title thus get
    // the same id.
    const QString key = sesion ? *sesion : !message.title.isEmpty() ? message.title : message.body;
    std::optional<QString> payload;
    if (sesion)
        payload = QStringLiteral("nota:") + *sesion;
    co_await _d.localNotifications->show(notificationId(key), message.title, message.body, payload);
}

void PushNotificationService::didChangeAppLifecycleState(core::AppLifecycleState state)
{
    // After a sign-out the wish is cleared and a resume does nothing. During a running
    // registration the spawned call returns early.
    if (state == core::AppLifecycleState::Resumed && _registrationWanted)
        core::spawn(registerDevice(), "PushNotificationService.registerDevice");
}

#include "moc_push_notification_service.cpp"
