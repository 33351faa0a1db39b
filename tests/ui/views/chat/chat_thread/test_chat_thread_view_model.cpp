/*
 * Drives a chat thread's view model through its whole life: opening, failing, reloading, sending,
 * typing, keeping drafts and closing. Each test installs a ChatBackend, which supplies the
 * development server, the hub, the store and a clock moved by hand, then acts on the model or
 * feeds the store directly. Results are read from three sides: what the model shows, which
 * requests reached the server and which calls reached the hub. Two kinds of time are in play:
 * b.time.advance moves the virtual clock, while spinUntil and QTest::qWait let real traffic
 * arrive. A check that nothing was sent therefore comes after a short real wait.
 */
#include "chat_hub.h"
#include "core/connection_watch.h"
#include "core/service_locator.h"
#include "dev_reply.h"
#include "services/chat/chat_draft_store.h"
#include "services/shell/connectivity_service.h"
#include "support/chat_backend.h"
#include "support/log_capture.h"
#include "support/run_sync.h"
#include "ui/views/chat/chat_thread/chat_thread_view_model.h"

#include <QRandomGenerator>
#include <QTest>

using models::ChatConversation;
using testing_support::ChatBackend;
using testing_support::runSync;
using testing_support::spinUntil;
using testing_support::start;
using Json = nlohmann::ordered_json;

namespace {

const QString kMartin = QString::fromLatin1(testing_support::chatWithMartin);
const QString kCarolina = QString::fromLatin1(testing_support::chatWithCarolina);
const QString kFederico = QString::fromLatin1(testing_support::chatWithFederico);
// Must be the reservation behind kMartin in the backend's data: tests open by this id and then
// expect kMartin's conversation and request paths.
const QString kMartinsReservation = QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3b7101");
const QString kPatient = QString::fromLatin1(devdemo::patientId);

// Reduces the hub's record to the typing flags, in the order they arrived, so a test can compare a
// sequence such as true, true, false. The flag is read from the second argument; joins and other
// calls are skipped.
QStringList typingCalls(DevHub &hub)
{
    QStringList out;
    for (const DevHub::Invocation &invocation : hub.invocations()) {
        if (invocation.target == QStringLiteral("SetTyping"))
            out.append(invocation.arguments[1].get<bool>() ? QStringLiteral("true") : QStringLiteral("false"));
    }
    return out;
}

// Cuts off the 14 characters of "/api/app/chat/", so a GET of "/api/app/chat/conversations" comes
// out as "GET conversations". Requests outside the chat are left out. The query is not part of the
// path; a test that cares about it reads rawQuery itself.
QStringList chatPaths(DevServer &server)
{
    QStringList out;
    for (const DevRequest &request : server.requests()) {
        const QString path = QString::fromUtf8(request.path);
        if (path.startsWith(QStringLiteral("/api/app/chat/")))
            out.append(QString::fromUtf8(request.method) + QLatin1Char(' ') + path.mid(14));
    }
    return out;
}

// The display list as a whole sync from scratch leaves it: entries gone from
// the store removed, the others updated in place, new ones inserted at their
// index by time (or at the end), never moved.
void wholeSync(QList<ChatDisplayMessage> &list, const QList<models::ChatMsg> &messages)
{
    // The store's messages go through the view model's own conversion, so the expected and the
    // shown list can differ only by how entries were placed or updated, not by how a message was
    // turned into a row.
    QList<ChatDisplayMessage> target;
    for (const models::ChatMsg &message : messages)
        target.append(ChatThreadViewModel::_toUi(message));
    // With nothing shown yet there are no positions to preserve, so the store's order is taken as
    // it is.
    if (list.isEmpty()) {
        list = target;
        return;
    }
    // Ids are gathered first so that removal happens before any insertion. Stale rows left in the
    // list would shift the indexes at which the loop below inserts.
    QSet<QString> ids;
    for (const ChatDisplayMessage &message : target)
        ids.insert(message.id);
    list.removeIf([&](const ChatDisplayMessage &message) { return !ids.contains(message.id); });
    // An entry already listed is overwritten where it stands, even if its time changed: [a, b]
    // against a target of [b, a] stays [a, b]. A new one goes to its target index: [a, c] against
    // [a, b, c] misses b at j = 1 and inserts it there. The result thus depends on the history of
    // syncs, not only on the last target.
    for (qsizetype j = 0; j < target.size(); ++j) {
        qsizetype found = -1;
        for (qsizetype i = 0; i < list.size() && found < 0; ++i) {
            if (list[i].id == target[j].id)
                found = i;
        }
        // When several rows share an id, the search above stops at the first one, so that is the
        // row updated.
        if (found >= 0)
            list[found] = target[j];
        else
            list.insert(std::min(j, list.size()), target[j]);
    }
}

// Flattens a list to id, text and numeric status per row, so that one QCOMPARE checks order and
// content together and prints both lists on a mismatch. Other fields of a row are not compared.
QString describe(const QList<ChatDisplayMessage> &list)
{
    QStringList out;
    for (const ChatDisplayMessage &message : list)
        out.append(message.id + QLatin1Char(':') + message.text + QLatin1Char(':') + QString::number(int(message.status)));
    return out.join(QLatin1Char(' '));
}

} // namespace

