/*
 * Drives the network transport over real loopback sockets and checks how each request ends: with a
 * reply, or with a failure of a given kind. The peer is either a raw socket server that records
 * bytes and can stay silent, or the development server with faults set for a path. Most tests run
 * the transport on a fake clock, so they first wait for real socket progress and only then advance
 * time; advancing too early would hit a different limit. The remaining tests compare the recorded
 * bytes or requests with what should have gone out.
 */
#include "core/http_client.h"
#include "dev_server.h"
#include "fakes/fake_scheduler.h"
#include "platform/network_transport.h"
#include "support/run_sync.h"

#include <QTcpServer>

#include <algorithm>
#include <QTemporaryFile>
#include <QTcpSocket>
#include <QTest>

#include <memory>

using namespace core;
using testing_support::runSync;
using testing_support::spinUntil;
using testing_support::start;

namespace {

// A loopback peer that keeps every accepted socket and what it received, and
// answers only when told to.
class RawPeer : public QObject
{
public:
    RawPeer()
    {
        // Port 0 lets the system pick a free port, which the tests then read through port().
        QVERIFY(_server.listen(QHostAddress::LocalHost, 0));
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket *socket = _server.nextPendingConnection()) {
                _sockets.append(socket);
                _received.append(QByteArray());
                // Both lists grow together, so one index names a socket and its bytes for the life
                // of the peer.
                const int index = int(_sockets.size()) - 1;
                // Without a reader the bytes stay in the socket's buffers. The flag is looked at
                // when a connection is accepted, so it must be set before the request starts.
                if (!_readData)
                    continue;
                connect(socket, &QTcpSocket::readyRead, this, [this, socket, index] {
                    _received[index] += socket->readAll();
                    // A blank line ends the request headers, and the answer goes out then, without
                    // waiting for a body. The bytes are never cleared, so a second request on a
                    // connection that is kept open is answered too.
                    if (_answer.isEmpty() || !_received[index].contains("\r\n\r\n"))
                        return;
                    socket->write(_answer);
                    socket->flush();
                });
            }
        });
    }

    void setReadData(bool read) { _readData = read; }
    void setAnswer(QByteArray answer) { _answer = std::move(answer); }
    quint16 port() const { return _server.serverPort(); }
    int connections() const { return int(_sockets.size()); }
    // An index without a connection gives an empty array, so tests can poll this before the peer
    // has accepted anything.
    QByteArray received(int i) const { return _received.value(i); }
    QTcpSocket *socket(int i) const { return _sockets.value(i); }

private:
    QTcpServer _server;
    QList<QTcpSocket *> _sockets;
    QList<QByteArray> _received;
    QByteArray _answer;
    bool _readData = true;
};

// The limits are milliseconds in the order connect, send, receive. A test that uses the defaults
// therefore expects a connection timeout at 20,000 and a receive timeout at 60,000.
TransportRequest requestTo(const QString &url, HttpTimeouts limits = {20000, 0, 60000})
{
    TransportRequest request;
    request.method = "GET";
    request.url = QUrl(url);
    request.timeouts = limits;
    return request;
}

// Turns a stored exception back into its kind by throwing it again. The pointer must not be null,
// and an exception that is not an HttpFailure passes through to the caller.
HttpFailureKind kindOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpFailure &failure) {
        return failure.kind();
    }
}

} // namespace

