/*
 * Tests the chat client against the development server inside ChatBackend, from the inbox and
 * paging to sending, read marks and opening a conversation from a reservation. Each test that
 * needs a backend builds its own, signed in as the therapist unless another viewer is passed, so
 * no messages or queued answers are shared. Calls run to completion through runSync, and results
 * are checked together with the raw requests the server recorded. Server and connection failures
 * arrive as ChatApiException with an optional status and code, while an id that cannot form a path
 * segment raises core::InvalidIdError before anything is sent. The last tests cover message ids
 * and the logging of ignored errors.
 */
#include "core/url_helpers.h"
#include "dev_reply.h"
#include "fakes/fake_secure_random.h"
#include "support/chat_backend.h"
#include "support/log_capture.h"
#include "support/run_sync.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using testing_support::ChatBackend;
using testing_support::runSync;
using Json = nlohmann::ordered_json;

namespace {

QString martin()
{
    return QString::fromLatin1(testing_support::chatWithMartin);
}

// Reduces a page to its texts so that content and order can be compared in one check.
QStringList textsOf(const QList<models::ChatMsg> &messages)
{
    QStringList out;
    for (const models::ChatMsg &m : messages)
        out.append(m.text());
    return out;
}

// Sends `count` messages from the therapist, one a millisecond.
void sendMany(ChatBackend &b, const QString &conversationId, int count)
{
    for (int i = 0; i < count; ++i) {
        // Texts run from m0 to m(count - 1), and each send has its own client id, so no two sends
        // look like the same message.
        runSync(b.chatApi->sendMessage(conversationId, QStringLiteral("m%1").arg(i), newChatGuid()));
        // Moving the backend's clock gives each message its own time, so page order does not hang
        // on ties.
        b.time.advance(1);
    }
}

} // namespace

// Where an error is expected, QFAIL follows the call that must throw. It is reached only if
// nothing was thrown, and then it records the failure and leaves the test.
class TestChatApiService : public QObject
{
    Q_OBJECT

private slots:
    void theInboxListsOnlyTheUsersConversationsNewestFirst()
    {
        ChatBackend b;
        const QList<models::ChatConversation> list = runSync(b.chatApi->getConversations());
        QCOMPARE(list.size(), 4);
        QStringList ids;
        int unread = 0;
        for (const models::ChatConversation &c : list) {
            ids.append(c.id());
            // Summed over the whole inbox, so the total of 3 does not say which conversation holds
            // the unread messages.
            unread += c.unreadCount();
            QVERIFY(c.viewerIsProfessional());
        }
        QCOMPARE(ids.first(), QString::fromLatin1(testing_support::chatWithFederico));
        QCOMPARE(unread, 3);

        // A second backend signed in as the patient shows the other side: one conversation, with
        // the therapist as counterpart.
        ChatBackend patient(QString::fromLatin1(devdemo::patientId));
        const QList<models::ChatConversation> mine = runSync(patient.chatApi->getConversations());
        QCOMPARE(mine.size(), 1);
        QVERIFY(!mine.first().viewerIsProfessional());
        QCOMPARE(mine.first().counterpartName(), QStringLiteral("Lucía Fernández"));
    }

