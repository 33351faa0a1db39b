#include "core/app_lifecycle.h"
#include "fakes/fake_messaging_handle.h"
#include "services/account/dispositivos_api_service.h"
#include "services/account/push_notification_service.h"
#include "support/account_rig.h"
#include "support/log_capture.h"

#include <QTest>

using namespace testing_support;
using platform::PushMessage;

namespace {

const QByteArray kRegistrar = "/api/app/dispositivo-push/registrar";
const QByteArray kEliminar = "/api/app/dispositivo-push/eliminar";

// Title and body may be left out, which gives a push that carries data only.
PushMessage push(QVariantMap data, QString title = {}, QString body = {})
{
    return PushMessage{std::move(data), std::move(title), std::move(body)};
}

// The push service over a fake messaging layer and fake local notices,
// posting to the stand-in, with navigation, the chat store and the staff
// agenda played by recorders.
struct PushRig : AccountRig {
    // The base rig is complete before this body runs, so the locator can already supply the
    // ApiService. Passing false leaves the messaging pointer null, which is how a desktop without
    // push looks to the service.
    explicit PushRig(bool withMessaging = true)
    {
        api = std::make_unique<DispositivosApiService>(core::locator().get<ApiService>());
        PushNotificationService::Dependencies d;
        // The service gets plain pointers and owns none of these objects; the rig keeps them.
        d.api = api.get();
        d.messaging = withMessaging ? &messaging : nullptr;
        d.localNotifications = &local;
        d.scheduler = &time();
        d.lifecycle = &lifecycle;
        d.firebaseInitialized = [] { return true; };
        // Throws before noting the call, so an attempt made without a page stack leaves no trace
        // in the list. The service has to catch this and remember the conversation.
        d.openChatThread = [this](QString id) {
            if (!navigatorReady)
                throw std::runtime_error("no page stack yet");
            calls << QStringLiteral("chat:") + id;
        };
        d.openBookingRequests = [this] { calls << QStringLiteral("booking-requests"); };
        d.openSessionNote = [this](QString id) { calls << QStringLiteral("note:") + id; };
        // Not a coroutine itself: it notes the call at once and returns a task that is already
        // trivial. The entry is therefore there even if the service never waits for the task.
        d.refreshChatInbox = [this]() -> core::Task<> {
            calls << QStringLiteral("refresh-inbox");
            return noop();
        };
        d.visibleConversationId = [this] { return visible; };
        d.refreshPendingRequests = [this]() -> core::Task<> {
            calls << QStringLiteral("refresh-requests");
            return noop();
        };
        service = std::make_unique<PushNotificationService>(std::move(d));
    }
    static core::Task<> noop() { co_return; }
    int posts(const QByteArray &path) { return count("POST", path); }

    // Members are destroyed in reverse order, so the service goes before the API object, the
    // lifecycle and the fakes it points to. Keep it declared after them.
    FakeMessagingHandle messaging;
    FakeLocalNotifications local;
    core::AppLifecycle lifecycle;
    std::unique_ptr<DispositivosApiService> api;
    std::unique_ptr<PushNotificationService> service;
    QStringList calls;
    bool navigatorReady = true;
    // Without a value, no conversation is on screen.
    std::optional<QString> visible;
};

} // namespace

class TestPushNotificationService : public QObject
{
    Q_OBJECT

private slots:
    // The desktop: no handle, nothing leaves the program.
    void withoutMessagingNothingIsSent()
    {
        PushRig rig(false);
        runSync(rig.service->registerDevice());
        // The wish to be registered is remembered even where there is no messaging to register
        // with.
        QVERIFY(rig.service->registrationWanted());
        QVERIFY(!rig.service->isRegistering());
        // Leaving and coming back is what makes a registered device register again, so it is tried
        // here too.
        rig.lifecycle.setState(core::AppLifecycleState::Hidden);
        rig.lifecycle.setState(core::AppLifecycleState::Resumed);
        // The absence of a request can only be checked after giving one some real time to arrive.
        QTest::qWait(20);
        runSync(rig.service->unregisterDevice());
        QVERIFY(!rig.service->registrationWanted());
        QVERIFY(!rig.service->takeInitialSesionId());
        rig.service->consumePendingChatNavigation();
        QVERIFY(rig.calls.isEmpty());
        // The pattern covers both the registering and the removing address.
        QVERIFY(rig.server().requestsTo("/api/app/dispositivo-push/*").isEmpty());
        QCOMPARE(rig.posts(kRegistrar) + rig.posts(kEliminar), 0);
        QCOMPARE(rig.local.initializations, 0);
    }

