/*
 * Drives a HubConnection against a DevServer over real sockets while its timers run on a fake
 * clock. A test builds the client with connection() or connected(), scripts the DevHub on the
 * other side, then compares the client's state, signals and call outcomes with what the server
 * recorded. Two kinds of progress must be kept apart: network events need spinUntil or a round
 * trip, and delays pass when the test moves the clock. A test therefore waits for the network to
 * settle before it advances time, or a timer might not be set yet.
 */
#include "platform/hub_connection.h"

#include "dev_hub.h"
#include "dev_server.h"
#include "fakes/fake_scheduler.h"
#include "support/dev_access.h"
#include "support/run_sync.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using platform::HubConnection;
using platform::HubConnectionState;
using platform::HubError;
using platform::HubOptions;
using testing_support::runSync;
using testing_support::spinUntil;
using testing_support::start;
using Json = nlohmann::ordered_json;

namespace {

// Null except while a test collects the log; it then points to a list on that test's stack.
QStringList *g_logLines = nullptr;

void captureLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (g_logLines)
        g_logLines->append(message);
}

const QString kHubPath = QStringLiteral("/hubs/prueba");
// Ends every record. Frames don't follow record borders: one may carry several records, or a piece
// of one.
const QChar kRs(0x1E);

// The token is taken by value so that it lives in the coroutine's own frame and can't dangle if
// the task runs after the caller's string has changed.
core::Task<QString> readyToken(QString token)
{
    co_return token;
}

// An exception_ptr can't be looked into directly, so it is rethrown and caught by type. The
// pointer must not be null, as std::rethrow_exception requires. Anything that isn't a HubError
// comes out as State.
HubError::Kind kindOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HubError &hubError) {
        return hubError.kind();
    } catch (...) {
        return HubError::Kind::State;
    }
}

// Works like kindOf, with the same need for a non-null pointer; a foreign exception gives an empty
// text, which matches none of the expected messages.
QString messageOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HubError &hubError) {
        return hubError.message();
    } catch (...) {
        return {};
    }
}

} // namespace

Q_DECLARE_METATYPE(HubError::Kind)

class TestHubConnection : public QObject
{
    Q_OBJECT

private:
    // Connections keep using this clock, so they must be destroyed first. They are locals of the
    // test functions, which end before cleanup() runs.
    std::unique_ptr<FakeScheduler> _clock;
    std::unique_ptr<DevServer> _server;
    // Not owned: it points at the hub that addHub created inside _server.
    DevHub *_hub = nullptr;
    // Read each time the connection asks for a token, not once at construction, so a test can swap
    // it between two connects.
    QString _token;
    int _tokenCalls = 0;
    // The argument list of every "Aviso" message delivered, in order of arrival.
    QList<Json> _received;

    // Builds a client without starting it, for tests that look at the start itself. The base
    // address ends in a slash, so mid(1) drops the one that opens kHubPath: "/hubs/prueba" is
    // appended as "hubs/prueba".
    std::unique_ptr<HubConnection> connection(HubOptions options = {})
    {
        auto hub = std::make_unique<HubConnection>(
            QUrl(_server->baseUrl().toString() + kHubPath.mid(1)), options,
            [this] {
                ++_tokenCalls;
                return readyToken(_token);
            },
            *_clock);
        // Registered before any start, so that a message arriving together with the handshake
        // answer already finds its handler.
        hub->on(QStringLiteral("Aviso"), [this](const Json &arguments) { _received.append(arguments); });
        return hub;
    }

    std::unique_ptr<HubConnection> connected(HubOptions options = {})
    {
        auto hub = connection(options);
        runSync(hub->start());
        return hub;
    }