// There are no init or cleanup slots: every test builds its own ChatBackend, so server faults,
// drafts and the visible conversation do not carry over. A slot ending in _data supplies the rows
// for the slot of the same name, which runs once per row.
class TestChatThreadViewModel : public QObject
{
    Q_OBJECT

private slots:
    void openingByReservationGoesOutInOrder()
    {
        ChatBackend b;
        b.install();
        runSync(b.hubService().connect());
        // Connecting the hub causes traffic of its own. Both records are emptied after it, so that
        // the exact lists compared below begin with the opening.
        b.server.clearRequests();
        b.hub->clearInvocations();
        // Two ids that disagree are passed on purpose. The reservation decides: the model ends up
        // on kMartin although the conversation id given is kFederico.
        ChatThreadViewModel model(kMartinsReservation, kFederico);
        runSync(model.initialise());
        QVERIFY(model.conversation());
        QCOMPARE(model.conversation()->id(), kMartin);
        QVERIFY(!model.loadError());
        QCOMPARE(b.store().visibleConversationId(), std::optional<QString>(kMartin));
        QVERIFY(spinUntil([&] { return !b.hub->invocations().isEmpty(); }));
        QCOMPARE(b.hub->invocations().first().target, QStringLiteral("JoinConversation"));
        // The clock is moved before the third request is awaited, since mark-read is the last step
        // expected. The comparison is of the full list in order, so an additional chat request
        // already recorded by then would fail it too.
        b.time.advance(200);
        QVERIFY(spinUntil([&] { return chatPaths(b.server).size() == 3; }));
        QCOMPARE(chatPaths(b.server), (QStringList{QStringLiteral("GET conversation-by-reservation/") + kMartinsReservation,
                                                   QStringLiteral("GET ") + kMartin + QStringLiteral("/messages"),
                                                   QStringLiteral("POST ") + kMartin + QStringLiteral("/mark-read")}));
        // Eight messages are what the backend holds for this conversation; rowsAreNeverMoved
        // builds its count of 11 on the same number.
        QCOMPARE(model.chatController()->size(), 8);
    }

    void openingByIdLoadsTheInboxOnlyWhenUnknown()
    {
        ChatBackend b;
        b.install();
        {
            // An empty reservation id counts as none, just like the std::nullopt used for the
            // second model. The inner scope destroys this model before the second opens, while the
            // backend's store, which now knows the inbox, lives on.
            ChatThreadViewModel model(QString(), kMartin);
            runSync(model.initialise());
            QCOMPARE(chatPaths(b.server).first(), QStringLiteral("GET conversations"));
        }
        b.server.clearRequests();
        ChatThreadViewModel again(std::nullopt, kMartin);
        runSync(again.initialise());
        // The first model's late mark-read may still arrive, and the store resyncs
        // the inbox when the hub connects, at a moment this test does not choose;
        // what the second opening itself loads is its thread's newest page, once
        // (the resync asks for what came after the newest message it holds).
        const QStringList paths = chatPaths(b.server);
        QVERIFY2(paths.count(QStringLiteral("GET conversations")) <= 1, qPrintable(paths.join(", ")));
        int latestPages = 0;
        // Only a query of exactly "limit=30" is counted as a load of the newest page. Counting all
        // message requests would let the store's own catch-up, which asks with a different query,
        // upset the result.
        for (const DevRequest &request : b.server.requestsTo("/api/app/chat/" + kMartin.toUtf8() + "/messages"))
            latestPages += request.rawQuery == "limit=30" ? 1 : 0;
        QCOMPARE(latestPages, 1);
    }

    void failedOpenings_data()
    {
        QTest::addColumn<QString>("reservationId");
        QTest::addColumn<QString>("conversationId");
        QTest::addColumn<QString>("error");
        // Empty strings reach the model as ids that are present but blank, not as std::nullopt,
        // and have to be handled as missing. An unknown reservation has its own text; the other
        // two rows share the general one.
        QTest::newRow("neither id") << "" << "" << "No se pudo cargar el chat.";
        QTest::newRow("unknown conversation") << "" << "nunca-existio" << "No se pudo cargar el chat.";
        QTest::newRow("someone else's reservation") << "7b2d4c1a-0000-0000-0000-000000000000" << ""
                                                    << "No se encontró la reserva.";
    }

    void failedOpenings()
    {
        QFETCH(QString, reservationId);
        QFETCH(QString, conversationId);
        QFETCH(QString, error);
        ChatBackend b;
        b.install();
        runSync(b.hubService().connect());
        b.hub->clearInvocations();
        ChatThreadViewModel model(reservationId, conversationId);
        runSync(model.initialise());
        QCOMPARE(model.loadError(), std::optional<QString>(error));
        QVERIFY(!model.isBusy());
        QVERIFY(!b.store().visibleConversationId());
        // Gives a stray JoinConversation real time to arrive. Checked at once, the list could be
        // empty merely because the call was still on its way.
        QTest::qWait(50);
        QVERIFY(b.hub->invocations().isEmpty());
    }

    void aForbiddenOpeningShowsTheFixedText()
    {
        ChatBackend b;
        b.install();
        // The fault answers a single request, so the retry below reaches the normal answer. The
        // server's "Prohibido." must not surface: the model shows its own text for a refusal.
        b.server.faults().answerNext("/api/app/chat/conversation-by-reservation/" + kMartinsReservation.toUtf8(),
                                     DevReply::error(403, QStringLiteral("Prohibido.")));
        ChatThreadViewModel model(kMartinsReservation, std::nullopt);
        runSync(model.initialise());
        QCOMPARE(model.loadError(), std::optional<QString>(QStringLiteral("No se pudo cargar el chat.")));
        runSync(model.retry());
        QVERIFY(!model.loadError());
        QVERIFY(model.conversation());
    }

    // A thread (as the patient's home opens it, by its reservation) that
    // could not open for want of a connection opens by itself once the
    // server answers, as every page that loads does; one the server refused
    // waits for "Reintentar".
    void aThreadThatCouldNotOpenOfflineOpensWhenTheServerAnswers()
    {
        const QString reservationId = kMartinsReservation;
        const std::optional<QString> conversationId;
        ChatBackend b;
        b.install();
        const QUrl base = b.server.baseUrl();
        FakeScheduler *time = &b.time;
        // The probe runs against the same test server and on the virtual clock, so goAway and
        // comeBack decide what it finds and b.time decides when. The watch is registered before
        // the view model is built, and the base address is copied while the server is still up.
        auto *watch = new core::ConnectionWatch([base, time] { return probeInternet(base, *time); }, b.time);
        core::locator().replace<core::ConnectionWatch>(watch);
        ChatThreadViewModel model(reservationId, conversationId);
        b.server.goAway();
        runSync(model.initialise());
        QVERIFY(model.loadError());
        QVERIFY(model.pageLoadFailed());
        // An opening that fails without a connection has to leave the watch running, because that
        // is what will open the thread later without anyone pressing a button.
        QVERIFY(watch->isWatching());

        b.server.comeBack();
        // One probe interval passes on the virtual clock and the probe now succeeds. The test
        // never calls retry or reload here; the conversation can only appear because the model
        // reacted to the watch.
        b.time.advance(core::ConnectionWatch::probeIntervalMs);
        QVERIFY(spinUntil([&] { return model.conversation().has_value() && !model.isBusy(); }));
        QVERIFY(!model.loadError());
        QVERIFY(!model.pageLoadFailed());
        QCOMPARE(model.conversation()->id(), kMartin);
        // Once the page has loaded there is nothing left to wait for, and the watch must stop
        // probing.
        QVERIFY(!watch->isWatching());
    }