    void registersTheTokenAndForgetsItAtSignOut()
    {
        PushRig rig;
        runSync(rig.service->registerDevice());
        QCOMPARE(rig.posts(kRegistrar), 1);
        const DevRequest sent = rig.server().requestsTo(kRegistrar).first();
        QCOMPARE(QString::fromStdString(sent.json->value("token", std::string())), QStringLiteral("tok-1"));
        QCOMPARE(QString::fromStdString(sent.json->value("plataforma", std::string())), QStringLiteral("android"));
        QCOMPARE(rig.service->lastRegisteredToken().value_or(QString()), QStringLiteral("tok-1"));
        QVERIFY(rig.service->localNotificationsReady());
        runSync(rig.service->unregisterDevice());
        // Signing out does two things: it tells the server to drop the token and deletes it in the
        // messaging layer.
        QCOMPARE(rig.posts(kEliminar), 1);
        QCOMPARE(rig.messaging.deletes, 1);
        QVERIFY(!rig.service->lastRegisteredToken());
    }

    void oneRegistrationAtATime()
    {
        PushRig rig;
        // The gate holds back the token read, so the first registration stays under way while the
        // second is asked for.
        rig.messaging.gate = core::VoidPromise();
        auto first = start(rig.service->registerDevice());
        QVERIFY(rig.service->isRegistering());
        auto second = start(rig.service->registerDevice());
        // The second call returns at once; it neither waits for the first nor reads the token
        // again.
        QVERIFY(second->done);
        QCOMPARE(rig.messaging.tokenReads, 1);
        rig.messaging.gate->resolve();
        QVERIFY(spinUntil([&] { return first->done; }));
        QCOMPARE(rig.posts(kRegistrar), 1);
        QVERIFY(!rig.service->isRegistering());
    }

    void tokenReadsAreRetriedWithWaits()
    {
        PushRig rig;
        LogCapture log;
        // Three reads in order: one that fails, one that never answers, and one that gives a
        // token.
        rig.messaging.tokenAnswers = {{std::nullopt, true}, {std::nullopt, false, true}, {QStringLiteral("tok-3")}};
        auto run = start(rig.service->registerDevice());
        QVERIFY(spinUntil([&] { return rig.messaging.tokenReads == 1; }));
        // One millisecond short of the first wait nothing may happen; the next step completes the
        // 1000 ms and lets the second read start.
        rig.time().advance(999);
        QCoreApplication::processEvents();
        QCOMPARE(rig.messaging.tokenReads, 1);
        rig.time().advance(1);
        QVERIFY(spinUntil([&] { return rig.messaging.tokenReads == 2; }));
        // A read that hangs is ended by its own time limit and then counts as a failure like the
        // first, which makes two log lines.
        rig.time().advance(PushNotificationService::kTokenWaitMs); // the second read never answers
        QVERIFY(spinUntil([&] { return log.lines().filter(QStringLiteral("FCM getToken falló: ")).size() == 2; }));
        // The second wait is twice the first, 2000 ms, and leads to the read that succeeds.
        rig.time().advance(2000);
        QVERIFY(spinUntil([&] { return run->done; }));
        QCOMPARE(rig.messaging.tokenReads, 3);
        QCOMPARE(QString::fromStdString(rig.server().requestsTo(kRegistrar).first().json->value("token", std::string())), QStringLiteral("tok-3"));
    }