class TestNetworkTransport : public QObject
{
    Q_OBJECT

private slots:
    void aClosedPortIsAConnectionError()
    {
        quint16 closedPort = 0;
        {
            // The probe gets a free port from the system and gives it up at the end of the block,
            // so nothing listens there when the request goes out.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            closedPort = probe.serverPort();
        }
        FakeScheduler time;
        platform::NetworkTransport transport(time);
        auto outcome = start(transport.send(requestTo(QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort))));
        QVERIFY(spinUntil([&] { return outcome->done; }));
        QCOMPARE(kindOf(outcome->error), HttpFailureKind::connectionError);
    }

    void aServerThatReadsButNeverAnswersIsAReceiveTimeout()
    {
        RawPeer peer;
        FakeScheduler time;
        platform::NetworkTransport transport(time);
        auto outcome = start(transport.send(requestTo(QStringLiteral("http://127.0.0.1:%1/x").arg(peer.port()))));
        QVERIFY(spinUntil([&] { return peer.received(0).contains("\r\n\r\n"); }));
        // The request is out once the receive limit replaced the connect limit.
        QVERIFY(spinUntil([&] { return time.nextDue() == 60'000; }));
        // One millisecond short of the limit the request must still be open; the next step lands
        // exactly on 60,000.
        time.advance(59'999);
        QVERIFY(!outcome->done);
        time.advance(1);
        QVERIFY(spinUntil([&] { return outcome->done; }));
        QCOMPARE(kindOf(outcome->error), HttpFailureKind::receiveTimeout);
    }

    void aTransportClosedMidRequestEndsItWithoutTouchingTheGoneReply()
    {
        RawPeer peer;
        FakeScheduler time;
        // Held by pointer so that the test can destroy the transport while the scheduler, the peer
        // and the pending outcome live on.
        auto transport = std::make_unique<platform::NetworkTransport>(time);
        auto outcome = start(transport->send(requestTo(QStringLiteral("http://127.0.0.1:%1/x").arg(peer.port()))));
        QVERIFY(spinUntil([&] { return peer.received(0).contains("\r\n\r\n"); }));
        transport.reset();
        // Whether or not the closing manager finishes its reply, the request
        // never reaches into the deleted reply (the sanitizer build checks).
        spinUntil([&] { return outcome->done; }, 500);
        if (outcome->done)
            QCOMPARE(kindOf(outcome->error), HttpFailureKind::cancel);
        // Moves past the receive limit, so a timer left behind by the request would fire now,
        // after its transport is gone; the event loop then runs whatever that queued.
        time.advance(60'000);
        QCoreApplication::processEvents();
    }

    void aSecureHandshakeThatNeverCompletesIsAConnectionTimeout()
    {
        RawPeer peer;
        FakeScheduler time;
        platform::NetworkTransport transport(time);
        // The peer speaks plain TCP, so the connection is accepted but the handshake gets no
        // reply. The connect limit has to cover the handshake as well, or nothing would end this
        // request at 20,000.
        auto outcome = start(transport.send(requestTo(QStringLiteral("https://127.0.0.1:%1/x").arg(peer.port()))));
        // The client hello arrives, the peer stays silent: the request never goes out.
        QVERIFY(spinUntil([&] { return !peer.received(0).isEmpty(); }));
        time.advance(20'000);
        QVERIFY(spinUntil([&] { return outcome->done; }));
        QCOMPARE(kindOf(outcome->error), HttpFailureKind::connectionTimeout);
    }

    void anUploadThePeerNeverReadsIsASendTimeout()
    {
        RawPeer peer;
        // Set before the request starts, because the peer looks at it on accepting the connection.
        peer.setReadData(false);
        FakeScheduler time;
        platform::NetworkTransport transport(time);
        TransportRequest request = requestTo(QStringLiteral("http://127.0.0.1:%1/tramo").arg(peer.port()),
                                             HttpTimeouts{20000, 90000, 90000});
        request.method = "POST";
        // 64 MiB, meant to be far more than the socket buffers on both sides take in, so the
        // upload cannot finish while the peer is not reading.
        request.body = QByteArray(64 * 1024 * 1024, 'a');
        auto outcome = start(transport.send(request));
        QVERIFY(spinUntil([&] { return peer.connections() == 1; }));
        // The body is going out: the send limit is the next timer due. Then the
        // socket buffers fill and the upload stalls.
        QVERIFY(spinUntil([&] { return time.nextDue() == 90'000; }));
        // Send and receive limits are both 90,000 here, so the time alone does not tell them
        // apart; the failure kind checked below does.
        time.advance(90'000);
        QVERIFY(spinUntil([&] { return outcome->done; }));
        QCOMPARE(kindOf(outcome->error), HttpFailureKind::sendTimeout);
    }

    // Qt sends six requests to one server at a time and queues the others.
    // With every answer slower than the connect limit, the queued ones wait
    // longer than that limit before they go out: they still get their answer.
    void aBurstToASlowServerIsAnsweredInFull()
    {
        DevServer server;
        QVERIFY(server.listen() != 0);
        const int burst = 10;
        const QByteArray path = "/api/app/lento";
        // Six requests are answered after about 2.5 s, and the other four go out only then, well
        // past their 1 s connect limit, to be answered at about 5 s. Counting the wait in Qt's
        // queue as connecting would fail those four.
        server.faults().delay(path, 2500, burst);
        // The real clock, because the server's delays pass in real time.
        core::QtScheduler time;
        platform::NetworkTransport transport(time);
        // The path loses its leading slash because the base address already ends in one.
        const QString url = server.baseUrl().toString() + QString::fromLatin1(path.mid(1));
        QList<std::shared_ptr<testing_support::Outcome<TransportReply>>> outcomes;
        for (int i = 0; i < burst; ++i)
            outcomes.append(start(transport.send(requestTo(url, HttpTimeouts{1000, 0, 10000}))));
        QVERIFY(spinUntil([&] { return std::all_of(outcomes.begin(), outcomes.end(), [](const auto &o) { return o->done; }); },
                          20'000));
        for (const auto &outcome : outcomes) {
            if (outcome->error)
                QFAIL(qPrintable(QStringLiteral("a request failed: ") + core::errorText(outcome->error)));
            // Nothing is served at this path, so a 404 is the full answer; what counts is that
            // every request got one.
            QCOMPARE(outcome->value->status, 404);
        }
        // As many arrivals as requests: none was lost and none was sent twice.
        QCOMPARE(int(server.requestsTo(path).size()), burst);
    }

    // Seven requests to a server whose secure handshake never completes: the
    // ones held back behind the first six are timed once those give up, so
    // none of them waits for ever.
    void requestsHeldBehindAStalledServerStillTimeOut()
    {
        RawPeer peer;
        FakeScheduler time;
        platform::NetworkTransport transport(time);
        const QString url = QStringLiteral("https://127.0.0.1:%1/x").arg(peer.port());
        // One more than may run at once, so exactly one request starts out held back.
        const int burst = platform::NetworkTransport::requestsPerServerAtOnce + 1;
        QList<std::shared_ptr<testing_support::Outcome<TransportReply>>> outcomes;
        for (int i = 0; i < burst; ++i)
            outcomes.append(start(transport.send(requestTo(url))));
        QVERIFY(spinUntil([&] { return !peer.received(0).isEmpty(); }));
        const auto done = [&] {
            return int(std::count_if(outcomes.begin(), outcomes.end(), [](const auto &o) { return o->done; }));
        };
        // The first round ends the requests in flight at 20,000; the held one then gets its own
        // limit and ends a round later, near 40,000. The third round is slack, and the bound keeps
        // a request that is never timed from looping for ever.
        for (int round = 0; round < 3 && done() < burst; ++round) {
            // Time may move only once a limit is running. Advancing before the held request has
            // its timer would use up the round without ending anything.
            QVERIFY(spinUntil([&] { return time.nextDue() >= 0 && time.nextDue() <= time.now() + 20'000; }));
            time.advance(20'000);
            // The result is left unchecked on purpose: after the first round the held request is
            // still open, and the count after the loop decides.
            spinUntil([&] { return done() == burst; }, 1000);
        }
        QCOMPARE(done(), burst);
        for (const auto &outcome : outcomes)
            QCOMPARE(kindOf(outcome->error), HttpFailureKind::connectionTimeout);
    }

    void aCancelledRequestFailsAsCancel()
    {
        RawPeer peer;
        FakeScheduler time;
        platform::NetworkTransport transport(time);
        TransportRequest request = requestTo(QStringLiteral("http://127.0.0.1:%1/x").arg(peer.port()));
        request.cancelToken = HttpCancelToken::create();
        auto outcome = start(transport.send(request));
        QVERIFY(spinUntil([&] { return peer.connections() == 1; }));
        // The peer never answers and the fake clock never moves, so the token is what ends this
        // request.
        request.cancelToken->cancel();
        QVERIFY(spinUntil([&] { return outcome->done; }));
        QCOMPARE(kindOf(outcome->error), HttpFailureKind::cancel);
    }

    void redirectsAreReturnedNotFollowedAndCookiesAreNeverKept()
    {
        RawPeer peer;
        peer.setAnswer("HTTP/1.1 302 Found\r\nLocation: /throttled?httpStatusCode=429\r\n"
                       "Set-Cookie: sid=abc; Path=/\r\nContent-Length: 0\r\n\r\n");
        FakeScheduler time;
        platform::NetworkTransport transport(time);
        const QString url = QStringLiteral("http://127.0.0.1:%1/x").arg(peer.port());
        TransportReply first = runSync(transport.send(requestTo(url)));
        QCOMPARE(first.status, 302);
        QCOMPARE(first.headers.value("location"), QByteArray("/throttled?httpStatusCode=429"));
        // The same request again: a cookie kept from the first reply would show up in this one.
        runSync(transport.send(requestTo(url)));
        // The second request may reuse the first connection or open another, so the bytes of all
        // connections are joined before counting.
        QByteArray all;
        for (int i = 0; i < peer.connections(); ++i)
            all += peer.received(i);
        QCOMPARE(all.count("GET /x "), 2);
        // The peer records only what it receives, so this text could come only from a request that
        // followed the redirect.
        QVERIFY(!all.contains("/throttled"));
        // Header names ignore case, hence the lower-casing before the search.
        QVERIFY(!all.toLower().contains("cookie:"));
    }

    void headersGoOnTheWireInTheGivenOrder()
    {
        RawPeer peer;
        peer.setAnswer("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
        FakeScheduler time;
        platform::NetworkTransport transport(time);
        // The client's own headers come first, then the content type that goes with the JSON body,
        // then the header set on the single request; the list below expects that order on the
        // wire.
        HttpClient client(HttpClient::Options{QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(peer.port())),
                                              "application/json", HttpTimeouts{20000, 0, 60000},
                                              HttpHeaders{{"Accept-Language", "es"}, {"X-Client-Platform", "mobile"},
                                                          {"ngrok-skip-browser-warning", "true"}}},
                          transport, time);
        HttpRequest request;
        request.method = "POST";
        request.path = QStringLiteral("/api/app/x");
        request.body = Json{{"a", 1}};
        request.headers.set("Authorization", "Bearer t");
        const HttpResponse response = runSync(client.send(request));
        QVERIFY(response.body->is_object());
        const QByteArray wire = peer.received(0);
        const QList<QByteArray> order{"Accept-Language: es", "X-Client-Platform: mobile",
                                      "ngrok-skip-browser-warning: true", "Content-Type: application/json",
                                      "Authorization: Bearer t"};
        // Starting at -1 also catches a missing header: indexOf then gives -1, which is never
        // greater than the last position, so the check fails and names the line.
        qsizetype last = -1;
        for (const QByteArray &line : order) {
            const qsizetype at = wire.indexOf(line);
            QVERIFY2(at > last, line.constData());
            last = at;
        }
    }

    // A file name with quotes, a backslash or a line break stays inside its
    // parameter: no header of the part ends early or is added.
    // When the connection closes after the server has read a request and
    // before it answers, a request that changes data is not sent again
    // behind the person's back: it reaches the server once and fails.
    // Reading stays free to be retried.
    void aDroppedRequestThatChangesDataGoesOutOnce_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("arrivals");
        QTest::newRow("POST with JSON") << QByteArray("POST") << "json" << 1;
        QTest::newRow("POST without body") << QByteArray("POST") << "none" << 1;
        QTest::newRow("PUT") << QByteArray("PUT") << "json" << 1;
        QTest::newRow("PATCH") << QByteArray("PATCH") << "json" << 1;
        QTest::newRow("DELETE") << QByteArray("DELETE") << "none" << 1;
        QTest::newRow("POST of a form in memory") << QByteArray("POST") << "form" << 1;
        QTest::newRow("POST of a file") << QByteArray("POST") << "file" << 1;
        // The first arrival is dropped and the second is answered, which makes two.
        QTest::newRow("GET is retried") << QByteArray("GET") << "none" << 2;
    }

    void aDroppedRequestThatChangesDataGoesOutOnce()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, body);
        QFETCH(int, arrivals);
        DevServer server;
        QVERIFY(server.listen() != 0);
        const QByteArray path = "/api/app/pacientes/p1";
        // Only the first arrival is dropped, so a repeated request would succeed and show up as a
        // second arrival instead of an error.
        server.faults().drop(path, 1);
        FakeScheduler time;
        platform::NetworkTransport transport(time);
        TransportRequest request = requestTo(server.baseUrl().toString() + QString::fromLatin1(path.mid(1)));
        request.method = method;
        // Declared outside the branch that fills it, because the temporary file is deleted with
        // this object and has to last until the upload is over.
        QTemporaryFile file;
        if (body == QStringLiteral("json")) {
            request.headers.add("Content-Type", "application/json");
            request.body = R"({"nombre":"Ana"})";
        } else if (body == QStringLiteral("form") || body == QStringLiteral("file")) {
            HttpMultipart multipart;
            if (body == QStringLiteral("file")) {
                QVERIFY(file.open());
                file.write(QByteArray(200'000, 'a'));
                // Closing writes the bytes out but keeps the file on disk, so the transport can
                // open it by name.
                file.close();
                multipart.parts.append(HttpMultipartPart{QStringLiteral("archivo"), QStringLiteral("tramo.wav"),
                                                         "audio/wav", {}, file.fileName()});
            }
            multipart.parts.append(HttpMultipartPart{QStringLiteral("nota"), {}, {}, "hola", {}});
            request.multipart = multipart;
        }
        auto outcome = start(transport.send(request));
        QVERIFY(spinUntil([&] { return outcome->done; }, 10'000));
        // A second copy would arrive right after the first; give it the time.
        QTest::qWait(300);
        // The count comes first: a request sent twice may well end without an error, and the
        // arrivals show it directly.
        QCOMPARE(int(server.requestsTo(path).size()), arrivals);
        if (arrivals == 1) {
            QVERIFY(outcome->error);
            QCOMPARE(kindOf(outcome->error), HttpFailureKind::connectionError);
        } else {
            QVERIFY(!outcome->error);
        }
        // The body holds the 200,000 bytes of the file plus the part headers and the note, so it
        // must be larger than the file alone.
        if (body == QStringLiteral("file"))
            QVERIFY(server.requestsTo(path).first().body.size() > 200'000);
    }

    void multipartFileNamesCannotBreakTheirHeader_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("onTheWire");
        QTest::newRow("plain") << QStringLiteral("informe.pdf") << QByteArray("filename=\"informe.pdf\"");
        QTest::newRow("double quote") << QStringLiteral("dice \"hola\".pdf")
                                      << QByteArray("filename=\"dice %22hola%22.pdf\"");
        // The name is a, backslash, double quote, b.pdf once the C++ escapes are read; the two
        // special characters become %5C and %22.
        QTest::newRow("backslash") << QStringLiteral("a\\\"b.pdf") << QByteArray("filename=\"a%5C%22b.pdf\"");
        QTest::newRow("line break") << QStringLiteral("a.pdf\r\nX-Injected: 1")
                                    << QByteArray("filename=\"a.pdf%0D%0AX-Injected: 1\"");
        // Only quotes, backslashes and line breaks are escaped in these rows; other characters are
        // expected as their plain UTF-8 bytes.
        QTest::newRow("accents and emoji as UTF-8") << QStringLiteral("foto ñandú 😀.jpg")
                                                    << QStringLiteral("filename=\"foto ñandú 😀.jpg\"").toUtf8();
    }

    void multipartFileNamesCannotBreakTheirHeader()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, onTheWire);
        RawPeer peer;
        peer.setAnswer("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
        FakeScheduler time;
        platform::NetworkTransport transport(time);
        TransportRequest request = requestTo(QStringLiteral("http://127.0.0.1:%1/up").arg(peer.port()));
        request.method = "POST";
        HttpMultipart multipart;
        multipart.parts.append(HttpMultipartPart{QStringLiteral("archivo"), fileName, "application/pdf", "PDF-BYTES", {}});
        request.multipart = multipart;
        QCOMPARE(runSync(transport.send(request)).status, 200);
        // The peer answers as soon as the request headers end, so the reply can be back before the
        // body has been recorded.
        QVERIFY(spinUntil([&] { return peer.received(0).contains("PDF-BYTES"); }));
        const QByteArray wire = peer.received(0);
        // Skips the request's own headers and the four bytes of the blank line, so the checks
        // below see the multipart body alone.
        const QByteArray body = wire.mid(wire.indexOf("\r\n\r\n") + 4);
        QVERIFY2(body.contains("Content-Disposition: form-data; name=\"archivo\"; " + onTheWire + "\r\n"), body.constData());
        // The part has exactly its two headers, then its bytes.
        const qsizetype start = body.indexOf("Content-");
        // Takes the text from the part's first header up to its blank line and splits it by line.
        // A raw line break in the file name would add a third entry.
        const QList<QByteArray> headers = body.mid(start, body.indexOf("\r\n\r\n", start) - start).split('\n');
        QCOMPARE(headers.size(), 2);
        // The text X-Injected itself does appear inside the file name parameter; what must not
        // happen is that it starts a line, so the search includes the line break.
        QVERIFY(!wire.contains("\nX-Injected"));
    }
};

// Sockets and queued calls need an event loop but no window, so a core application is enough.
QTEST_GUILESS_MAIN(TestNetworkTransport)
#include "test_network_transport.moc"