    // Everything the server sent before a fresh round trip has arrived: the
    // stream is ordered, so an answered call proves it.
    void roundTrip(HubConnection &hub)
    {
        runSync(hub.invoke(QStringLiteral("Eco"), Json::array({"ida"})));
    }

private slots:
    // Qt Test runs this before each test function and each data row. Server, clock and counters
    // are therefore fresh, and the tests can compare totals such as negotiations() with absolute
    // numbers.
    void init()
    {
        _clock = std::make_unique<FakeScheduler>();
        _server = std::make_unique<DevServer>();
        QVERIFY(_server->listen() != 0);
        _hub = &_server->addHub(kHubPath);
        // The timing tests send their pings by hand with pingAll(); a hub that pinged on its own
        // would disturb their counts.
        _hub->setPingIntervalMs(0);
        _hub->addMethod(QStringLiteral("Eco"), [](DevHub &, const DevHub::Caller &, const Json &arguments) {
            // Echoes the first argument. A call without arguments gets a default Json, which is
            // null and shows up as "null" in the results.
            return DevHub::Result::ok(arguments.empty() ? Json() : arguments[0]);
        });
        _hub->addMethod(QStringLiteral("Falla"), [](DevHub &, const DevHub::Caller &, const Json &) {
            return DevHub::Result::fail(QStringLiteral("No se pudo unir a la sesión"));
        });
        _token = testing_support::devAccessToken(*_server);
        _tokenCalls = 0;
        _received.clear();
    }

    void cleanup()
    {
        // Dropped before the server that owns the hub, so the pointer doesn't outlive its target.
        _hub = nullptr;
        _server.reset();
        _clock.reset();
    }

    void startSendsTheBearerTokenInHeadersNotInAddresses()
    {
        QStringList logLines;
        g_logLines = &logLines;
        const QtMessageHandler previous = qInstallMessageHandler(captureLog);
        auto hub = connected();
        roundTrip(*hub);
        // The handler is put back before the first check: a failing QVERIFY returns from the
        // function at once and would leave g_logLines pointing at a dead list.
        qInstallMessageHandler(previous);
        g_logLines = nullptr;
        // With no log lines the loop below would pass without having checked anything.
        QVERIFY(!logLines.isEmpty());
        for (const QString &line : logLines)
            QVERIFY2(!line.contains(_token) && !line.contains(QStringLiteral("id=")), qPrintable(line));

        QCOMPARE(hub->state(), HubConnectionState::Connected);
        QCOMPARE(_tokenCalls, 1);
        // value(0) gives an empty string when the server has no connection, so the test fails
        // cleanly instead of indexing an empty list.
        QCOMPARE(hub->connectionId(), _hub->connectionIds().value(0));

        const QList<DevRequest> negotiations = _server->requestsTo((kHubPath + "/negotiate").toUtf8());
        QCOMPARE(negotiations.size(), 1);
        QCOMPARE(negotiations[0].method, QByteArray("POST"));
        QCOMPARE(negotiations[0].rawQuery, QByteArray("negotiateVersion=1"));
        QCOMPARE(negotiations[0].header("Authorization"), "Bearer " + _token.toUtf8());

        const QList<DevRequest> upgrades = _server->requestsTo(kHubPath.toUtf8());
        QCOMPARE(upgrades.size(), 1);
        QCOMPARE(upgrades[0].header("Authorization"), "Bearer " + _token.toUtf8());
        // The connection id does travel in the upgrade's query, which is why the log check above
        // also looks for "id=".
        QVERIFY(upgrades[0].rawQuery.startsWith("id="));
        QVERIFY(!upgrades[0].rawQuery.contains("access_token"));
    }

    // The switch moves the token of the WebSocket upgrade alone from the header to the query; the
    // negotiate request is the same in both modes.
    void tokenInQueryIsASwitchPerHub()
    {
        HubOptions options;
        options.tokenInQuery = true;
        auto hub = connected(options);
        const QList<DevRequest> upgrades = _server->requestsTo(kHubPath.toUtf8());
        QCOMPARE(upgrades.size(), 1);
        QVERIFY(!upgrades[0].hasHeader("Authorization"));
        QVERIFY(upgrades[0].rawQuery.contains("access_token="));
        QCOMPARE(upgrades[0].queryValue(QStringLiteral("access_token")), _token);
        // Negotiation keeps the header either way.
        QCOMPARE(_server->requestsTo((kHubPath + "/negotiate").toUtf8())[0].header("Authorization"),
                 "Bearer " + _token.toUtf8());
    }

    void invocationsCompleteWithResultsOrServerErrors_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("argument");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("expected"); // the result as JSON, or the error text