    void pagesFollowTheirCursors()
    {
        ChatBackend b;
        // The conversation starts with 8 messages, so m0 to m39 bring it to 48. The latest 30 are
        // m10 to m39, which leaves 18 older ones: the first 8 and m0 to m9.
        sendMany(b, martin(), 40); // 48 messages in all
        const QList<models::ChatMsg> latest = runSync(b.chatApi->getMessages(martin()));
        QCOMPARE(latest.size(), 30);
        QCOMPARE(latest.last().text(), QStringLiteral("m39"));
        // Pages run from oldest to newest, so the first entry, m10, is the cursor for going back.
        // The cursor itself is excluded, which is why the older page ends at m9.
        const QString oldestId = latest.first().serverId();
        const QList<models::ChatMsg> older = runSync(b.chatApi->getMessages(martin(), oldestId));
        QCOMPARE(older.size(), 18);
        QCOMPARE(older.last().text(), QStringLiteral("m9"));
        // Index 0 is m10, so index 27 is m37, and only m38 and m39 come after it.
        const QList<models::ChatMsg> newer =
            runSync(b.chatApi->getMessages(martin(), std::nullopt, latest.at(27).serverId()));
        QCOMPARE(textsOf(newer), (QStringList{"m38", "m39"}));

        // Requests are listed in the order they were sent: first page, older page, newer page.
        const QList<DevRequest> requests = b.server.requestsTo(
            QByteArray("/api/app/chat/") + testing_support::chatWithMartin + "/messages");
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests[0].rawQuery, QByteArray("limit=30"));
        QCOMPARE(requests[1].rawQuery, "before=" + oldestId.toUtf8() + "&limit=30");
        QVERIFY(requests[2].rawQuery.startsWith("after="));
    }

    void aSendCarriesTheClientIdAndComesBackStored()
    {
        ChatBackend b;
        const QString clientId = newChatGuid();
        const models::ChatMsg stored = runSync(b.chatApi->sendMessage(martin(), QStringLiteral("  Hola  "), clientId));
        QCOMPARE(stored.clientMessageId(), clientId);
        // id() stays the client id even once the server has assigned its own, so a message keeps
        // one identity from sending to stored.
        QCOMPARE(stored.id(), clientId);
        QVERIFY(stored.hasServerId());
        // The stored text is trimmed although the body checked below still has its spaces, so the
        // trimming happens on the server and the client sends the text as given.
        QCOMPARE(stored.text(), QStringLiteral("Hola"));
        const DevRequest sent = b.server.requestsTo(QByteArray("/api/app/chat/") + testing_support::chatWithMartin
                                                    + "/send-message")
                                    .last();
        // Compared byte for byte, which also fixes the key order and rules out extra fields.
        const QByteArray expected = "{\"clientMessageId\":\"" + clientId.toUtf8() + "\",\"text\":\"  Hola  \"}";
        QCOMPARE(QByteArray(sent.body), expected);
    }

    void failuresBecomeChatErrors_data()
    {
        // The columns must match the QFETCH lines in the test below. An empty code stands for an
        // answer that had none.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("read-only")
            << 400 << QByteArray(R"({"error":{"code":"Chat:ConversationReadOnly","message":"Solo lectura."}})")
            << "Solo lectura." << "Chat:ConversationReadOnly" << true;
        // The read-only code is matched with case: this spelling is passed on unchanged but does
        // not make the error read-only.
        QTest::newRow("code in another case")
            << 400 << QByteArray(R"({"error":{"code":"chat:conversationreadonly","message":"x"}})") << "x"
            << "chat:conversationreadonly" << false;
        // With a code but no message in the body, the text comes from the client's own wording for
        // a server failure.
        QTest::newRow("no message: the application's text")
            << 500 << QByteArray(R"({"error":{"code":"E1"}})")
            << "El servidor tuvo un problema y no pudo completar la solicitud. Intentá de nuevo en unos minutos." << "E1"
            << false;
        // Without a message, details supplies the text.
        QTest::newRow("error details") << 403 << QByteArray(R"({"error":{"details":"Sin permiso."}})")
                                       << "Sin permiso." << "" << false;
    }

    void failuresBecomeChatErrors()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(QString, code);
        QFETCH(bool, readOnly);
        ChatBackend b;
        // Only the body and status are scripted; the request itself goes through the client as
        // usual.
        b.server.faults().answerNext("/api/app/chat/conversations", DevReply::json(status, *core::parseJson(body)));
        try {
            runSync(b.chatApi->getConversations());
            QFAIL("no error");
        } catch (const ChatApiException &error) {
            QCOMPARE(error.statusCode(), std::optional<int>(status));
            // An absent code and an empty one both compare as an empty string here.
            QCOMPARE(error.code().value_or(QString()), code);
            QCOMPARE(error.isReadOnly(), readOnly);
            if (!message.startsWith(QStringLiteral("No se pudo")))
                QCOMPARE(error.message(), message);
            else
                QVERIFY2(error.message().startsWith(QStringLiteral("No se pudo completar la solicitud.")),
                         qPrintable(error.message()));
        }
    }

    void aReadOnlyConversationRefusesASend()
    {
        ChatBackend b;
        try {
            // Here the refusal comes from the server's own handling of this conversation, not from
            // a queued answer as in the rows above.
            runSync(b.chatApi->sendMessage(QString::fromLatin1(testing_support::chatWithCarolina), QStringLiteral("Hola"),
                                           newChatGuid()));
            QFAIL("no error");
        } catch (const ChatApiException &error) {
            QVERIFY(error.isReadOnly());
            QCOMPARE(error.statusCode(), std::optional<int>(400));
        }
    }

    void noAnswerMeansNoStatus()
    {
        ChatBackend b;
        // Points at a loopback port where no server is expected to listen, so the connection fails
        // and no HTTP answer exists. It borrows the backend's transport and clock, so the backend
        // must outlive it.
        ApiService offline(QUrl(QStringLiteral("http://127.0.0.1:1/")), b.transport, b.time, b.time);
        ChatApiService api(offline, [] { return std::optional<QString>(); });
        try {
            runSync(api.getConversations());
            QFAIL("no error");
        } catch (const ChatApiException &error) {
            // The status is left unset, not zero, which lets callers tell a missing connection
            // from an answer with an error.
            QVERIFY(!error.statusCode());
            QCOMPARE(error.message(),
                     QStringLiteral("No se pudo conectar con el servidor. Revisá tu conexión e intentá de nuevo."));
        }
    }

    void listsKeepOnlyObjectsAndOddBodiesReadAsDefaults()
    {
        ChatBackend b;
        // Of the five items 1, "x" and null are dropped. The two objects stay although they hold
        // nothing but an id, since missing fields take defaults.
        b.server.faults().answerNext("/api/app/chat/conversations",
                                     DevReply::json(*core::parseJson(R"([1,{"id":"a"},"x",null,{"id":"b"}])")));
        const QList<models::ChatConversation> list = runSync(b.chatApi->getConversations());
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[1].id(), QStringLiteral("b"));
        // An object where an array is expected reads as an empty list and raises no error.
        b.server.faults().answerNext("/api/app/chat/conversations", DevReply::json(*core::parseJson(R"({"items":[]})")));
        QVERIFY(runSync(b.chatApi->getConversations()).isEmpty());
    }

    void hostileIdsNeverLeaveTheirSegment_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("path"); // empty: refused before sending
        // Each slash becomes %2F, so the dots between them cannot climb and the whole id remains
        // one segment.
        QTest::newRow("climbing") << "x/../../pacientes/P" << QByteArray("/api/app/chat/x%2F..%2F..%2Fpacientes%2FP/messages");
        // Left bare, the question mark would end the path and start a query.
        QTest::newRow("query") << "a?b=1" << QByteArray("/api/app/chat/a%3Fb%3D1/messages");
        QTest::newRow("fragment") << "a#b" << QByteArray("/api/app/chat/a%23b/messages");
        // Encoding cannot help these three: an empty id leaves no segment, and dots are unreserved
        // characters that URL rules resolve away.
        QTest::newRow("empty") << "" << QByteArray();
        QTest::newRow("dot") << "." << QByteArray();
        QTest::newRow("dot dot") << ".." << QByteArray();
    }

    void hostileIdsNeverLeaveTheirSegment()
    {
        QFETCH(QString, id);
        QFETCH(QByteArray, path);
        ChatBackend b;
        b.server.clearRequests();
        // Each row has one proper outcome: an encoded id reaches the server and is not found, or
        // the id is refused locally. Each handler uses the path column to check that it is the
        // right one for the row.
        try {
            runSync(b.chatApi->getMessages(id));
            QFAIL("no error");
        } catch (const ChatApiException &error) {
            QVERIFY(!path.isEmpty());
            QCOMPARE(error.statusCode(), std::optional<int>(404));
            // Exactly one request also shows that a 404 is not retried.
            QCOMPARE(b.server.requests().size(), 1);
            QCOMPARE(b.server.requests().first().path, path);
        } catch (const core::InvalidIdError &) {
            QVERIFY(path.isEmpty());
            QVERIFY(b.server.requests().isEmpty());
        }
    }

    void strangersGetNotFound()
    {
        ChatBackend b(QString::fromLatin1(devdemo::patientId));
        try {
            // The patient asks for a conversation of someone else. The answer is 404, the same as
            // for an id that does not exist, so it does not reveal that the conversation is there.
            runSync(b.chatApi->getMessages(QString::fromLatin1(testing_support::chatWithAna)));
            QFAIL("no error");
        } catch (const ChatApiException &error) {
            QCOMPARE(error.statusCode(), std::optional<int>(404));
        }
    }

    // Either side of a reservation may open its chat first: the patient from
    // the portal, the therapist from a request or an appointment of the agenda.
    void theReservationsConversationIsMadeOnce_data()
    {
        // Each row swaps the two roles, so the same checks run from both sides of the reservation.
        QTest::addColumn<QString>("viewer");
        QTest::addColumn<QString>("counterpart");
        QTest::newRow("the patient") << QString::fromLatin1(devdemo::patientId) << QString::fromLatin1(devdemo::therapistId);
        QTest::newRow("the therapist") << QString::fromLatin1(devdemo::therapistId) << QString::fromLatin1(devdemo::patientId);
    }

    void theReservationsConversationIsMadeOnce()
    {
        QFETCH(QString, viewer);
        QFETCH(QString, counterpart);
        ChatBackend b(viewer);
        // One conversation per therapist and patient: it is about their next appointment.
        const QString reservation = b.patientsNextReservationId();
        const models::ChatConversation first = runSync(b.chatApi->getOrCreateByReservation(reservation));
        // Repeating the call must find the conversation made by the first one and return the same
        // id, not open a second.
        const models::ChatConversation again = runSync(b.chatApi->getOrCreateByReservation(reservation));
        QVERIFY(!first.id().isEmpty());
        QCOMPARE(again.id(), first.id());
        QCOMPARE(first.reservationId(), reservation);
        QCOMPARE(first.counterpartUserId(), counterpart);
        // Both sides share that one conversation.
        QVERIFY(b.server.chat().isParticipant(first.id(), QString::fromLatin1(devdemo::patientId)));
        QVERIFY(b.server.chat().isParticipant(first.id(), QString::fromLatin1(devdemo::therapistId)));
    }

    // A patient booked by hand has no account: the therapist still gets the
    // conversation, under the name the reservation was made with.
    void aPatientWithoutAccountIsNamedByTheReservation()
    {
        ChatBackend b(QString::fromLatin1(devdemo::therapistId));
        std::optional<DevReservation> booked;
        // Looks for a reservation with this therapist that has a client name, no user account and
        // no conversation yet, so the call below has to create one. With several matches the last
        // is used.
        for (const DevReservation &r : b.server.store().reservations())
            if (r.professionalId == QLatin1String(devdemo::professionalId) && r.patientUserId.isEmpty()
                && !r.clientName.isEmpty() && !b.server.chat().byReservation(r.id))
                booked = r;
        // Stops here if the demo data has no such reservation, before the empty optional is read.
        QVERIFY(booked);
        const models::ChatConversation created = runSync(b.chatApi->getOrCreateByReservation(booked->id));
        QCOMPARE(created.reservationId(), booked->id);
        QCOMPARE(created.counterpartName(), booked->clientName);
    }

    void markReadReachesTheServer()
    {
        ChatBackend b(QString::fromLatin1(devdemo::therapistId));
        const QString ana = QString::fromLatin1(testing_support::chatWithAna);
        const QList<models::ChatMsg> page = runSync(b.chatApi->getMessages(ana));
        // The last entry of the page is the newest message, so marking it read should leave
        // nothing unread.
        runSync(b.chatApi->markRead(ana, page.last().serverId()));
        // The inbox is fetched again, so the zero comes from the server and not from a local copy.
        for (const models::ChatConversation &c : runSync(b.chatApi->getConversations())) {
            if (c.id() == ana)
                QCOMPARE(c.unreadCount(), 0);
        }
    }

    void guidsAreVersionFour()
    {
        // The fake source yields bytes counting up from f0, which makes the id predictable. Byte
        // 6, f6, becomes 46 to carry version 4, and byte 8, f8, becomes b8 to carry the variant
        // bits; the other bytes pass through unchanged.
        FakeSecureRandom random(0xF0);
        const QString fixed = newChatGuid(random);
        QCOMPARE(fixed, QStringLiteral("f0f1f2f3-f4f5-46f7-b8f9-fafbfcfdfeff"));
        // The third group must begin with 4 and the fourth with 8, 9, a or b, the places where
        // version and variant are written.
        const QRegularExpression shape(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        QSet<QString> seen;
        for (int i = 0; i < 200; ++i) {
            const QString guid = newChatGuid();
            QCOMPARE(guid.size(), 36);
            QVERIFY2(shape.match(guid).hasMatch(), qPrintable(guid));
            seen.insert(guid);
        }
        // A set drops duplicates, so a size of 200 means every generated id was different.
        QCOMPARE(seen.size(), 200);
    }

    void backgroundFailuresAreLoggedWithTheFixedPrefix()
    {
        // The capture has to exist before the call, or the line would be logged unseen.
        testing_support::LogCapture log;
        // The error arrives as an exception pointer, as a background task would hand it over, and
        // its text must follow the prefix in the log.
        ignoreChatError(std::make_exception_ptr(std::runtime_error("boom")));
        QVERIFY(log.contains(QStringLiteral("Chat request failed: boom")));
    }
};

// Runs the tests with a core application, which gives them an event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestChatApiService)
#include "test_chat_api_service.moc"
