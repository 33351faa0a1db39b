/*
 * Drives the realtime chat client against a development server and hub, and checks both what the
 * hub received and what ends up in the chat store. A ChatBackend ties together server, hub, store,
 * lifecycle and a clock that tests move with advance(), so time limits and retry delays are
 * checked to the millisecond. Moving the clock makes timers due, but network traffic still needs
 * the event loop: tests therefore follow advance() with spinUntil before reading a result. Calls
 * that should finish on their own go through runSync, while those that must be watched halfway are
 * begun with start.
 */
#include "chat_hub.h"
#include "support/chat_backend.h"
#include "support/log_capture.h"
#include "support/run_sync.h"

#include <QTest>

using testing_support::ChatBackend;
using testing_support::LogCapture;
using testing_support::runSync;
using testing_support::spinUntil;
using testing_support::start;
using Json = nlohmann::ordered_json;

namespace {

const QString kMartin = QString::fromLatin1(testing_support::chatWithMartin);
const QString kPatient = QString::fromLatin1(devdemo::patientId);

// Counts over everything the hub has recorded, including invocations from connections that have
// since closed. A test that reconnects therefore expects a running total, not a fresh count.
int invocationsOf(DevHub &hub, const QString &target)
{
    int count = 0;
    for (const DevHub::Invocation &invocation : hub.invocations())
        count += invocation.target == target ? 1 : 0;
    return count;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs each as a test. No fixture is
// shared: a test that needs a backend builds its own.
class TestChatRealtimeService : public QObject
{
    Q_OBJECT

private slots:
    void theHubHangsOffTheApiBase()
    {
        // A base ending in a slash must not give a double slash, and a base with a path of its own
        // must keep it. Resolving an absolute path against the second base would drop /backend.
        QCOMPARE(ChatRealtimeService::hubUrl(QUrl(QStringLiteral("https://api.halvora.app/"))).toString(),
                 QStringLiteral("https://api.halvora.app/signalr-hubs/chat"));
        QCOMPARE(ChatRealtimeService::hubUrl(QUrl(QStringLiteral("https://h.example/backend"))).toString(),
                 QStringLiteral("https://h.example/backend/signalr-hubs/chat"));
    }

    void twoConnectsMakeOneAttempt()
    {
        ChatBackend b;
        LogCapture log;
        // Both calls are begun before either is waited for, so the second can meet the first still
        // in progress and has to share its attempt.
        auto first = start(b.realtime->connect());
        auto second = start(b.realtime->connect());
        QVERIFY(spinUntil([&] { return first->done && second->done; }));
        QVERIFY(!first->error && !second->error);
        QCOMPARE(b.hub->negotiations(), 1);
        QCOMPARE(b.realtime->connectionsBuilt(), 1);
        QVERIFY(b.realtime->isConnected());
        QVERIFY(b.state->hubConnected());
        QVERIFY(log.contains(QStringLiteral("Chat hub connected")));
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains(b.token), "a token reached the log");
    }

    void noSessionNoAttempt()
    {
        ChatBackend b;
        b.signedOut = true;
        // Without a session, connect() still completes; it leaves neither a negotiation nor a
        // retry timer behind.
        runSync(b.realtime->connect());
        QCOMPARE(b.hub->negotiations(), 0);
        QVERIFY(!b.realtime->retryPending());
    }

    void anUnansweredStartIsRetriedEveryThreeSecondsUntilDisconnect()
    {
        ChatBackend b;
        LogCapture log;
        // A held request gets no answer, so only the client's own time limit can end the attempt.
        b.server.faults().hold("/signalr-hubs/chat/negotiate", 3);
        auto connecting = start(b.realtime->connect());
        QVERIFY(spinUntil([&] { return b.server.heldCount() == 1; }));
        // 7999 ms plus 1 ms puts the limit for one attempt at exactly 8000 ms.
        b.time.advance(7999);
        QVERIFY(!connecting->done);
        b.time.advance(1);
        QVERIFY(spinUntil([&] { return connecting->done; }));
        QCOMPARE(log.countStartingWith(QStringLiteral("Chat hub connect failed: ")), 1);
        QVERIFY(b.realtime->retryPending());
        // The retry delay counts from the failure: nothing new at 2999 ms, a second held
        // negotiation at 3000 ms.
        b.time.advance(2999);
        QCOMPARE(b.server.heldCount(), 1);
        b.time.advance(1);
        QVERIFY(spinUntil([&] { return b.server.heldCount() == 2; }));
        // The second attempt runs into the same 8000 ms limit. Waiting for the pending retry makes
        // sure disconnect() has a timer to cancel.
        b.time.advance(8000);
        QVERIFY(spinUntil([&] { return b.realtime->retryPending(); }));
        runSync(b.realtime->disconnect());
        QVERIFY(!b.realtime->retryPending());
        // Ten seconds is well past the 3000 ms retry delay. The short real wait lets the event
        // loop deliver a stray request, which would otherwise go unnoticed by the count.
        b.time.advance(10000);
        QTest::qWait(50);
        QCOMPARE(b.server.heldCount(), 2);
    }

    void aRefusedServerIsRetriedWithFreshConnections()
    {
        ChatBackend b;
        // Attempts fall at 0, 3000 and 6000 ms. The first two are refused and the third succeeds,
        // which gives three connections built.
        b.hub->refuseConnections(2);
        runSync(b.realtime->connect());
        QVERIFY(!b.realtime->isConnected());
        b.time.advance(3000);
        // The hub sees the negotiation before the client has handled the refusal. Without the
        // second wait, the clock could move on before the next retry timer is set.
        QVERIFY(spinUntil([&] { return b.hub->negotiations() == 2; }));
        QVERIFY(spinUntil([&] { return b.realtime->retryPending(); }));
        b.time.advance(3000);
        QVERIFY(spinUntil([&] { return b.realtime->isConnected(); }));
        QCOMPARE(b.realtime->connectionsBuilt(), 3);
    }

    void backgroundAndBackMakeOneNewConnectionResyncAndJoin()
    {
        ChatBackend b;
        runSync(b.state->loadInbox());
        runSync(b.state->openConversation(kMartin));
        b.state->setVisibleConversation(kMartin);
        // Connecting joins the conversation on screen.
        runSync(b.realtime->connect());
        QVERIFY(spinUntil([&] { return invocationsOf(*b.hub, QStringLiteral("JoinConversation")) == 1; }));
        // The store shows the hub as away at once, while closing the connection takes the event
        // loop a moment; that is why only the connection count is waited for.
        b.lifecycle.setState(core::AppLifecycleState::Paused);
        QVERIFY(!b.state->hubConnected());
        QVERIFY(spinUntil([&] { return b.hub->connectionCount() == 0; }));
        // Pausing is a deliberate stop, so no retry may be left to reopen the connection in the
        // background.
        QVERIFY(!b.realtime->retryPending());
        // Clearing the log means that the reads found below can only come from the resume.
        b.server.clearRequests();
        b.lifecycle.setState(core::AppLifecycleState::Resumed);
        QVERIFY(spinUntil([&] { return invocationsOf(*b.hub, QStringLiteral("JoinConversation")) == 2; }));
        QCOMPARE(b.realtime->connectionsBuilt(), 2);
        QCOMPARE(b.hub->connectionCount(), 1);
        // By the time the second join is seen, the messages must already have been asked for. The
        // inbox read may still be on its way.
        QVERIFY(!b.server.requestsTo("/api/app/chat/" + kMartin.toUtf8() + "/messages").isEmpty());
        QVERIFY(spinUntil([&] { return !b.server.requestsTo("/api/app/chat/conversations").isEmpty(); }));
    }

    void joiningWhileIdleConnectsFirst()
    {
        ChatBackend b;
        runSync(b.realtime->joinConversation(kMartin));
        QVERIFY(b.realtime->isConnected());
        // This single call ends in two join invocations; a change that sends just one makes this
        // wait fail.
        QVERIFY(spinUntil([&] { return invocationsOf(*b.hub, QStringLiteral("JoinConversation")) == 2; }));
        // Leaving another conversation still reaches the hub but keeps the joined one. Leaving the
        // joined one clears it, hence two leave invocations in all.
        runSync(b.realtime->leaveConversation(QStringLiteral("otra")));
        QCOMPARE(b.realtime->joinedConversationId(), std::optional<QString>(kMartin));
        runSync(b.realtime->leaveConversation(kMartin));
        QVERIFY(!b.realtime->joinedConversationId());
        QCOMPARE(invocationsOf(*b.hub, QStringLiteral("LeaveConversation")), 2);
    }

    void aRefusedJoinIsLoggedOnly()
    {
        ChatBackend b;
        LogCapture log;
        runSync(b.realtime->connect());
        runSync(b.realtime->joinConversation(QStringLiteral("ajena")));
        QCOMPARE(log.countStartingWith(QStringLiteral("Chat hub join failed: ")), 1);
    }

    void eventsReachTheStore()
    {
        ChatBackend b;
        runSync(b.state->loadInbox());
        runSync(b.realtime->connect());
        LogCapture log;
        // A message posted by the patient arrives through the hub.
        const DevChatConversation conversation = *b.server.chat().conversation(kMartin);
        devchat::postMessage(b.server, conversation, kPatient, QStringLiteral("¿Confirmado el jueves?"), QString());
        // The conversation was never opened, so its list starts empty and the hub's message is the
        // only one in it.
        QVERIFY(spinUntil([&] { return b.state->messagesOf(kMartin).size() == 1; }));
        QCOMPARE(b.state->conversation(kMartin)->unreadCount(), 1);
        QVERIFY(log.contains(QStringLiteral("Chat hub MessageCreated")));
        // The event name may be logged, the text of the message may not.
        for (const QString &line : log.lines())
            QVERIFY(!line.contains(QStringLiteral("Confirmado")));

        // Typing as one object with capitalised keys and "True".
        Json typing = Json::object();
        typing["ConversationId"] = kMartin.toStdString();
        typing["UserId"] = kPatient.toStdString();
        typing["IsTyping"] = "True";
        b.hub->sendToAll(QStringLiteral("Typing"), Json::array({typing}));
        QVERIFY(spinUntil([&] { return b.state->isCounterpartTyping(kMartin); }));
        // The same as JSON text, turned off.
        typing["IsTyping"] = false;
        b.hub->sendToAll(QStringLiteral("Typing"), Json::array({typing.dump()}));
        // The clock stands still here, so the event itself has to end the typing state, not its
        // expiry.
        QVERIFY(spinUntil([&] { return !b.state->isCounterpartTyping(kMartin); }));

        // Presence without a last-seen instant keeps the stored one.
        b.hub->sendToAll(QStringLiteral("PresenceChanged"), Json::array({kPatient.toStdString(), false, "2025-03-12T12:00:00"}));
        QVERIFY(spinUntil([&] { return b.state->conversation(kMartin)->counterpartLastSeenAt().has_value(); }));
        b.hub->sendToAll(QStringLiteral("PresenceChanged"), Json::array({kPatient.toStdString(), "false"}));
        // This event has no message id, and the next one writes its flag as upper-case text. Both
        // forms must be accepted.
        b.hub->sendToAll(QStringLiteral("ReadStateUpdated"), Json::array({kMartin.toStdString(), kPatient.toStdString()}));
        b.hub->sendToAll(QStringLiteral("PresenceChanged"), Json::array({kPatient.toStdString(), "TRUE"}));
        QVERIFY(spinUntil([&] { return b.state->conversation(kMartin)->counterpartOnline(); }));
        QVERIFY(!b.state->conversation(kMartin)->counterpartLastSeenAt());
    }

    void aDroppedConnectionReconnectsAndResyncs()
    {
        ChatBackend b;
        runSync(b.state->loadInbox());
        runSync(b.state->openConversation(kMartin));
        runSync(b.realtime->connect());
        LogCapture log;
        b.hub->dropConnections();
        QVERIFY(spinUntil([&] { return !b.state->hubConnected(); }));
        QCOMPARE(log.countStartingWith(QStringLiteral("Chat hub reconnecting: ")), 1);
        b.server.clearRequests();
        // The first reconnect is due without delay, so moving the clock by zero is enough to fire
        // it.
        b.time.advance(0);
        QVERIFY(spinUntil([&] { return b.state->hubConnected(); }));
        // The conversation was opened but never made visible, and it is reloaded all the same.
        QVERIFY(spinUntil([&] { return !b.server.requestsTo("/api/app/chat/" + kMartin.toUtf8() + "/messages").isEmpty(); }));
        // Reconnecting keeps the same connection object, unlike a retry after a failed connect,
        // which builds a new one.
        QCOMPARE(b.realtime->connectionsBuilt(), 1);
    }

    void typingGivesUpAfterTwoSecondsWhenTheServerHangs()
    {
        ChatBackend b;
        runSync(b.realtime->connect());
        LogCapture log;
        b.hub->holdCompletions(true);
        auto typing = start(b.realtime->setTyping(kMartin, false));
        // The invocation has to reach the hub first; only then does 1999 ms plus 1 ms measure the
        // wait for its completion.
        QVERIFY(spinUntil([&] { return invocationsOf(*b.hub, QStringLiteral("SetTyping")) == 1; }));
        b.time.advance(1999);
        QVERIFY(!typing->done);
        b.time.advance(1);
        QVERIFY(spinUntil([&] { return typing->done; }));
        QCOMPARE(log.countStartingWith(QStringLiteral("Chat hub typing failed: ")), 1);
        b.hub->holdCompletions(false);
    }

    void disconnectStopsAndForgets()
    {
        ChatBackend b;
        runSync(b.realtime->joinConversation(kMartin));
        runSync(b.realtime->disconnect());
        QVERIFY(!b.realtime->isWanted());
        QVERIFY(!b.realtime->joinedConversationId());
        QVERIFY(!b.state->hubConnected());
        QVERIFY(spinUntil([&] { return b.hub->connectionCount() == 0; }));
        // Ten seconds would cover three retry delays, yet the single negotiation from the join
        // must remain the only one.
        b.time.advance(10000);
        QTest::qWait(50);
        QCOMPARE(b.hub->negotiations(), 1);
    }
};

// Runs under QCoreApplication, which gives the event loop without a GUI. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestChatRealtimeService)
#include "test_chat_realtime_service.moc"