        QTest::newRow("result") << "Eco" << QByteArray(R"({"sesion":"s1","n":3})") << false
                                << R"({"sesion":"s1","n":3})";
        QTest::newRow("method names ignore case") << "eCO" << QByteArray("7") << false << "7";
        // An empty argument means a call with no arguments, not one with an empty value, so Eco
        // answers null.
        QTest::newRow("void method") << "Eco" << QByteArray() << false << "null";
        QTest::newRow("server error") << "Falla" << QByteArray("1") << true << "No se pudo unir a la sesión";
        QTest::newRow("unknown method") << "NoExiste" << QByteArray() << true
                                        << "Failed to invoke 'NoExiste' due to an error on the server. "
                                           "HubException: Method does not exist.";
    }

    void invocationsCompleteWithResultsOrServerErrors()
    {
        QFETCH(QString, target);
        QFETCH(QByteArray, argument);
        QFETCH(bool, fails);
        QFETCH(QString, expected);
        auto hub = connected();
        Json arguments = Json::array();
        // Adds one element at most: "7" becomes [7], of which Eco returns 7, while an empty text
        // leaves [].
        if (!argument.isEmpty())
            arguments.push_back(Json::parse(argument.toStdString()));
        // start() keeps the outcome in done, error and value instead of handing it straight back,
        // so a failing call can be examined like a successful one.
        auto call = start(hub->invoke(target, arguments));
        QVERIFY(spinUntil([&] { return call->done; }));
        if (fails) {
            QVERIFY(call->error);
            QCOMPARE(kindOf(call->error), HubError::Kind::Invocation);
            QCOMPARE(messageOf(call->error), expected);
        } else {
            QVERIFY(!call->error);
            QCOMPARE(QString::fromStdString(call->value->dump()), expected);
        }
        // A failed call leaves the connection as it was.
        QCOMPARE(hub->state(), HubConnectionState::Connected);
    }

    void recordsAreSplitAndJoinedAcrossFrames_data()
    {
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<QStringList>("expected"); // arguments of each delivered message

        const QString a = QStringLiteral(R"({"type":1,"target":"Aviso","arguments":["uno"]})");
        const QString b = QStringLiteral(R"({"type":1,"target":"Aviso","arguments":["dos",2]})");
        QTest::newRow("two records in one frame") << QStringList{a + kRs + b + kRs}
                                                  << QStringList{R"(["uno"])", R"(["dos",2])"};
        // The cut after 20 characters falls just before the word Aviso, so neither half is valid
        // JSON by itself.
        QTest::newRow("one record across two frames")
            << QStringList{a.left(20), a.mid(20) + kRs} << QStringList{R"(["uno"])"};
        // The first frame ends with {"type":1 and no separator; that piece has to be kept until
        // the second frame completes it.
        QTest::newRow("a record and the start of the next")
            << QStringList{a + kRs + b.left(9), b.mid(9) + kRs} << QStringList{R"(["uno"])", R"(["dos",2])"};
        // The JSON is already complete in the first frame, yet it counts as a record only once the
        // separator has come.
        QTest::newRow("separator alone in the last frame") << QStringList{a, QString(kRs)} << QStringList{R"(["uno"])"};
        // Neither the ping (type 6) nor the unknown type 42 may reach the handler or stop the
        // record behind them.
        QTest::newRow("pings and unknown kinds between") << QStringList{
            QStringLiteral(R"({"type":6})") + kRs + QStringLiteral(R"({"type":42,"x":1})") + kRs + a + kRs}
                                                         << QStringList{R"(["uno"])"};
        // The target is in lower case here and still has to find the "Aviso" handler; missing
        // arguments arrive as an empty list.
        QTest::newRow("no arguments") << QStringList{QStringLiteral(R"({"type":1,"target":"aviso"})") + kRs}
                                      << QStringList{"[]"};
    }

    void recordsAreSplitAndJoinedAcrossFrames()
    {
        QFETCH(QStringList, frames);
        QFETCH(QStringList, expected);
        auto hub = connected();
        for (const QString &frame : frames)
            _hub->sendRawFrame(hub->connectionId(), frame);
        roundTrip(*hub);
        QStringList delivered;
        for (const Json &arguments : _received)
            delivered.append(QString::fromStdString(arguments.dump()));
        // Comparing whole lists also catches a record delivered twice or out of order.
        QCOMPARE(delivered, expected);
    }

    void recordsRidingWithTheHandshakeReachHandlers()
    {
        // Must be scripted before connected(), which performs the handshake. "{}" accepts it, and
        // the rest of the same frame is already an ordinary message that must not be thrown away
        // with the answer.
        _hub->scriptNextHandshake(QStringLiteral("{}") + kRs
                                  + QStringLiteral(R"({"type":1,"target":"Aviso","arguments":["pegado"]})") + kRs);
        auto hub = connected();
        QVERIFY(spinUntil([&] { return !_received.isEmpty(); }));
        QCOMPARE(QString::fromStdString(_received[0].dump()), QStringLiteral(R"(["pegado"])"));
        QCOMPARE(hub->state(), HubConnectionState::Connected);
    }

    void handshakeErrorsFailTheStartWithoutReconnecting_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("message");
        QTest::newRow("server error") << QStringLiteral(R"({"error":"Protocolo no soportado"})") + kRs
                                      << "the server refused the handshake: Protocolo no soportado";
        QTest::newRow("not JSON") << QStringLiteral("hola") + kRs << "the handshake answer is not a JSON object";
    }

    void handshakeErrorsFailTheStartWithoutReconnecting()
    {
        QFETCH(QString, frame);
        QFETCH(QString, message);
        HubOptions options;
        // Retries are configured on purpose. If a failed start used them they would be due at 0
        // and 2000 ms, and the advance by 10000 below would set off both and raise the negotiation
        // count above 1.
        options.reconnectDelaysMs = {0, 2000};
        auto hub = connection(options);
        QSignalSpy closed(hub.get(), &HubConnection::closed);
        _hub->scriptNextHandshake(frame);
        auto started = start(hub->start());
        QVERIFY(spinUntil([&] { return started->done; }));
        QVERIFY(started->error);
        QCOMPARE(kindOf(started->error), HubError::Kind::Handshake);
        QCOMPARE(messageOf(started->error), message);
        QCOMPARE(hub->state(), HubConnectionState::Disconnected);
        _clock->advance(10000);
        QCOMPARE(_hub->negotiations(), 1);
        QCOMPARE(closed.size(), 0); // a failed start is reported by the start itself
    }

    void negotiationFailuresFailTheStart_data()
    {
        QTest::addColumn<bool>("revoked");
        QTest::addColumn<QString>("message");
        QTest::newRow("server refuses") << false << "the negotiate request failed with status 503";
        QTest::newRow("token no longer valid") << true << "the negotiate request failed with status 401";
    }

    void negotiationFailuresFailTheStart()
    {
        QFETCH(bool, revoked);
        QFETCH(QString, message);
        // Revoking happens after init() obtained the token, so the client offers one that was good
        // and gets 401. The other row leaves the token alone and has the hub turn away one
        // connection with 503.
        if (revoked)
            _server->revokeAccessTokens();
        else
            _hub->refuseConnections(1);
        auto hub = connection();
        auto started = start(hub->start());
        QVERIFY(spinUntil([&] { return started->done; }));
        QCOMPARE(kindOf(started->error), HubError::Kind::Negotiate);
        QCOMPARE(messageOf(started->error), message);
        QCOMPARE(hub->state(), HubConnectionState::Disconnected);
        QCOMPARE(_hub->connectionCount(), 0);
    }

    // The ping arrives at 20000 ms, so the limit moves to 20000 + 30000 = 50000: still connected
    // at 49999, closed at 50000. With the default options the loss leads straight to closed,
    // without a reconnect.
    void theServerTimeOutFiresWhenNothingArrives()
    {
        auto hub = connected();
        QSignalSpy closed(hub.get(), &HubConnection::closed);
        _clock->advance(20000);
        // A ping resets the 30 s count.
        _hub->pingAll();
        // Makes sure the client has read the ping before the clock moves on; otherwise the count
        // might still run from the start.
        roundTrip(*hub);
        _clock->advance(29999);
        QCOMPARE(hub->state(), HubConnectionState::Connected);
        _clock->advance(1);
        QCOMPARE(hub->state(), HubConnectionState::Disconnected);
        QCOMPARE(closed.size(), 1);
        QCOMPARE(closed[0][0].toString(),
                 QStringLiteral("server time-out elapsed without receiving a message from the server"));
        // The client's state changes within advance(), but the server learns of it over the
        // socket, so this has to be waited for.
        QVERIFY(spinUntil([&] { return _hub->connectionCount() == 0; }));
    }

    void aQuietClientPingsEveryFifteenSeconds()
    {
        auto hub = connected();
        _hub->pingAll(); // keeps the server time-out away while time moves
        _clock->advance(14999);
        roundTrip(*hub); // the call itself counts as sending: the quiet period restarts
        QCOMPARE(_hub->pingsReceived(), 0);
        _clock->advance(14999);
        roundTrip(*hub);
        QCOMPARE(_hub->pingsReceived(), 0);
        // The last call went out at 14999 + 14999 = 29998 ms, so the first ping is due at 44998.
        // The answers to the round trips also keep the 30 s server limit from running out on the
        // way.
        _clock->advance(15000);
        QVERIFY(spinUntil([&] { return _hub->pingsReceived() == 1; }));
    }

    void aDropFailsCallsInFlightWithHubClosed()
    {
        HubOptions options;
        // Even a delay of 0 waits for the clock to run it. The test doesn't touch the clock after
        // the drop, so the state stays at Reconnecting for the last check.
        options.reconnectDelaysMs = {0};
        auto hub = connected(options);
        QSignalSpy reconnecting(hub.get(), &HubConnection::reconnecting);
        _hub->holdCompletions(true);
        auto call = start(hub->invoke(QStringLiteral("Eco"), Json::array({1})));
        // The connection is dropped only after the server has seen the call, so that it is really
        // in flight with its completion held back.
        QVERIFY(spinUntil([&] { return _hub->invocations().size() == 1; }));
        _hub->dropConnections();
        QVERIFY(spinUntil([&] { return call->done; }));
        QCOMPARE(kindOf(call->error), HubError::Kind::Closed);
        QCOMPARE(reconnecting.size(), 1);
        QCOMPARE(hub->state(), HubConnectionState::Reconnecting);
    }

    // Two calls wait side by side on a server that doesn't answer. The one with a limit of 2000
    // fails at exactly that time, and the one without keeps waiting; a call timing out doesn't
    // bring the connection down.
    void aCallTimesOutOnlyWhenAskedTo()
    {
        auto hub = connected();
        _hub->holdCompletions(true);
        auto limited = start(hub->invoke(QStringLiteral("Eco"), Json::array({1}), 2000));
        auto patient = start(hub->invoke(QStringLiteral("Eco"), Json::array({2})));
        QVERIFY(spinUntil([&] { return _hub->invocations().size() == 2; }));
        _clock->advance(1999);
        QVERIFY(!limited->done);
        _clock->advance(1);
        QVERIFY(spinUntil([&] { return limited->done; }));
        QCOMPARE(kindOf(limited->error), HubError::Kind::Timeout);
        QVERIFY(!patient->done);
        QCOMPARE(hub->state(), HubConnectionState::Connected);
    }

    void reconnectAttemptsFollowTheDelaysThenClose()
    {
        HubOptions options;
        options.reconnectDelaysMs = {0, 2000, 5000};
        auto hub = connected(options);
        QSignalSpy reconnecting(hub.get(), &HubConnection::reconnecting);
        QSignalSpy closed(hub.get(), &HubConnection::closed);
        // Set before the drop so that all three attempts meet a refusal.
        _hub->refuseConnections();
        const qint64 lostAt = _clock->now();
        _hub->dropConnections();
        QVERIFY(spinUntil([&] { return reconnecting.size() == 1; }));

        // Attempt n happens at the sum of the first n delays; the next wait
        // is on the clock as soon as the attempt has failed.
        const QList<qint64> attemptAt{0, 2000, 7000};
        // The first connect already counts as one negotiation, so there are 1 + n before attempt n
        // and 2 + n after it, ending at 4. Stopping 1 ms short of each due time shows that no
        // attempt comes early.
        for (int n = 0; n < attemptAt.size(); ++n) {
            const qint64 due = lostAt + attemptAt[n];
            if (due > _clock->now()) {
                _clock->advance(due - _clock->now() - 1);
                QCOMPARE(_hub->negotiations(), 1 + n);
                _clock->advance(1);
            } else {
                // The first attempt is due at once, so there is no earlier moment to stop at;
                // running what is due is enough.
                _clock->runDue();
            }
            QVERIFY(spinUntil([&] { return _hub->negotiations() == 2 + n; }));
            QCOMPARE(_tokenCalls, 2 + n);
            // A refusal comes back over the network, and the next delay is scheduled only then.
            // Advancing earlier would move the clock before that timer exists and shift its due
            // time.
            if (n + 1 < attemptAt.size())
                QVERIFY(spinUntil([&] { return _clock->nextDue() == lostAt + attemptAt[n + 1]; }));
        }
        QVERIFY(spinUntil([&] { return closed.size() == 1; }));
        // The reason given is the failure of the last attempt, not the drop that began the
        // reconnecting.
        QCOMPARE(closed[0][0].toString(), QStringLiteral("the negotiate request failed with status 503"));
        QCOMPARE(hub->state(), HubConnectionState::Disconnected);
        _clock->advance(60000);
        QCOMPARE(_hub->negotiations(), 4);
    }

    void aReconnectAsksForTheTokenAgain()
    {
        HubOptions options;
        options.reconnectDelaysMs = {0, 2000};
        auto hub = connected(options);
        QSignalSpy reconnected(hub.get(), &HubConnection::reconnected);
        const QString firstId = hub->connectionId();
        const QString firstToken = _token;
        _token = testing_support::devAccessToken(*_server);
        // If both tokens were equal, the header checks below couldn't tell a fresh token from a
        // remembered one.
        QVERIFY(_token != firstToken);

        _hub->dropConnections();
        QVERIFY(spinUntil([&] { return hub->state() == HubConnectionState::Reconnecting; }));
        // Moves no time, but runs the attempt whose delay is 0.
        _clock->advance(0);
        QVERIFY(spinUntil([&] { return reconnected.size() == 1; }));
        QCOMPARE(_tokenCalls, 2);
        QCOMPARE(hub->state(), HubConnectionState::Connected);
        QVERIFY(hub->connectionId() != firstId);
        QCOMPARE(reconnected[0][0].toString(), hub->connectionId());
        // The server lists the new connection alone, so the dropped one hasn't lingered beside it.
        QCOMPARE(_hub->connectionIds(), QStringList{hub->connectionId()});
        const QList<DevRequest> negotiations = _server->requestsTo((kHubPath + "/negotiate").toUtf8());
        QCOMPARE(negotiations.last().header("Authorization"), "Bearer " + _token.toUtf8());
        QCOMPARE(_server->requestsTo(kHubPath.toUtf8()).last().header("Authorization"), "Bearer " + _token.toUtf8());
        roundTrip(*hub);
    }

    void aCloseMessageEndsOrReconnectsAsTheServerSays_data()
    {
        QTest::addColumn<bool>("allowReconnect");
        QTest::newRow("closed for good") << false;
        QTest::newRow("reconnect allowed") << true;
    }

    // Both rows configure a retry, so the server's flag alone decides. The reason text is the same
    // either way; it comes with reconnecting in one case and with closed in the other.
    void aCloseMessageEndsOrReconnectsAsTheServerSays()
    {
        QFETCH(bool, allowReconnect);
        HubOptions options;
        options.reconnectDelaysMs = {0};
        auto hub = connected(options);
        QSignalSpy closed(hub.get(), &HubConnection::closed);
        QSignalSpy reconnecting(hub.get(), &HubConnection::reconnecting);
        _hub->closeConnections(QStringLiteral("Mantenimiento"), allowReconnect);
        // Waits for whichever signal comes first, so a wrong choice shows up in the checks below
        // rather than as a time-out here.
        QVERIFY(spinUntil([&] { return closed.size() + reconnecting.size() == 1; }));
        const QString expected = QStringLiteral("the server closed the connection with an error: Mantenimiento");
        if (allowReconnect) {
            QCOMPARE(reconnecting[0][0].toString(), expected);
            _clock->advance(0);
            QVERIFY(spinUntil([&] { return hub->state() == HubConnectionState::Connected; }));
        } else {
            QCOMPARE(closed[0][0].toString(), expected);
            QCOMPARE(hub->state(), HubConnectionState::Disconnected);
            _clock->advance(10000);
            QCOMPARE(_hub->negotiations(), 1);
        }
    }

    // A deliberate stop differs from a loss in two ways: closed carries an empty reason, and the
    // configured retry isn't used, so the count stays at 1 after 10 s. A waiting call still ends,
    // with Closed.
    void stopFailsCallsInFlightAndClosesWithoutError()
    {
        HubOptions options;
        options.reconnectDelaysMs = {0};
        auto hub = connected(options);
        QSignalSpy closed(hub.get(), &HubConnection::closed);
        _hub->holdCompletions(true);
        auto call = start(hub->invoke(QStringLiteral("Eco"), Json::array({1})));
        runSync(hub->stop());
        QVERIFY(spinUntil([&] { return call->done; }));
        QCOMPARE(kindOf(call->error), HubError::Kind::Closed);
        QCOMPARE(closed.size(), 1);
        QCOMPARE(closed[0][0].toString(), QString());
        QCOMPARE(hub->state(), HubConnectionState::Disconnected);
        QVERIFY(spinUntil([&] { return _hub->connectionCount() == 0; }));
        _clock->advance(10000);
        QCOMPARE(_hub->negotiations(), 1);
    }

    void theEndOfItsAccountSessionClosesTheConnectionAndNothingMoreArrives()
    {
        // Declared before the connection, which is given a pointer to it, so that it is destroyed
        // after it.
        core::SessionScope sessions;
        HubOptions options;
        options.reconnectDelaysMs = {0};
        options.session = &sessions;
        auto hub = connected(options);
        QSignalSpy closed(hub.get(), &HubConnection::closed);
        _hub->holdCompletions(true);
        auto call = start(hub->invoke(QStringLiteral("Eco"), Json::array({1})));
        QVERIFY(spinUntil([&] { return _hub->connectionCount() == 1; }));

        sessions.end();
        // The server still speaks to the first account's connection.
        _hub->sendToAll(QStringLiteral("Aviso"), Json::array({"de la cuenta anterior"}));
        // Checked without waiting: the connection has to be closed by the time end() returns, not
        // at some later event.
        QCOMPARE(hub->state(), HubConnectionState::Disconnected);
        QCOMPARE(closed.size(), 1);
        QVERIFY(spinUntil([&] { return call->done; }));
        QCOMPARE(kindOf(call->error), HubError::Kind::Closed);
        QVERIFY(spinUntil([&] { return _hub->connectionCount() == 0; }));
        // Looked at only after the server has seen the connection go, so the late message has had
        // its chance to arrive.
        QVERIFY(_received.isEmpty());
        _clock->advance(10000);
        QCOMPARE(_hub->negotiations(), 1);

        // Between sessions it does not start; the next session's start works.
        auto refused = start(hub->start());
        QVERIFY(spinUntil([&] { return refused->done; }));
        QCOMPARE(kindOf(refused->error), HubError::Kind::Closed);
        sessions.begin();
        // The same object is started again; ending a session doesn't use it up.
        runSync(hub->start());
        QCOMPARE(hub->state(), HubConnectionState::Connected);
    }

    // A call before the start fails with State instead of being queued until the connection is up.
    // A second start is refused in the same way and leaves the running connection untouched.
    void callsAndStartsOutOfStateAreRefused()
    {
        auto hub = connection();
        auto early = start(hub->invoke(QStringLiteral("Eco"), Json::array()));
        QVERIFY(spinUntil([&] { return early->done; }));
        QCOMPARE(kindOf(early->error), HubError::Kind::State);
        runSync(hub->start());
        auto again = start(hub->start());
        QVERIFY(spinUntil([&] { return again->done; }));
        QCOMPARE(kindOf(again->error), HubError::Kind::State);
        QCOMPARE(hub->state(), HubConnectionState::Connected);
    }
};

// Supplies a QCoreApplication, whose event loop the sockets need, without asking for a display.
QTEST_GUILESS_MAIN(TestHubConnection)
#include "test_hub_connection.moc"