    void noTokenAfterThreeTries()
    {
        PushRig rig;
        LogCapture log;
        // Each read answers with an empty text, which must be treated like no token.
        rig.messaging.lastToken = QString();
        auto run = start(rig.service->registerDevice());
        // The clock moves inside the condition, on each check, because the wait may not be set yet
        // when the first check runs. Moving it once beforehand could miss it and leave the test
        // hanging. The first round ends at two reads, the second at three.
        for (int wait : {1000, 2000})
            QVERIFY(spinUntil([&] {
                rig.time().advance(wait);
                return rig.messaging.tokenReads >= (wait == 1000 ? 2 : 3);
            }));
        QVERIFY(spinUntil([&] { return run->done; }));
        QVERIFY(log.lines().contains(QStringLiteral("FCM no devolvió un token.")));
        QCOMPARE(rig.posts(kRegistrar), 0);
    }

    void postsAreRetriedThenGivenUp()
    {
        PushRig rig;
        LogCapture log;
        // Exactly as many failures as there are attempts, so a fourth post would succeed and be
        // noticed.
        rig.faults().status(kRegistrar, 500, 3);
        auto run = start(rig.service->registerDevice());
        // Each failure waits 1, 2, then 3 s (virtual) before the next attempt or giving up.
        // Virtual time moves only once an attempt's failure has come back and
        // its wait is set: moving it while a post is on the wire would run out
        // the request's own time limit instead.
        for (int attempt = 1; attempt <= 3; ++attempt) {
            QVERIFY(spinUntil([&] {
                // A negative value means that nothing is scheduled. The limit tells the retry wait
                // from the longer time limit of a request: on attempt 2 something must be due
                // within 2000 ms.
                const qint64 due = rig.time().nextDue();
                return rig.posts(kRegistrar) == attempt && due >= 0 && due - rig.time().now() <= attempt * 1000;
            }));
            rig.time().advance(attempt * 1000);
            // After the third wait there is no fourth post, so the loop ends because the run is
            // done.
            QVERIFY(spinUntil([&] { return rig.posts(kRegistrar) == attempt + 1 || run->done; }));
        }
        QVERIFY(run->done);
        // Giving up is logged but not thrown: the caller is not stopped by a token that could not
        // be stored, and no token counts as registered.
        QVERIFY(!run->error);
        QCOMPARE(rig.posts(kRegistrar), 3);
        QVERIFY(!log.lines().filter(QStringLiteral("No se pudo guardar el token FCM: ")).isEmpty());
        QVERIFY(!rig.service->lastRegisteredToken());
    }

    // Sign-out stops a registration between its attempts and ignores later tokens.
    void signOutCancelsAndIgnoresRefreshedTokens()
    {
        PushRig rig;
        rig.faults().status(kRegistrar, 500);
        auto run = start(rig.service->registerDevice());
        QVERIFY(spinUntil([&] { return rig.posts(kRegistrar) == 1; }));
        runSync(rig.service->unregisterDevice());
        // Keeps moving the clock so that a retry still waiting would run. The registration must
        // notice the sign-out when its wait ends and stop without a second post.
        QVERIFY(spinUntil([&] {
            rig.time().advance(1000);
            return run->done;
        }));
        QCOMPARE(rig.posts(kRegistrar), 1);
        // The messaging layer may still report a new token after sign-out; posting it would tie
        // the device to an account that has left.
        rig.messaging.tokenRefresh(QStringLiteral("tok-new"));
        QTest::qWait(20);
        QCOMPARE(rig.posts(kRegistrar), 1);
        // Signed in again: a refreshed token is registered.
        runSync(rig.service->registerDevice());
        rig.messaging.tokenRefresh(QStringLiteral("tok-new"));
        // Three posts: the one that failed, the one from signing in again, and the refreshed
        // token.
        QVERIFY(spinUntil([&] { return rig.posts(kRegistrar) == 3; }));
    }

