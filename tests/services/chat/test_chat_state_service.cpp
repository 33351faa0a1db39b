/*
 * Checks the chat store: how it merges messages, counts unread ones, follows typing, presence and
 * read receipts, polls, and recovers from failed sends. Input reaches it by two routes: requests
 * to a development server, and direct apply calls that play the part of hub events, so no hub
 * connection is opened. Faults set on a server path shape the answers, and the backend's clock
 * sets off delays and time-outs. Many expected numbers build on the conversations and messages the
 * development server starts with. Tests that count requests clear the server's log first, so that
 * setup traffic is left out.
 */
#include "dev_reply.h"
#include "support/chat_backend.h"
#include "support/log_capture.h"
#include "support/run_sync.h"

#include <QSignalSpy>
#include <QTest>

using models::ChatConversation;
using models::ChatMsg;
using testing_support::ChatBackend;
using testing_support::runSync;
using testing_support::spinUntil;
using testing_support::start;
using Json = nlohmann::ordered_json;

namespace {

QString id(const char *text)
{
    return QString::fromLatin1(text);
}

const QString kMartin = id(testing_support::chatWithMartin);
const QString kAna = id(testing_support::chatWithAna);
const QString kCarolina = id(testing_support::chatWithCarolina);
const QString kMe = id(devdemo::therapistId);
const QString kPatient = id(devdemo::patientId);

// Builds an event in the JSON shape applyMessage reads. Every key is written even when its value
// is empty, so an empty string is how a test says that an id is missing.
Json hubMessage(const QString &conversationId, const QString &serverId, const QString &clientId, const QString &sender,
                const QString &text, const QString &created)
{
    Json m = Json::object();
    m["id"] = serverId.toStdString();
    m["conversationId"] = conversationId.toStdString();
    m["clientMessageId"] = clientId.toStdString();
    m["senderUserId"] = sender.toStdString();
    m["text"] = text.toStdString();
    m["creationTime"] = created.toStdString();
    return m;
}

// Counts the requests to a path since the last clearRequests(), so several checks in one test see
// a running total.
int countRequests(ChatBackend &b, const QByteArray &path)
{
    return int(b.server.requestsTo(path).size());
}

QByteArray messagesPath(const QString &conversationId)
{
    return "/api/app/chat/" + conversationId.toUtf8() + "/messages";
}

QByteArray markReadPath(const QString &conversationId)
{
    return "/api/app/chat/" + conversationId.toUtf8() + "/mark-read";
}

// Used to show that a text appears exactly once; looking at the last message alone would miss a
// duplicate further up.
template<class Pred>
int countWhere(const QList<ChatMsg> &messages, Pred pred)
{
    return int(std::count_if(messages.cbegin(), messages.cend(), pred));
}

// The result is a value, not a live view, so tests ask again after each change. Most of them
// dereference it directly, which requires that the conversation is listed.
std::optional<ChatConversation> find(ChatBackend &b, const QString &conversationId)
{
    return b.state->conversation(conversationId);
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot it is named after, which then runs once per row and reads its values with QFETCH.
class TestChatStateService : public QObject
{
    Q_OBJECT

private slots:
    // The answer to the post and the hub's broadcast travel separately, so either may come first.
    // Both orders must end in the same single message.
    void theSentMessageMergesWithItsHubCopyInEitherOrder_data()
    {
        QTest::addColumn<bool>("hubFirst");
        QTest::newRow("hub before the answer") << true;
        QTest::newRow("hub after the answer") << false;
    }

    void theSentMessageMergesWithItsHubCopyInEitherOrder()
    {
        QFETCH(bool, hubFirst);
        ChatBackend b;
        runSync(b.state->loadInbox());
        runSync(b.state->openConversation(kMartin));
        const int before = int(b.state->messagesOf(kMartin).size());
        // The client id is chosen here so that the hub copy below can carry the same one.
        const QString clientId = newChatGuid();
        auto sending = start(b.state->send(kMartin, QStringLiteral("  Hola Martín "), clientId));
        // The message is in the list before any answer has been waited for: marked as sending, and
        // with the spaces around its text removed.
        QList<ChatMsg> now = b.state->messagesOf(kMartin);
        QCOMPARE(now.size(), before + 1);
        QVERIFY(now.last().sending());
        QCOMPARE(now.last().text(), QStringLiteral("Hola Martín"));
        // The copy has a server id made up by the test, so the match has to come from the client
        // id.
        const Json copy = hubMessage(kMartin, QStringLiteral("hub-1"), clientId, kMe, QStringLiteral("Hola Martín"),
                                     QStringLiteral("2025-03-12T13:00:00Z"));
        // Applied before the event loop runs, the copy meets an entry that is still sending.
        // Applied after the wait, it meets one that the answer has already settled.
        if (hubFirst)
            b.state->applyMessage(copy);
        QVERIFY(spinUntil([&] { return sending->done; }));
        if (!hubFirst)
            b.state->applyMessage(copy);
        now = b.state->messagesOf(kMartin);
        QCOMPARE(now.size(), before + 1);
        // The entry keeps the client id as its id even when a server id is known, so whoever
        // refers to it by id still finds it.
        QCOMPARE(now.last().id(), clientId);
        QVERIFY(!now.last().sending() && !now.last().failed());
        QVERIFY(now.last().hasServerId());
    }

    void differentSendersOrMissingIdsStayApart()
    {
        ChatBackend b;
        runSync(b.state->loadInbox());
        const QString shared = QStringLiteral("c-shared");
        // Two people may use the same client id. Only the id together with the sender identifies a
        // message, so these two stay separate.
        b.state->applyMessage(hubMessage(kMartin, QString(), shared, kMe, QStringLiteral("mío"), "2025-03-12T12:00:00Z"));
        b.state->applyMessage(hubMessage(kMartin, QString(), shared, kPatient, QStringLiteral("suyo"), "2025-03-12T12:01:00Z"));
        // Two messages without any id must not match each other on their empty values. With the
        // pair above, that makes four.
        b.state->applyMessage(hubMessage(kMartin, QString(), QString(), kPatient, QStringLiteral("a"), "2025-03-12T12:02:00Z"));
        b.state->applyMessage(hubMessage(kMartin, QString(), QString(), kPatient, QStringLiteral("b"), "2025-03-12T12:03:00Z"));
        QCOMPARE(b.state->messagesOf(kMartin).size(), 4);
    }

    void readReceiptsMarkOwnMessagesUpToTheAnchor()
    {
        ChatBackend b;
        runSync(b.state->loadInbox());
        b.state->applyMessage(hubMessage(kMartin, "s1", "c1", kMe, "uno", "2025-03-12T12:00:00Z"));
        b.state->applyMessage(hubMessage(kMartin, "s2", "c2", kMe, "dos", "2025-03-12T12:01:00Z"));
        // The receipt names a message not in memory yet: nothing is marked...
        b.state->applyRead(kMartin, kPatient, QStringLiteral("s3"));
        for (const ChatMsg &m : b.state->messagesOf(kMartin))
            QVERIFY(!m.seen());
        // ...until it arrives; older messages merged later count as read too.
        b.state->applyMessage(hubMessage(kMartin, "s3", "c3", kMe, "tres", "2025-03-12T12:02:00Z"));
        // Sent at 11:00 but merged last, this one takes its place by time, ahead of the anchor s3
        // at 12:02, and so counts as read. The next one, at 12:03, lies beyond the anchor.
        b.state->applyMessage(hubMessage(kMartin, "s0", "c0", kMe, "cero", "2025-03-12T11:00:00Z"));
        b.state->applyMessage(hubMessage(kMartin, "s4", "c4", kMe, "cuatro", "2025-03-12T12:03:00Z"));
        QStringList seen;
        for (const ChatMsg &m : b.state->messagesOf(kMartin))
            if (m.seen())
                seen.append(m.serverId());
        // s1 and s2 were in memory before the anchor arrived and are still unmarked here; a later
        // receipt has to cover them.
        QCOMPARE(seen, (QStringList{"s0", "s3"}));
        // A receipt with its anchor in memory marks every own message up to it;
        // my own reading marks nothing.
        b.state->applyRead(kMartin, kMe, QStringLiteral("s4"));
        // The reader and the anchor are given in upper case, so ids have to match whatever their
        // case.
        b.state->applyRead(kMartin, kPatient.toUpper(), QStringLiteral("S2"));
        seen.clear();
        for (const ChatMsg &m : b.state->messagesOf(kMartin))
            if (m.seen())
                seen.append(m.serverId());
        // The receipt for s2 adds s1 and s2 to the two marked earlier. s4 stays out, because the
        // receipt that named it came from the user's own reading.
        QCOMPARE(seen, (QStringList{"s0", "s1", "s2", "s3"}));
    }

    void unreadCountsFollowTheRules()
    {
        ChatBackend b;
        runSync(b.state->loadInbox());
        QCOMPARE(b.state->totalUnreadCount(), 3);
        // Taken as a starting point, so the check below is about the step of one and not about the
        // number the conversation starts with.
        const int ana = find(b, kAna)->unreadCount();
        b.state->applyMessage(hubMessage(kAna, "x1", "", id("5f1c2a7e-0d4b-4c1e-9a57-3e8b6d2f2101"), "¿Sigue en pie?",
                                         "2025-03-12T13:00:00Z"));
        QCOMPARE(find(b, kAna)->unreadCount(), ana + 1);
        QCOMPARE(*find(b, kAna)->lastMessagePreview(), QStringLiteral("¿Sigue en pie?"));
        // The newest message makes its conversation the latest one, whatever the order was when
        // the inbox was loaded.
        QCOMPARE(b.state->latestConversation()->id(), kAna);
        // Writing in a conversation implies having read it, so an own message sets its count to
        // zero instead of leaving it as it was.
        b.state->applyMessage(hubMessage(kAna, "x2", "", kMe, "Sí", "2025-03-12T13:01:00Z"));
        QCOMPARE(find(b, kAna)->unreadCount(), 0);
        // Unknown conversations keep their messages but count nothing.
        b.state->applyMessage(hubMessage("otra", "x3", "", kPatient, "hola", "2025-03-12T13:02:00Z"));
        QCOMPARE(b.state->messagesOf(QStringLiteral("otra")).size(), 1);
        QVERIFY(!find(b, QStringLiteral("otra")));
        // ConversationUpdated carries the server's count, a lower one too (the
        // messages were read on another device), and 0 for the visible one.
        Json updated = b.server.chat().conversationJson(*b.server.chat().conversation(kMartin), kMe, b.server.store(),
                                                        b.server.nowUtcMs());
        // Two messages raise the count from 0 to 2, so the server's 0 below shows up as a real
        // drop.
        b.state->applyMessage(hubMessage(kMartin, "x4", "", kPatient, "hola", "2025-03-12T13:03:00Z"));
        b.state->applyMessage(hubMessage(kMartin, "x5", "", kPatient, "¿estás?", "2025-03-12T13:03:30Z"));
        QCOMPARE(find(b, kMartin)->unreadCount(), 2);
        updated["unreadCount"] = 0;
        b.state->applyConversation(updated);
        QCOMPARE(find(b, kMartin)->unreadCount(), 0);
        // The server's number replaces the local one and is not added to it: 0 becomes 4.
        updated["unreadCount"] = 4;
        b.state->applyConversation(updated);
        QCOMPARE(find(b, kMartin)->unreadCount(), 4);
        updated["unreadCount"] = 5;
        b.state->setVisibleConversation(kMartin);
        b.state->applyConversation(updated);
        QCOMPARE(find(b, kMartin)->unreadCount(), 0);
    }

    void theVisibleConversationIsMarkedRead200msLater()
    {
        ChatBackend b;
        runSync(b.state->loadInbox());
        runSync(b.state->openConversation(kAna));
        // Leaves out the requests of the setup, so the counts below start from zero.
        b.server.clearRequests();
        b.state->setVisibleConversation(kAna);
        // 199 ms plus 1 ms: the post may go out at 200 ms and no earlier.
        b.time.advance(199);
        QCOMPARE(countRequests(b, markReadPath(kAna)), 0);
        b.time.advance(1);
        QVERIFY(spinUntil([&] { return find(b, kAna)->unreadCount() == 0; }));
        const QList<DevRequest> posts = b.server.requestsTo(markReadPath(kAna));
        QCOMPARE(posts.size(), 1);
        // The body is compared byte for byte, which fixes the field name, the anchor message and
        // the absence of other fields.
        QCOMPARE(QByteArray(posts.first().body), QByteArray(R"({"lastReadMessageId":"a2000000-0000-4000-8000-000000000003"})"));
        // A message from the other side while it is visible: marked again.
        b.state->applyMessage(hubMessage(kAna, "a2-new", "", id("5f1c2a7e-0d4b-4c1e-9a57-3e8b6d2f2101"), "gracias",
                                         "2025-03-12T13:00:00Z"));
        // The count stays at zero straight away, before the delayed post has told the server
        // anything.
        QCOMPARE(find(b, kAna)->unreadCount(), 0);
        b.time.advance(200);
        // The total since the log was cleared: one post for opening the view and one for the new
        // message.
        QVERIFY(spinUntil([&] { return countRequests(b, markReadPath(kAna)) == 2; }));
    }

    void typingEndsThreeSecondsAfterTheLastEvent()
    {
        ChatBackend b;
        QSignalSpy changes(b.state.get(), &ChatStateService::changed);
        // The event names the conversation in upper case and the query below does not, so the two
        // must be matched without regard to case.
        b.state->applyTyping(kMartin.toUpper(), true, kPatient);
        QVERIFY(b.state->isCounterpartTyping(kMartin));
        // A second event restarts the three seconds. It comes at 2000 ms, so typing still holds at
        // 4999 ms and ends at 5000 ms; without the restart it would have ended at 3000 ms.
        b.time.advance(2000);
        b.state->applyTyping(kMartin, true, kPatient);
        b.time.advance(2999);
        QVERIFY(b.state->isCounterpartTyping(kMartin));
        const int before = int(changes.size());
        b.time.advance(1);
        QVERIFY(!b.state->isCounterpartTyping(kMartin));
        // The expiry is announced exactly once, as views have no other event to tell them that
        // typing has ended.
        QCOMPARE(changes.size(), before + 1);
        // The user's own typing, echoed back, must not look like the other side's.
        b.state->applyTyping(kMartin, true, kMe);
        QVERIFY(!b.state->isCounterpartTyping(kMartin));
        b.state->applyTyping(kMartin, true, kPatient);
        // An explicit stop takes effect at once, without waiting for the timer.
        b.state->applyTyping(kMartin, false, kPatient);
        QVERIFY(!b.state->isCounterpartTyping(kMartin));
    }

    void presenceClearsOrKeepsTheLastSeen()
    {
        ChatBackend b;
        runSync(b.state->loadInbox());
        QSignalSpy changes(b.state.get(), &ChatStateService::changed);
        const core::Instant seen = core::Instant::fromMillis(1'741'780'000'000LL);
        b.state->applyPresence(kPatient, false, seen);
        QCOMPARE(*find(b, kMartin)->counterpartLastSeenAt(), seen);
        // Coming online clears the last-seen instant, since it would be out of date. The user id
        // is in upper case here and still has to match.
        b.state->applyPresence(kPatient.toUpper(), true, std::nullopt);
        QVERIFY(find(b, kMartin)->counterpartOnline());
        QVERIFY(!find(b, kMartin)->counterpartLastSeenAt());
        b.state->applyPresence(kPatient, false, seen);
        // Going offline without an instant says nothing new about the last time seen, so the
        // stored one stays.
        b.state->applyPresence(kPatient, false, std::nullopt);
        QCOMPARE(*find(b, kMartin)->counterpartLastSeenAt(), seen);
        const int before = int(changes.size());
        // Neither a stranger nor the user is the other side of a listed conversation, so neither
        // event may emit changed().
        b.state->applyPresence(QStringLiteral("nadie"), true, std::nullopt);
        b.state->applyPresence(kMe, true, std::nullopt);
        QCOMPARE(changes.size(), before);
    }

    void pollingRunsOnlyWhileTheHubIsAway()
    {
        ChatBackend b;
        runSync(b.state->loadInbox());
        runSync(b.state->openConversation(kMartin));
        // Opening the conversation reads the same path that polling does, so that read has to be
        // cleared before counting.
        b.server.clearRequests();
        b.state->setVisibleConversation(kMartin);
        b.time.advance(3000);
        QVERIFY(spinUntil([&] { return countRequests(b, messagesPath(kMartin)) == 1; }));
        // A poll asks only for what follows the newest message already held, here the last of the
        // eight that this conversation starts with.
        QVERIFY(b.server.requestsTo(messagesPath(kMartin)).first().rawQuery.startsWith("after=a1000000-0000-4000-8000-000000000008"));
        b.state->setHubConnected(true);
        // 9000 ms would be three polling intervals. The real wait after it gives a request sent by
        // mistake the time to show up.
        b.time.advance(9000);
        QTest::qWait(50);
        QCOMPARE(countRequests(b, messagesPath(kMartin)), 1);
        // Losing the hub starts polling again while the conversation is still visible; the next
        // request comes one interval later.
        b.state->setHubConnected(false);
        b.time.advance(3000);
        QVERIFY(spinUntil([&] { return countRequests(b, messagesPath(kMartin)) == 2; }));
        // With no conversation on screen there is nothing to poll for, even though the hub is
        // still away.
        b.state->setVisibleConversation(std::nullopt);
        b.time.advance(9000);
        QTest::qWait(50);
        QCOMPARE(countRequests(b, messagesPath(kMartin)), 2);
        // After a sign-out and a new start without the hub, polling starts again.
        b.state->clear();
        // clear() has emptied the store and its visible conversation, so inbox, messages and
        // visibility are all set up again before the interval is measured.
        runSync(b.state->loadInbox());
        runSync(b.state->openConversation(kMartin));
        b.server.clearRequests();
        b.state->setVisibleConversation(kMartin);
        b.time.advance(3000);
        QVERIFY(spinUntil([&] { return countRequests(b, messagesPath(kMartin)) == 1; }));
    }

    void theInboxAnswersForbiddenAndFailures()
    {
        ChatBackend b;
        runSync(b.state->loadInbox());
        // Opened by its reservation, so that the forbidden answer at the end is seen to remove
        // this kind of conversation as well.
        runSync(b.state->openReservation(QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3b7101")));
        b.server.faults().answerNext("/api/app/chat/conversations",
                                     DevReply::error(500, QStringLiteral("Servicio caído.")));
        runSync(b.state->loadInbox());
        // The text the server sent with the error is what the user gets to see, and the
        // conversations already loaded stay in place.
        QCOMPARE(b.state->inboxError(), std::optional<QString>(QStringLiteral("Servicio caído.")));
        QCOMPARE(b.state->conversations().size(), 4);
        // The loading mark has to be cleared on the failing path too, or the inbox would seem to
        // load forever.
        QVERIFY(!b.state->loadingInbox());
        // A 403 is treated as an answer and not as a failure: it clears the earlier error and
        // empties the list, where the 500 kept it.
        b.server.faults().answerNext("/api/app/chat/conversations", DevReply::error(403, QStringLiteral("No.")));
        runSync(b.state->loadInbox());
        QVERIFY(!b.state->inboxError());
        QVERIFY(b.state->conversations().isEmpty());
    }

    void conversationsOpenedByReservationStayListed()
    {
        ChatBackend b(id(devdemo::patientId));
        const ChatConversation made =
            runSync(b.state->openReservation(b.patientReservationId()));
        // The server answers with an empty list, which would remove the conversation if the answer
        // simply replaced what the store holds.
        b.server.faults().answerNext("/api/app/chat/conversations", DevReply::json(Json::array()));
        runSync(b.state->loadInbox());
        QVERIFY(b.state->conversation(made.id()));
    }

    void readOnlySendsVanishAndFailedOnesRetryAlike()
    {
        ChatBackend b;
        runSync(b.state->loadInbox());
        runSync(b.state->openConversation(kCarolina));
        const int before = int(b.state->messagesOf(kCarolina).size());
        // A send to a read-only conversation leaves no entry behind, unlike the failed send below,
        // which stays in the list for a retry.
        runSync(b.state->send(kCarolina, QStringLiteral("Hola")));
        QCOMPARE(b.state->messagesOf(kCarolina).size(), before);
        QVERIFY(find(b, kCarolina)->isReadOnly());

        runSync(b.state->openConversation(kMartin));
        // The fault covers one request only, so the retry reaches the normal handler.
        b.server.faults().answerNext("/api/app/chat/" + kMartin.toUtf8() + "/send-message",
                                     DevReply::error(500, QStringLiteral("Error interno.")));
        runSync(b.state->send(kMartin, QStringLiteral("¿Llego?")));
        ChatMsg failed = b.state->messagesOf(kMartin).last();
        QVERIFY(failed.failed());
        QVERIFY(!failed.hasServerId());
        // A minute passes so that anything in the body taken from the clock at retry time would
        // make the two posts differ.
        b.time.advance(60'000);
        runSync(b.state->retry(kMartin, failed.id()));
        const ChatMsg sent = b.state->messagesOf(kMartin).last();
        // The retry reuses the failed entry with its id and text instead of adding a new one.
        QCOMPARE(sent.id(), failed.id());
        QCOMPARE(sent.text(), failed.text());
        QVERIFY(!sent.failed() && sent.hasServerId());
        const QList<DevRequest> posts = b.server.requestsTo("/api/app/chat/" + kMartin.toUtf8() + "/send-message");
        // Two posts but one stored message: the first was answered by the fault, so the server
        // goes from eight messages to nine.
        QCOMPARE(posts.size(), 2);
        QCOMPARE(posts[0].body, posts[1].body);
        // The optimistic entry kept its time across the retry.
        QCOMPARE(b.server.chat().messagesOf(kMartin).size(), 9);
    }

    // A send that got no answer may have been stored: the conversation is
    // read before the message is shown as not sent, and its retry (the same
    // client id) never stores a second one. One refused at once is not sent,
    // and stored once on retry.
    void aSendWithNoAnswerIsLookedForAndStoredOnce_data()
    {
        QTest::addColumn<QString>("fault");
        // Also tells whether the first post was stored, as the check of the server's count further
        // down uses it.
        QTest::addColumn<bool>("shownSent");
        QTest::newRow("stored, answered after the time-out") << "delay" << true;
        QTest::newRow("received, never stored nor answered") << "hold" << false;
        QTest::newRow("received, the connection closed before the answer") << "drop" << false;
        QTest::newRow("refused at once") << "500" << false;
    }
    void aSendWithNoAnswerIsLookedForAndStoredOnce()
    {
        QFETCH(QString, fault);
        QFETCH(bool, shownSent);
        ChatBackend b;
        runSync(b.state->loadInbox());
        runSync(b.state->openConversation(kMartin));
        const QByteArray path = "/api/app/chat/" + kMartin.toUtf8() + "/send-message";
        const int before = int(b.server.chat().messagesOf(kMartin).size());
        // An hour lies far beyond the 70 seconds the loop below can pass, so the late answer
        // cannot be what shows the message as sent. Only reading the conversation can.
        if (fault == QLatin1String("delay"))
            b.server.faults().delay(path, 3'600'000); // stored at once, answered long after the time-out
        else if (fault == QLatin1String("hold"))
            b.server.faults().hold(path);
        else if (fault == QLatin1String("drop"))
            b.server.faults().drop(path);
        else
            b.server.faults().status(path, 500);
        auto sending = start(b.state->send(kMartin, QStringLiteral("¿Llego?")));
        QVERIFY(spinUntil([&] { return b.server.requestsTo(path).size() == 1; }));
        // A 500 or a cut connection answers at once: the client learns it
        // before any virtual time passes, or its time-out would come first.
        if (!fault.startsWith(QLatin1String("delay")) && fault != QLatin1String("hold"))
            QVERIFY(spinUntil([&] { return sending->done; }));
        // Time moves in one-second steps and stops as soon as the send has finished. This leaves
        // room for the time-out and for the read that follows it.
        for (int i = 0; i < 70 && !sending->done; ++i)
            b.time.advance(1000);
        QVERIFY(spinUntil([&] { return sending->done; }));
        // The failure is shown on the message itself; the caller of send() gets no error.
        QVERIFY(!sending->error);
        const ChatMsg shown = b.state->messagesOf(kMartin).last();
        QCOMPARE(shown.text(), QStringLiteral("¿Llego?"));
        QVERIFY(!shown.sending());
        QCOMPARE(shown.failed(), !shownSent);
        QCOMPARE(shown.hasServerId(), shownSent);
        QCOMPARE(int(b.server.chat().messagesOf(kMartin).size()), before + (shownSent ? 1 : 0));
        // The stored row ends here, as there is nothing left to retry. The other three go on with
        // a failed message.
        if (shownSent)
            return;
        // The fault was used up by the first post, so nothing needs resetting before the retry.
        runSync(b.state->retry(kMartin, shown.id()));
        const ChatMsg sent = b.state->messagesOf(kMartin).last();
        QVERIFY(!sent.failed() && sent.hasServerId());
        QCOMPARE(int(b.server.chat().messagesOf(kMartin).size()), before + 1);
    }

    // A message the server never confirmed exists only on this computer: a
    // reload of the conversation (the person left the chat and came back)
    // keeps it, for the therapist and for the patient, whether it failed or is
    // still on its way; it then goes out exactly once.
    void unconfirmedMessagesSurviveAReloadOfTheConversation_data()
    {
        QTest::addColumn<bool>("patient");
        QTest::addColumn<bool>("stillSending");
        QTest::newRow("therapist, failed") << false << false;
        QTest::newRow("therapist, still sending") << false << true;
        QTest::newRow("patient, failed") << true << false;
        QTest::newRow("patient, still sending") << true << true;
    }

    void unconfirmedMessagesSurviveAReloadOfTheConversation()
    {
        QFETCH(bool, patient);
        QFETCH(bool, stillSending);
        ChatBackend b(patient ? kPatient : kMe);
        QString conversationId = kMartin;
        // The patient reaches the conversation through a reservation, and its id is known only
        // from the answer.
        if (patient)
            conversationId = runSync(b.state->openReservation(b.patientReservationId())).id();
        else
            runSync(b.state->openConversation(kMartin));
        const QByteArray sendPath = "/api/app/chat/" + conversationId.toUtf8() + "/send-message";
        const qsizetype onServer = b.server.chat().messagesOf(conversationId).size();
        const QString text = QStringLiteral("Te escribo sin conexión");
        // Declared outside the branch because the send has to outlive the reload. It stays null in
        // the failed rows and is read only when stillSending is true.
        std::shared_ptr<testing_support::Outcome<void>> sending;
        if (stillSending) {
            // The delay keeps the send unanswered while the conversation is reloaded below.
            b.server.faults().delay(sendPath, 400);
            sending = start(b.state->send(conversationId, text));
        } else {
            b.server.faults().answerNext(sendPath, DevReply::error(503, QStringLiteral("Sin servicio.")));
            runSync(b.state->send(conversationId, text));
        }
        const ChatMsg mine = b.state->messagesOf(conversationId).last();
        QCOMPARE(mine.text(), text);
        QCOMPARE(mine.sending(), stillSending);
        QCOMPARE(mine.failed(), !stillSending);

        // Leaving the chat and coming back reads the newest page again.
        runSync(b.state->openConversation(conversationId));
        const QList<ChatMsg> reloaded = b.state->messagesOf(conversationId);
        // The reload must neither lose the message nor show it twice, and it must leave its id,
        // its place at the end and its state alone.
        QCOMPARE(countWhere(reloaded, [&](const ChatMsg &m) { return m.text() == text; }), 1);
        QCOMPARE(reloaded.last().id(), mine.id());
        QCOMPARE(reloaded.last().failed(), !stillSending);

        // A send still on its way finishes by itself; a failed one needs the retry. Both must end
        // in one message on screen and one more on the server.
        if (stillSending)
            QVERIFY(spinUntil([&] { return sending->done; }));
        else
            runSync(b.state->retry(conversationId, mine.id()));
        const QList<ChatMsg> after = b.state->messagesOf(conversationId);
        QCOMPARE(countWhere(after, [&](const ChatMsg &m) { return m.text() == text; }), 1);
        QVERIFY(after.last().hasServerId());
        QVERIFY(!after.last().failed() && !after.last().sending());
        QCOMPARE(b.server.chat().messagesOf(conversationId).size(), onServer + 1);

        // Once the server has it, its copy stands for it on the next reload.
        runSync(b.state->openConversation(conversationId));
        // The page now contains the server's copy, and the local entry must give way to it instead
        // of standing beside it.
        const QList<ChatMsg> settled = b.state->messagesOf(conversationId);
        QCOMPARE(countWhere(settled, [&](const ChatMsg &m) { return m.text() == text; }), 1);
        QVERIFY(settled.last().hasServerId());
    }

    // A send whose answer was lost reached the server all the same: the page
    // brings the server's copy, which takes the failed one's place.
    void aFailedMessageTheServerHasIsNotShownTwice()
    {
        ChatBackend b;
        runSync(b.state->openConversation(kMartin));
        const QByteArray sendPath = "/api/app/chat/" + kMartin.toUtf8() + "/send-message";
        // The fault answers in place of the handler, so the server does not store the message; the
        // copy is added by hand below.
        b.server.faults().answerNext(sendPath, DevReply::error(503, QStringLiteral("Sin respuesta.")));
        const QString clientId = newChatGuid();
        runSync(b.state->send(kMartin, QStringLiteral("¿Llegó?"), clientId));
        QVERIFY(b.state->messagesOf(kMartin).last().failed());
        // Checked before the copy is added: the failed send was posted once and not repeated
        // behind the user's back.
        QCOMPARE(b.server.requestsTo(sendPath).size(), 1);
        // What the server holds anyway (it acted before the answer was lost).
        DevChatMessage copy;
        copy.conversationId = kMartin;
        copy.senderUserId = kMe;
        copy.clientMessageId = clientId;
        copy.text = QStringLiteral("¿Llegó?");
        // Dated now, so the copy sorts to the end, where the checks below look for it.
        copy.creationMs = b.time.nowUtcMs();
        b.server.chat().addMessage(copy);
        runSync(b.state->openConversation(kMartin));
        const QList<ChatMsg> reloaded = b.state->messagesOf(kMartin);
        QCOMPARE(countWhere(reloaded, [](const ChatMsg &m) { return m.text() == QStringLiteral("¿Llegó?"); }), 1);
        QVERIFY(reloaded.last().hasServerId());
        QVERIFY(!reloaded.last().failed());
    }

    void olderPagesEndBelowAFullPage()
    {
        ChatBackend b;
        for (int i = 0; i < 60; ++i) {
            DevChatMessage m;
            m.conversationId = kMartin;
            m.senderUserId = kPatient;
            m.text = QStringLiteral("viejo %1").arg(i);
            // Starts ten days back and goes on in steps of one second, so no two of these messages
            // share a time and their order is definite.
            m.creationMs = b.time.nowUtcMs() - 10LL * 24 * 3600 * 1000 + i * 1000;
            b.server.chat().addMessage(m);
        }
        runSync(b.state->loadInbox());
        runSync(b.state->openConversation(kMartin));
        QCOMPARE(b.state->messagesOf(kMartin).size(), 30);
        runSync(b.state->loadOlder(kMartin));
        QCOMPARE(b.state->messagesOf(kMartin).size(), 60);
        runSync(b.state->loadOlder(kMartin));
        // The 60 added messages and the eight already there make 68, read as pages of 30, 30 and
        // 8. The short last page tells the store that nothing older exists.
        QCOMPARE(b.state->messagesOf(kMartin).size(), 68);
        b.server.clearRequests();
        // With the end known, loading older messages returns without asking the server.
        runSync(b.state->loadOlder(kMartin));
        QCOMPARE(countRequests(b, messagesPath(kMartin)), 0);
    }

    void clearEmptiesEverything()
    {
        ChatBackend b;
        runSync(b.state->loadInbox());
        runSync(b.state->openConversation(kMartin));
        // Visibility and the hub flag are set as well, so that each check after clear() looks at
        // something that had a value before.
        b.state->setVisibleConversation(kMartin);
        b.state->setHubConnected(true);
        b.state->clear();
        QVERIFY(b.state->conversations().isEmpty());
        QVERIFY(b.state->messagesOf(kMartin).isEmpty());
        QVERIFY(!b.state->visibleConversationId());
        QVERIFY(!b.state->hubConnected());
        QCOMPARE(b.state->totalUnreadCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestChatStateService)
#include "test_chat_state_service.moc"