    void aRefusedThreadWaitsForReintentar()
    {
        ChatBackend b;
        b.install();
        const QUrl base = b.server.baseUrl();
        FakeScheduler *time = &b.time;
        auto *watch = new core::ConnectionWatch([base, time] { return probeInternet(base, *time); }, b.time);
        core::locator().replace<core::ConnectionWatch>(watch);
        // A status 500 is still an answer, so the connection is evidently there. The watch must
        // stay idle, and the page recovers only through the explicit reload.
        b.server.faults().answerNext("/api/app/chat/conversation-by-reservation/" + kMartinsReservation.toUtf8(),
                                     DevReply::error(500, QStringLiteral("Falló.")));
        ChatThreadViewModel model(kMartinsReservation, std::nullopt);
        runSync(model.initialise());
        QVERIFY(model.loadError());
        QVERIFY(!watch->isWatching());
        runSync(model.reload());
        QVERIFY(!model.loadError());
        QVERIFY(!model.pageLoadFailed());
    }

    // A thread opened by its id while what it needs cannot be read: the
    // inbox that would name the conversation (an error status, or an answer
    // that cannot be read), or its newest messages. The failure is the
    // page's and stands alone (nothing of the conversation is shown, no
    // message list, no empty thread); "Reintentar" opens it.
    void aThreadOpenedByIdThatCannotBeReadFailsAlone_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("unreadable");
        const QByteArray inbox = "/api/app/chat/conversations";
        const QByteArray messages = "/api/app/chat/" + kMartin.toUtf8() + "/messages";
        // The rows cross the two requests an opening by id depends on with two ways of failing: a
        // status 500, and a 200 whose body cannot be parsed. A success status alone must not count
        // as having read the page.
        QTest::newRow("inbox 500") << inbox << false;
        QTest::newRow("inbox unreadable") << inbox << true;
        QTest::newRow("messages 500") << messages << false;
        QTest::newRow("messages unreadable") << messages << true;
    }

    void aThreadOpenedByIdThatCannotBeReadFailsAlone()
    {
        QFETCH(QByteArray, path);
        QFETCH(bool, unreadable);
        ChatBackend b;
        b.install();
        // The body is JSON cut off in the middle, sent with a success status and a JSON content
        // type, so the failure arises in reading it. In both branches the fault outlasts a single
        // request and is lifted by clear() further down.
        if (unreadable)
            b.server.faults().answerNext(path, DevReply::text(200, "{\"sin cerrar\": [", "application/json"), 100);
        else
            b.server.faults().status(path, 500, 100);
        ChatThreadViewModel model(std::nullopt, kMartin);
        runSync(model.initialise());
        QVERIFY(model.loadError());
        QVERIFY(model.pageLoadFailed());
        // A failed first opening has nothing older to fall back on, so the error takes the whole
        // page. Even when the inbox was read and only the messages failed, the conversation must
        // not be shown half loaded or be marked visible in the store.
        QVERIFY(model.failureStandsAlone());
        QVERIFY(!model.pageContentKnown());
        QVERIFY(!model.shownConversation());
        QVERIFY(model.chatController()->isEmpty());
        QVERIFY(!b.store().visibleConversationId());

        b.server.faults().clear();
        runSync(model.reload());
        QVERIFY(!model.loadError());
        QVERIFY(!model.pageLoadFailed());
        QVERIFY(model.shownConversation());
        QCOMPARE(model.shownConversation()->id(), kMartin);
        QVERIFY(!model.chatController()->isEmpty());
    }

    // Opened by its id without a connection, the thread opens by itself once
    // the server answers again, as a thread opened by its reservation does.
    void aThreadOpenedByIdOfflineOpensWhenTheServerAnswers()
    {
        ChatBackend b;
        b.install();
        const QUrl base = b.server.baseUrl();
        FakeScheduler *time = &b.time;
        auto *watch = new core::ConnectionWatch([base, time] { return probeInternet(base, *time); }, b.time);
        core::locator().replace<core::ConnectionWatch>(watch);
        ChatThreadViewModel model(std::nullopt, kMartin);
        b.server.goAway();
        runSync(model.initialise());
        // Same recovery as for an opening by reservation, but here the inbox has to be read before
        // the conversation is known, so the automatic reload must repeat that step too.
        QVERIFY(model.failureStandsAlone());
        QVERIFY(watch->isWatching());

        b.server.comeBack();
        b.time.advance(core::ConnectionWatch::probeIntervalMs);
        QVERIFY(spinUntil([&] { return model.conversation().has_value() && !model.isBusy(); }));
        QVERIFY(!model.pageLoadFailed());
        QCOMPARE(model.conversation()->id(), kMartin);
        QVERIFY(!watch->isWatching());
    }

    // A reload (F5) that fails keeps the thread it had read: its messages,
    // the conversation and the composer's conversation stay, and it says the
    // chat could not be refreshed; the next reload that works clears that
    // without "Reintentar". A reload told the conversation is gone leaves
    // nothing of it standing. Therapist's and patient's threads alike.
    void aFailedReloadKeepsTheThreadItRead_data()
    {
        QTest::addColumn<bool>("patient");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("offline");
        // The offline row carries status 0 because the status is not used there: the server goes
        // away instead of answering. The 404 row is the one that ends early, since its thread must
        // disappear.
        QTest::newRow("therapist, 500") << false << 500 << false;
        QTest::newRow("patient, 500") << true << 500 << false;
        QTest::newRow("patient, no connection") << true << 0 << true;
        QTest::newRow("therapist, gone") << false << 404 << false;
    }

    void aFailedReloadKeepsTheThreadItRead()
    {
        QFETCH(bool, patient);
        QFETCH(int, status);
        QFETCH(bool, offline);
        // The account and the session source have to agree: the backend is signed in as one side,
        // and the model is told through setPatientSessionSource which side that is.
        ChatBackend b(patient ? kPatient : QString::fromLatin1(devdemo::therapistId));
        b.install();
        const QUrl base = b.server.baseUrl();
        FakeScheduler *time = &b.time;
        auto *watch = new core::ConnectionWatch([base, time] { return probeInternet(base, *time); }, b.time);
        core::locator().replace<core::ConnectionWatch>(watch);
        ChatThreadViewModel model(std::nullopt, kMartin);
        model.setPatientSessionSource([patient] { return patient; });
        runSync(model.initialise());
        QVERIFY(model.conversation());
        // The number of rows is taken from the model instead of written out, so the later
        // comparisons ask only that the failed reload and the recovery leave it unchanged, for
        // whichever account is signed in.
        const int shown = model.chatController()->size();
        QVERIFY(shown > 0);

        const QByteArray messages = "/api/app/chat/" + kMartin.toUtf8() + "/messages";
        // Every request for the thread's messages fails meanwhile: a catch-up
        // the store makes by itself may go out before the reload's.
        if (offline)
            b.server.goAway();
        else
            b.server.faults().status(messages, status, 100);
        runSync(model.reload());
        QVERIFY(model.pageLoadFailed());
        QVERIFY(model.loadError());
        // A 404 says the conversation no longer exists, so keeping the old messages on screen
        // would be misleading. The other failures say nothing about the conversation itself and
        // leave it standing.
        if (status == 404) {
            QVERIFY(model.failureStandsAlone());
            QVERIFY(!model.shownConversation());
            return;
        }
        QVERIFY(!model.failureStandsAlone());
        QVERIFY(model.shownConversation());
        QCOMPARE(model.chatController()->size(), shown);

        // The two failures recover by different ways. Without a connection the watch notices the
        // server's return and the model reloads unprompted; after a 500 the watch is idle and the
        // test has to ask for the reload.
        if (offline) {
            QVERIFY(watch->isWatching());
            b.server.comeBack();
            b.time.advance(core::ConnectionWatch::probeIntervalMs);
            QVERIFY(spinUntil([&] { return !model.pageLoadFailed() && !model.isBusy(); }));
        } else {
            QVERIFY(!watch->isWatching());
            b.server.faults().clear();
            runSync(model.reload());
        }
        QVERIFY(!model.pageLoadFailed());
        QVERIFY(!model.loadError());
        QCOMPARE(model.chatController()->size(), shown);
    }

    void leavingWhileOpeningLeavesNothingBehind()
    {
        ChatBackend b;
        b.install();
        runSync(b.hubService().connect());
        b.hub->clearInvocations();
        // The model is created with new so that it can be destroyed while its opening is still
        // suspended. "opening" keeps hold of the started work after the model is gone, so the
        // reply arrives for an object that no longer exists.
        auto *model = new ChatThreadViewModel(kMartinsReservation, std::nullopt);
        auto opening = start(model->initialise());
        model->dispose();
        delete model;
        QVERIFY(spinUntil([&] { return b.server.requestsTo("/api/app/chat/conversation-by-reservation/"
                                                           + kMartinsReservation.toUtf8()).size() == 1; }));
        // Allows time for the answer to come back after the deletion. The late reply must neither
        // mark the conversation visible nor join it on the hub, because no thread would be left to
        // undo either.
        QTest::qWait(100);
        QVERIFY(!b.store().visibleConversationId());
        for (const DevHub::Invocation &invocation : b.hub->invocations())
            QVERIFY(invocation.target != QStringLiteral("JoinConversation"));
    }

    // "Enviar" pressed while the thread is still opening: the texts wait and go
    // out in order once the conversation is there, also when the first opening
    // failed and "Reintentar" opened it.
    void textsSentBeforeTheThreadOpenedGoOnceItIs_data()
    {
        QTest::addColumn<bool>("firstOpeningFails");
        QTest::newRow("opening") << false;
        QTest::newRow("failed opening, then retried") << true;
    }

    void textsSentBeforeTheThreadOpenedGoOnceItIs()
    {
        QFETCH(bool, firstOpeningFails);
        ChatBackend b;
        b.install();
        const QByteArray openPath = "/api/app/chat/conversation-by-reservation/" + kMartinsReservation.toUtf8();
        const QByteArray sendPath = "/api/app/chat/" + kMartin.toUtf8() + "/send-message";
        // The failing row makes the opening end with an error; the other holds its answer back by
        // 300 ms, so the two sends below fall while the conversation is still unknown.
        if (firstOpeningFails)
            b.server.faults().status(openPath, 500);
        else
            b.server.faults().delay(openPath, 300);
        ChatThreadViewModel model(kMartinsReservation, std::nullopt);
        auto opening = start(model.initialise());
        QVERIFY(!model.conversation());
        // Both sends finish although there is no conversation to address yet: the texts are
        // queued, and the caller is not kept waiting for the opening.
        runSync(model.send(QStringLiteral("Hola, ¿cómo estás?")));
        runSync(model.send(QStringLiteral("Te escribo por el jueves")));
        QVERIFY(spinUntil([&] { return opening->done; }));
        // A failed opening must keep the texts and send none of them, hence the short wait before
        // checking that no send request went out. The retry then opens the thread and releases
        // them.
        if (firstOpeningFails) {
            QVERIFY(model.loadError());
            QTest::qWait(50);
            QVERIFY(b.server.requestsTo(sendPath).isEmpty());
            runSync(model.retry());
        }
        QVERIFY(model.conversation());
        QVERIFY(spinUntil([&] { return b.server.requestsTo(sendPath).size() == 2; }));
        // The bodies are compared by position, since two requests in the wrong order would satisfy
        // the count alone.
        QCOMPARE(b.server.requestsTo(sendPath).at(0).json->at("text").get<std::string>(),
                 std::string("Hola, ¿cómo estás?"));
        QCOMPARE(b.server.requestsTo(sendPath).at(1).json->at("text").get<std::string>(),
                 std::string("Te escribo por el jueves"));
        // Waits until the second text has left the sending state, so that the next one is sent
        // with the queue already drained.
        QVERIFY(spinUntil([&] {
            const QList<ChatDisplayMessage> shown = model.chatController()->messages();
            return shown.size() >= 2 && shown.last().text == QStringLiteral("Te escribo por el jueves")
                && shown.last().status != ChatDeliveryStatus::sending;
        }));
        // Later texts go straight out, after the waiting ones.
        runSync(model.send(QStringLiteral("Gracias")));
        QVERIFY(spinUntil([&] { return b.server.requestsTo(sendPath).size() == 3; }));
    }

    // The thread is closed (the person opened another page) after a send
    // failed; opening it again shows the message still marked failed, and
    // retrying it from there sends it once.
    void aFailedMessageIsStillThereAfterLeavingAndComingBack_data()
    {
        QTest::addColumn<bool>("patient");
        QTest::newRow("therapist") << false;
        QTest::newRow("patient") << true;
    }

    void aFailedMessageIsStillThereAfterLeavingAndComingBack()
    {
        QFETCH(bool, patient);
        ChatBackend b(patient ? kPatient : QString::fromLatin1(devdemo::therapistId));
        b.install();
        const QString reservationId = patient ? b.patientReservationId() : kMartinsReservation;
        const QString text = QStringLiteral("Llego 10 minutos tarde");
        QString conversationId;
        {
            // The scope stands for the page being closed: the first model is destroyed at its end,
            // and only what the store holds can bring the failed message back.
            ChatThreadViewModel model(reservationId, std::nullopt);
            runSync(model.initialise());
            QVERIFY(model.conversation());
            conversationId = model.conversation()->id();
            // Only the first send is refused. The retry made through the second model meets no
            // fault.
            b.server.faults().answerNext("/api/app/chat/" + conversationId.toUtf8() + "/send-message",
                                         DevReply::error(503, QStringLiteral("Sin servicio.")));
            runSync(model.send(text));
            QVERIFY(spinUntil([&] {
                const QList<ChatDisplayMessage> shown = model.chatController()->messages();
                return !shown.isEmpty() && shown.last().text == text
                    && shown.last().status == ChatDeliveryStatus::failed;
            }));
        }
        const QByteArray sendPath = "/api/app/chat/" + conversationId.toUtf8() + "/send-message";
        // Counted after the refused send, so it shows what the server holds without that message.
        // A successful retry must raise it by exactly one.
        const qsizetype onServer = b.server.chat().messagesOf(conversationId).size();

        ChatThreadViewModel again(reservationId, std::nullopt);
        runSync(again.initialise());
        QVERIFY(spinUntil([&] { return !again.chatController()->messages().isEmpty(); }));
        const QList<ChatDisplayMessage> shown = again.chatController()->messages();
        // The text must appear once. Reopening merges the server's messages with the unsent one,
        // and a second row with the same text would mean it had been added twice.
        QCOMPARE(std::count_if(shown.cbegin(), shown.cend(), [&](const ChatDisplayMessage &m) { return m.text == text; }),
                 1);
        QCOMPARE(shown.last().text, text);
        QCOMPARE(shown.last().status, ChatDeliveryStatus::failed);

        runSync(again.retryMessage(shown.last().id));
        // Leaving the failed state is not enough, because a retry passes through sending first.
        // Both are excluded so that the counts below are read after the server has answered.
        QVERIFY(spinUntil([&] {
            const QList<ChatDisplayMessage> now = again.chatController()->messages();
            return now.last().text == text && now.last().status != ChatDeliveryStatus::failed
                && now.last().status != ChatDeliveryStatus::sending;
        }));
        // Two requests in all: the one answered with 503 and the retry. More would mean that
        // reopening the thread had resent the message by itself.
        QCOMPARE(b.server.requestsTo(sendPath).size(), 2);
        QCOMPARE(b.server.chat().messagesOf(conversationId).size(), onServer + 1);
    }

    void typingIsSignalledAtMostEveryTwoSeconds()
    {
        ChatBackend b;
        b.install();
        runSync(b.hubService().connect());
        ChatThreadViewModel model(std::nullopt, kMartin);
        runSync(model.initialise());
        b.hub->clearInvocations();
        // Traced on the virtual clock: "a" at 0 ms signals true; "ab" at 1500 ms is too early and
        // signals nothing; "abc" at 2000 ms signals true again. The blank text and the empty one
        // after it give a single false between them, as blanks count as not typing and a stop is
        // not repeated.
        model.onComposerChanged(QStringLiteral("a"));
        b.time.advance(1500);
        model.onComposerChanged(QStringLiteral("ab"));
        b.time.advance(500);
        model.onComposerChanged(QStringLiteral("abc"));
        model.onComposerChanged(QStringLiteral("   "));
        model.onComposerChanged(QString());
        QVERIFY(spinUntil([&] { return typingCalls(*b.hub).size() == 3; }));
        // The third call has already arrived; this wait would expose a fourth, such as a second
        // false for the empty text.
        QTest::qWait(50);
        QCOMPARE(typingCalls(*b.hub), (QStringList{"true", "true", "false"}));
    }

    // The text left in a composer waits for its conversation, for the
    // account that typed it; putting it back is not typing; a send, a
    // conversation turned read-only or a session that ends forgets it.
    void anUnsentTextWaitsForItsConversation()
    {
        ChatBackend b;
        b.install();
        runSync(b.hubService().connect());
        {
            ChatThreadViewModel martin(std::nullopt, kMartin);
            runSync(martin.initialise());
            martin.onComposerChanged(QStringLiteral("Te paso la dirección"));
            // Closing with text in the composer is what puts the draft to the test: the text has
            // to outlive this model, and the patient has to be told that typing stopped.
            martin.dispose();
        }
        {
            ChatThreadViewModel federico(std::nullopt, kFederico);
            runSync(federico.initialise());
            // Drafts are kept per conversation, so the text just left in the other thread must not
            // turn up here.
            QCOMPARE(federico.takeDraft(), QString());
            federico.onComposerChanged(QStringLiteral("Traé los estudios"));
            federico.dispose();
        }
        // Both said they typed and, closed, that they stopped.
        QVERIFY(spinUntil([&] { return typingCalls(*b.hub).size() == 4; }));
        // Emptied only after all four calls, a true and a false from each thread, have arrived. A
        // late one would otherwise be mistaken for typing in the reopened thread.
        b.hub->clearInvocations();
        ChatThreadViewModel again(std::nullopt, kMartin);
        runSync(again.initialise());
        QCOMPARE(again.takeDraft(), QStringLiteral("Te paso la dirección"));
        // The composer shows it: the patient is not told someone types.
        again.onComposerChanged(QStringLiteral("Te paso la dirección"));
        QTest::qWait(50);
        QVERIFY(typingCalls(*b.hub).isEmpty());
        // One character more than the restored draft is a real edit, and it must be signalled even
        // though the unchanged text before it was not.
        again.onComposerChanged(QStringLiteral("Te paso la dirección:"));
        QVERIFY(spinUntil([&] { return typingCalls(*b.hub) == QStringList{"true"}; }));
        // Sent: the composer empties and nothing waits any more.
        again.onComposerChanged(QString());
        QCOMPARE(b.drafts->draft(again.currentUserId(), kMartin), QString());
        QCOMPARE(b.drafts->draft(again.currentUserId(), kFederico), QStringLiteral("Traé los estudios"));
        // Another account on this computer never sees it.
        QCOMPARE(b.drafts->draft(QString::fromLatin1(devdemo::patientId), kFederico), QString());
        // A conversation that turned read-only takes it with its composer.
        ChatThreadViewModel carolina(std::nullopt, kCarolina);
        runSync(carolina.initialise());
        QVERIFY(carolina.readOnly());
        // The text is put straight into the draft store, as if typed before the conversation
        // closed. takeDraft must refuse to hand it to a composer that cannot send, and the empty
        // change that follows removes it.
        b.drafts->keep(carolina.currentUserId(), kCarolina, QStringLiteral("Escrito antes"));
        QCOMPARE(carolina.takeDraft(), QString());
        carolina.onComposerChanged(QString());
        QCOMPARE(b.drafts->draft(carolina.currentUserId(), kCarolina), QString());
        // The draft for kFederico was still held up to this point, so reaching zero shows that
        // clear drops the texts of every conversation.
        b.drafts->clear();
        QCOMPARE(b.drafts->size(), 0);
    }

    void aHungTypingSignalDelaysASendByTwoSecondsAtMost()
    {
        ChatBackend b;
        b.install();
        runSync(b.hubService().connect());
        ChatThreadViewModel model(std::nullopt, kFederico);
        runSync(model.initialise());
        model.onComposerChanged(QStringLiteral("Conf"));
        QVERIFY(spinUntil([&] { return typingCalls(*b.hub).size() == 1; }));
        // From here the hub records calls but does not complete them. It is switched on only after
        // the first typing signal has arrived, so what hangs is the signal the send makes.
        b.hub->holdCompletions(true);
        testing_support::LogCapture log;
        auto sending = start(model.send(QStringLiteral("Confirmo")));
        // The second typing call is the stop signal that goes out ahead of the message. While it
        // is unanswered the message waits behind it, which is why no send request is expected yet.
        QVERIFY(spinUntil([&] { return typingCalls(*b.hub).size() == 2; }));
        const QByteArray sendPath = "/api/app/chat/" + kFederico.toUtf8() + "/send-message";
        QVERIFY(b.server.requestsTo(sendPath).isEmpty());
        // After 2000 virtual milliseconds the model gives up on the signal, logs it once and sends
        // the message anyway. A hub that hangs may delay a message but not hold it back.
        b.time.advance(2000);
        QVERIFY(spinUntil([&] { return sending->done; }));
        QCOMPARE(b.server.requestsTo(sendPath).size(), 1);
        QCOMPARE(log.countStartingWith(QStringLiteral("Chat hub typing failed: ")), 1);
        b.hub->holdCompletions(false);
    }

    void readOnlyThreadsSendNothing()
    {
        ChatBackend b;
        b.install();
        runSync(b.hubService().connect());
        ChatThreadViewModel model(std::nullopt, kCarolina);
        runSync(model.initialise());
        QVERIFY(model.readOnly());
        b.hub->clearInvocations();
        // Both ways into the composer are tried, a change of text and a send. A read-only thread
        // must drop them in the model itself, with neither a typing signal nor a request.
        model.onComposerChanged(QStringLiteral("hola"));
        runSync(model.send(QStringLiteral("hola")));
        QTest::qWait(50);
        QVERIFY(typingCalls(*b.hub).isEmpty());
        QVERIFY(b.server.requestsTo("/api/app/chat/" + kCarolina.toUtf8() + "/send-message").isEmpty());
    }

    void readOnlyExactlyAtTheReservationsEnd()
    {
        ChatBackend b;
        // Set before install, which is when the backend puts its services together. The hub has no
        // part in this test, and the clock is about to jump a long way.
        b.hubDisabled = true;
        b.install();
        ChatThreadViewModel model(std::nullopt, kMartin);
        runSync(model.initialise());
        const core::Instant end = model.conversation()->reservationEnd();
        // Nothing polls while virtual time jumps two days ahead.
        b.store().setVisibleConversation(std::nullopt);
        // The difference is in microseconds, so dividing by 1000 gives milliseconds, and one is
        // taken off: an end 5,000,000 microseconds away advances the clock by 4999 ms. The single
        // millisecond added next lands on the end itself, which already counts as read-only.
        b.time.advance((end.micros() - ClinicTime::nowUtc().micros()) / 1000 - 1);
        QVERIFY(!model.readOnly());
        b.time.advance(1);
        QVERIFY(model.readOnly());
        QVERIFY(!model.awaitingConfirmation());
    }

    void rowsAreNeverMoved()
    {
        ChatBackend b;
        b.install();
        ChatThreadViewModel model(std::nullopt, kMartin);
        runSync(model.initialise());
        ChatMessageController &controller = *model.chatController();
        // Logging starts after the opening, so the initial fill, which may replace the whole list,
        // is not held against the rule checked below.
        controller.setLogging(true);
        runSync(model.send(QStringLiteral("Uno")));
        // A message stamped earlier than the last one arrives late.
        const DevChatConversation conversation = *b.server.chat().conversation(kMartin);
        Json late = Json::object();
        late["id"] = "tarde";
        late["conversationId"] = kMartin.toStdString();
        late["senderUserId"] = kPatient.toStdString();
        late["text"] = "Llegó tarde";
        late["creationTime"] = "2025-03-11T00:00:00Z";
        // Applied to the store directly, so the message arrives between the two sends at a known
        // moment instead of depending on hub delivery.
        b.store().applyMessage(late);
        runSync(model.send(QStringLiteral("Dos")));
        const QStringList log = controller.log();
        for (const QString &line : log) {
            // A removal followed by an insertion is how a move would show in the log, and a full
            // replacement would rebuild rows that are already on screen. Neither may happen for a
            // send or a late arrival.
            QVERIFY2(!line.startsWith(QStringLiteral("remove")), qPrintable(line));
            QVERIFY2(!line.startsWith(QStringLiteral("replaceAll")), qPrintable(line));
        }
        // Eight messages from the opening, plus "Uno", the late one and "Dos". The late one takes
        // index 0 and the loaded ones 1 to 8, so "Uno" is at 9 and "Dos" at 10.
        QCOMPARE(controller.size(), 11);
        QCOMPARE(controller.at(controller.size() - 1).text, QStringLiteral("Dos"));
        // The late message went where the time order put it, and stays there.
        QCOMPARE(controller.at(0).id, QStringLiteral("tarde"));
        // Each entry was inserted once; sending to sent was an update of it.
        for (const ChatDisplayMessage &message : controller.messages()) {
            // A log line names the step and then the id after a space, so the search includes that
            // space. Rows from the opening have no insert line at all, hence at most one instead
            // of exactly one.
            const QStringList lines = log.filter(QLatin1Char(' ') + message.id);
            QVERIFY(lines.filter(QStringLiteral("insert")).size() <= 1);
        }
        const QString uno = controller.at(9).id;
        QCOMPARE(controller.at(9).text, QStringLiteral("Uno"));
        QVERIFY(!log.filter(QStringLiteral("update")).filter(uno).isEmpty());
        Q_UNUSED(conversation);
    }

    // Hub messages old and new, copies that move a message in time, receipts,
    // shared and missing ids, reloads of the newest page: after each change
    // the list the view model keeps by single steps equals what a whole sync
    // after every change would have left.
    void singleStepsMatchAWholeSync_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed = 1; seed <= 6; ++seed)
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }

    void singleStepsMatchAWholeSync()
    {
        QFETCH(quint32, seed);
        // A fixed seed per row makes the sequence repeatable: a failing row can be run again by
        // itself and goes through the same steps.
        QRandomGenerator random(seed);
        const auto below = [&](int n) { return int(random.bounded(n)); };
        ChatBackend b;
        b.install();
        ChatThreadViewModel model(std::nullopt, kMartin);
        runSync(model.initialise());
        // Begins empty, so the first wholeSync copies the store's order. It is then carried
        // through all 150 steps, since positions depend on earlier changes; rebuilding it from
        // nothing each time would lose the rule that rows are never moved.
        QList<ChatDisplayMessage> expected;
        wholeSync(expected, b.store().messagesOf(kMartin));
        QCOMPARE(describe(expected), describe(model.chatController()->messages()));
        const QString me = QString::fromLatin1(devdemo::therapistId);
        for (int step = 0; step < 150; ++step) {
            // Of the 20 values, 0 reloads the newest page, 1 and 2 apply a read receipt and the
            // remaining 17 apply a message, so most steps change the list while reloads and
            // receipts fall in between.
            const int kind = below(20);
            if (kind == 0) {
                runSync(b.store().openConversation(kMartin));
            } else if (kind <= 2) {
                const QList<models::ChatMsg> now = b.store().messagesOf(kMartin);
                // The guard is needed because a random index cannot be drawn from an empty list.
                if (!now.isEmpty())
                    b.store().applyRead(kMartin, kPatient, now[below(int(now.size()))].serverId());
            } else {
                Json m = Json::object();
                // Only 60 server ids and 15 client ids are drawn from over 150 steps, so the same
                // ids come back with other texts, times and senders. About one message in six has
                // no server id and two in three have no client id, so some have neither.
                const int server = below(60);
                m["id"] = below(6) == 0 ? std::string() : "srv-" + std::to_string(server);
                m["conversationId"] = kMartin.toStdString();
                m["clientMessageId"] = below(3) == 0 ? "cli-" + std::to_string(below(15)) : std::string();
                m["senderUserId"] = below(2) == 0 ? me.toStdString() : kPatient.toStdString();
                m["text"] = "texto " + std::to_string(below(100));
                // Three days and four hours give only 12 different times, so ties are common and a
                // repeated id often returns with another time. Draws of 2 and 3, for example, give
                // 2025-03-12T13:00:00Z.
                m["creationTime"] = QStringLiteral("2025-03-1%1T%2:00:00Z").arg(below(3)).arg(10 + below(4)).toStdString();
                m["seen"] = below(4) == 0;
                b.store().applyMessage(m);
            }
            // Both lists are compared after each step, not only at the end, so a difference shows
            // at the change that caused it, before later updates could cover it.
            wholeSync(expected, b.store().messagesOf(kMartin));
            QCOMPARE(describe(model.chatController()->messages()), describe(expected));
        }
    }

    void anEmptyThreadIsFilledInOneStep()
    {
        ChatBackend b(QString::fromLatin1(devdemo::patientId));
        b.install();
        // A patient who has not written with the therapist yet: opening the
        // appointment makes their conversation.
        b.server.chat().clear();
        ChatThreadViewModel model(b.patientReservationId(), std::nullopt);
        runSync(model.initialise());
        QVERIFY(model.conversation());
        // An open conversation without messages is a valid state, different from a failed opening:
        // the conversation is there and the list is simply empty.
        QCOMPARE(model.chatController()->size(), 0);
        model.chatController()->setLogging(true);
        Json first = Json::object();
        first["id"] = "primero";
        first["conversationId"] = model.conversation()->id().toStdString();
        first["senderUserId"] = devdemo::therapistId;
        first["text"] = "Bienvenido";
        first["creationTime"] = "2025-03-12T12:00:00Z";
        b.store().applyMessage(first);
        // The first message must reach the list as one replacement holding one row, not as an
        // insert. This matches the empty case in wholeSync, where the whole target is taken at
        // once.
        QCOMPARE(model.chatController()->log(), QStringList{QStringLiteral("replaceAll 1")});
    }

    void derivedTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("professional");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("hint");
        // The rows cover a plain name, a title that is skipped when picking the first name, a name
        // of blanks only, and a professional viewer, whose hint stays general although a first
        // name is known.
        QTest::newRow("patient viewer") << "Lucía Fernández" << false << "Lucía" << "Mensaje para Lucía";
        QTest::newRow("abbreviation first") << "Lic. Lucía Fernández" << false << "Lucía" << "Mensaje para Lucía";
        QTest::newRow("blank name") << "   " << false << "" << "Escribí un mensaje";
        QTest::newRow("therapist viewer") << "Martín Pereira" << true << "Martín" << "Escribí un mensaje";
    }

    void derivedTexts()
    {
        QFETCH(QString, name);
        QFETCH(bool, professional);
        QFETCH(QString, first);
        QFETCH(QString, hint);
        ChatBackend b;
        b.install();
        ChatThreadViewModel model(std::nullopt, kMartin);
        runSync(model.initialise());
        // Starts from the server's own JSON for the conversation and changes only the two fields
        // under test, so what the store receives is otherwise complete.
        Json changed = b.server.chat().conversationJson(*b.server.chat().conversation(kMartin),
                                                        QString::fromLatin1(devdemo::therapistId), b.server.store(),
                                                        b.server.nowUtcMs());
        changed["counterpartName"] = name.toStdString();
        changed["viewerIsProfessional"] = professional;
        b.store().applyConversation(changed);
        // Runs the events already queued by the change before the derived texts are read.
        QCoreApplication::processEvents();
        QCOMPARE(model.counterpartFirstName(), first);
        QCOMPARE(model.composerHint(), hint);
        // With a blank name the sentence falls back to "tu terapeuta", so it never shows a gap
        // where the name would go.
        QCOMPARE(model.crisisNotice(),
                 QStringLiteral("Este chat es para coordinar turnos con ") + (first.isEmpty() ? QStringLiteral("tu terapeuta") : first)
                     + QStringLiteral(". Si es una emergencia, llama al 911 o a tu línea de crisis local."));
    }

    void authorsAndPresence()
    {
        ChatBackend b;
        b.install();
        ChatThreadViewModel model(std::nullopt, kMartin);
        runSync(model.initialise());
        QCOMPARE(model.resolveUser(QString::fromLatin1(devdemo::therapistId)).name, QStringLiteral("Vos"));
        QCOMPARE(model.resolveUser(QStringLiteral("system")).name, QStringLiteral("Consultorio Pocitos"));
        QCOMPARE(model.resolveUser(kPatient).name, QStringLiteral("Martín Pereira"));
        // An id that is neither the viewer's nor "system" resolves to the counterpart, so even an
        // unknown author gets a name to show.
        QCOMPARE(model.resolveUser(QStringLiteral("nadie")).name, QStringLiteral("Martín Pereira"));
        QVERIFY(!model.presenceLabel());
        b.store().applyPresence(kPatient, true, std::nullopt);
        QCOMPARE(model.presenceLabel(), std::optional<QString>(QStringLiteral("en línea")));
        b.store().applyTyping(kMartin, true, kPatient);
        QVERIFY(model.counterpartTyping());
        // Typing takes the place of presence: the label is empty while the counterpart types,
        // although they are still online.
        QVERIFY(!model.presenceLabel());
        b.store().applyPresence(kPatient, false, ClinicTime::nowUtc().addSecs(-3600));
        b.store().applyTyping(kMartin, false, kPatient);
        // Only the beginning is compared, since the hour that follows depends on the clock. The
        // last sighting is one hour back, which is expected to fall on the same day and give
        // "hoy".
        QVERIFY(model.presenceLabel()->startsWith(QStringLiteral("últ. vez hoy a las ")));
    }

    void leavingKeepsAnotherThreadsConversationVisible()
    {
        ChatBackend b;
        b.install();
        auto *first = new ChatThreadViewModel(std::nullopt, kMartin);
        runSync(first->initialise());
        ChatThreadViewModel second(std::nullopt, kFederico);
        runSync(second.initialise());
        // The older thread is destroyed after the newer one has become visible, as can happen when
        // one page replaces another. It may withdraw only its own conversation; clearing the mark
        // regardless would leave the open thread treated as not visible.
        delete first;
        QCOMPARE(b.store().visibleConversationId(), std::optional<QString>(kFederico));
    }
};

QTEST_MAIN(TestChatThreadViewModel)
#include "test_chat_thread_view_model.moc"