    void permissionFailureReachesTheCaller()
    {
        PushRig rig;
        rig.messaging.permissionFails = true;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, runSync(rig.service->registerDevice()));
        // The flag has to be cleared on an error as well. If it stayed set, later calls would
        // return at once, as the second call in oneRegistrationAtATime() does.
        QVERIFY(!rig.service->isRegistering());
        rig.messaging.permissionFails = false;
        rig.messaging.permission = false; // a denial still registers
        runSync(rig.service->registerDevice());
        QCOMPARE(rig.posts(kRegistrar), 1);
    }

    void resumingRegistersAgainWhileWanted()
    {
        PushRig rig;
        runSync(rig.service->registerDevice());
        rig.lifecycle.setState(core::AppLifecycleState::Hidden);
        rig.lifecycle.setState(core::AppLifecycleState::Resumed);
        // Coming back starts a registration nobody holds a task for, so the test has to watch the
        // server for the second post.
        QVERIFY(spinUntil([&] { return rig.posts(kRegistrar) == 2; }));
        runSync(rig.service->unregisterDevice());
        rig.lifecycle.setState(core::AppLifecycleState::Hidden);
        rig.lifecycle.setState(core::AppLifecycleState::Resumed);
        QTest::qWait(20);
        QCOMPARE(rig.posts(kRegistrar), 2);
    }

    void openedPushesRoute_data()
    {
        QTest::addColumn<QVariantMap>("data");
        QTest::addColumn<QStringList>("calls");
        // The type decides first: a booking request opens the list of requests even though it also
        // names a session.
        QTest::newRow("booking request") << QVariantMap{{"type", "booking_request"}, {"sesionId", "s1"}}
                                         << QStringList{"booking-requests"};
        QTest::newRow("chat") << QVariantMap{{"type", "chat"}, {"conversationId", "c1"}} << QStringList{"chat:c1"};
        QTest::newRow("session note") << QVariantMap{{"sesionId", "s2"}} << QStringList{"note:s2"};
        // A chat push without a conversation falls back to its session id.
        QTest::newRow("chat without conversation") << QVariantMap{{"type", "chat"}, {"sesionId", "s3"}}
                                                   << QStringList{"note:s3"};
        // The number 42 is not turned into text, so the push leads nowhere.
        QTest::newRow("id that is not text") << QVariantMap{{"sesionId", 42}} << QStringList{};
        QTest::newRow("empty id") << QVariantMap{{"type", "chat"}, {"conversationId", ""}} << QStringList{};
    }
    void openedPushesRoute()
    {
        QFETCH(QVariantMap, data);
        PushRig rig;
        runSync(rig.service->registerDevice());
        // The calls are compared straight after this line, so the routing has to be done before
        // the handler returns.
        rig.messaging.opened(push(data));
        QTEST(rig.calls, "calls");
    }

    void aChatOpenedBeforeTheFirstScreenWaits()
    {
        PushRig rig;
        LogCapture log;
        rig.navigatorReady = false;
        runSync(rig.service->registerDevice());
        // Opening the chat throws, so the service keeps the conversation id and logs the delay
        // instead of losing the push.
        rig.messaging.opened(push({{"type", "chat"}, {"conversationId", "c9"}}));
        QCOMPARE(rig.service->pendingChatConversationId().value_or(QString()), QStringLiteral("c9"));
        QVERIFY(!log.lines().filter(QStringLiteral("Chat notification navigation deferred: ")).isEmpty());
        rig.navigatorReady = true;
        rig.service->consumePendingChatNavigation();
        QCOMPARE(rig.calls, QStringList{QStringLiteral("chat:c9")});
        QVERIFY(!rig.service->pendingChatConversationId());
        // The id was cleared by the first successful call, so the chat does not open a second
        // time.
        rig.service->consumePendingChatNavigation();
        QCOMPARE(rig.calls.size(), 1);
    }

    void theLaunchingPushIsKept_data()
    {
        QTest::addColumn<QVariantMap>("data");
        QTest::addColumn<QString>("chat");
        QTest::addColumn<QString>("sesion");
        // With both ids present the chat wins and the session id is not kept. An empty column
        // stands for no value, matching value_or(QString()) below.
        QTest::newRow("chat") << QVariantMap{{"type", "chat"}, {"conversationId", "c4"}, {"sesionId", "s4"}} << "c4"
                              << "";
        QTest::newRow("note") << QVariantMap{{"sesionId", "s5"}} << "" << "s5";
    }
    void theLaunchingPushIsKept()
    {
        QFETCH(QVariantMap, data);
        QFETCH(QString, chat);
        QFETCH(QString, sesion);
        PushRig rig;
        // Must be set before registering, because that is when the service asks for the push that
        // launched the program.
        rig.messaging.initial = push(data);
        runSync(rig.service->registerDevice());
        // Registering can finish before the launching push has been read, so the test waits for
        // either id.
        QVERIFY(spinUntil([&] { return rig.service->pendingChatConversationId() || rig.service->pendingSesionId(); }));
        QCOMPARE(rig.service->pendingChatConversationId().value_or(QString()), chat);
        QCOMPARE(rig.service->takeInitialSesionId().value_or(QString()), sesion);
        QVERIFY(!rig.service->takeInitialSesionId()); // handed out once
        rig.service->consumePendingChatNavigation();
        // Only a chat is opened by this call. A session id is handed to whoever takes it, so the
        // note row makes no call.
        QCOMPARE(rig.calls.size(), chat.isEmpty() ? 0 : 1);
    }

    void foregroundPushes()
    {
        PushRig rig;
        rig.local.failures = 1; // the first preparation fails and is retried later
        runSync(rig.service->registerDevice());
        // Registering goes through even though the notices could not be prepared.
        QVERIFY(!rig.service->localNotificationsReady());
        rig.visible = QStringLiteral("c1");
        // The conversation on screen: the inbox refreshes, no notice.
        rig.messaging.foreground(push({{"type", "chat"}, {"conversationId", "c1"}}, "Ana", "Hola"));
        QVERIFY(spinUntil([&] { return rig.calls.contains(QStringLiteral("refresh-inbox")); }));
        // Gives an unwanted notice time to appear before checking that there is none.
        QTest::qWait(20);
        QVERIFY(rig.local.shown.isEmpty());
        // Another conversation: a notice leading to it.
        rig.messaging.foreground(push({{"type", "chat"}, {"conversationId", "c2"}}, "Bruno", "¿Mañana?"));
        // A notice that shows also proves that the failed preparation was repeated when it was
        // needed.
        QVERIFY(spinUntil([&] { return rig.local.shown.size() == 1; }));
        QCOMPARE(rig.local.shown[0].payload.value_or(QString()), QStringLiteral("chat:c2"));
        // The notice number comes from the conversation id, so a later message in the same
        // conversation gets the same number.
        QCOMPARE(rig.local.shown[0].id, PushNotificationService::notificationId(QStringLiteral("c2")));
        // A note push without title or body shows nothing; with them, it leads to the note.
        rig.messaging.foreground(push({{"sesionId", "s1"}}));
        QTest::qWait(20);
        // Still the one notice from the chat, so the push without text added nothing.
        QCOMPARE(rig.local.shown.size(), 1);
        rig.messaging.foreground(push({{"sesionId", "s1"}}, "Nota lista", "Martín Pereira"));
        QVERIFY(spinUntil([&] { return rig.local.shown.size() == 2; }));
        // The prefix tells the two kinds of target apart: "chat:" goes with a conversation id,
        // "nota:" with a session id.
        QCOMPARE(rig.local.shown[1].payload.value_or(QString()), QStringLiteral("nota:s1"));
        QCOMPARE(rig.local.shown[1].id, PushNotificationService::notificationId(QStringLiteral("s1")));
        // A booking request refreshes the pending requests.
        rig.messaging.foreground(push({{"type", "booking_request"}}, "Nueva solicitud"));
        QVERIFY(spinUntil([&] { return rig.calls.contains(QStringLiteral("refresh-requests")); }));
        QVERIFY(spinUntil([&] { return rig.local.shown.size() == 3; }));
        // This push names no session or conversation, so the notice has no target to carry.
        QVERIFY(!rig.local.shown[2].payload);
    }
};

QTEST_MAIN(TestPushNotificationService)
#include "test_push_notification_service.moc"
