/*
 * Checks the internet probe and the service that shares it, with real loopback sockets for the
 * connection and a FakeScheduler for the time limit, so a test decides when the timeout falls.
 * start() launches a task and returns a handle, and spinUntil waits until its done flag is set or
 * a socket has caught up. Two data-driven tests need no network: they check which port an address
 * leads to and which exceptions count as offline.
 */
#include "core/http_failure.h"
#include "fakes/fake_scheduler.h"
#include "services/shell/connectivity_service.h"
#include "support/run_sync.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

using namespace core;
using testing_support::spinUntil;
using testing_support::start;

// Lets addColumn and QFETCH carry an exception pointer as a test column.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {
// Port 0 makes the system choose a free port. The server is destroyed on return, after its port
// has been read, so nobody listens there and a connection is refused.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
} // namespace

class TestConnectivityService : public QObject
{
    Q_OBJECT

private slots:
    void aClosedPortAnswersFalseAtOnce()
    {
        FakeScheduler time;
        auto probed = start(probeInternet(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort())), time));
        QVERIFY(spinUntil([&] { return probed->done; }));
        // The fake clock never moved, so the answer came from the refused connection and not from
        // the time limit.
        QCOMPARE(time.now(), qint64(0));
        QCOMPARE(*probed->value, false);
    }

    void aListeningPortAnswersTrueAndNothingIsSent()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        FakeScheduler time;
        // An https address against a plain TCP server: the answer can only be true if an accepted
        // connection is enough, with no TLS handshake.
        auto probed = start(probeInternet(QUrl(QStringLiteral("https://127.0.0.1:%1/api/").arg(server.serverPort())), time));
        QVERIFY(spinUntil([&] { return probed->done; }));
        QCOMPARE(*probed->value, true);
        // The probe can finish before the server side has noticed the connection, so this waits as
        // well.
        QVERIFY(spinUntil([&] { return server.hasPendingConnections(); }));
        QTcpSocket *peer = server.nextPendingConnection();
        // Waits for either outcome, a closed connection or arriving data. Counting the bytes at
        // once would pass simply because nothing had had time to arrive.
        QVERIFY(spinUntil([&] { return peer->state() == QAbstractSocket::UnconnectedState || peer->bytesAvailable() > 0; }));
        QCOMPARE(peer->bytesAvailable(), qint64(0)); // closed at once, no request
    }

    void aHostThatDoesNotAnswerIsOfflineAfterFourSeconds()
    {
#ifdef Q_OS_LINUX
        // A listening socket whose accept queue is full drops further handshakes,
        // so the probe's connection neither completes nor fails.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so the port is 0 and the kernel picks one; getsockname reads it back below.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QVERIFY(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
        QVERIFY(::listen(fd, 0) == 0);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
        const quint16 port = ntohs(address.sin_port);
        QList<QTcpSocket *> fillers;
        // With a backlog of 0, eight connections are more than the queue is meant to hold, so the
        // later ones keep it full.
        for (int i = 0; i < 8; ++i) {
            auto *filler = new QTcpSocket(this);
            filler->connectToHost(QHostAddress::LocalHost, port);
            fillers.append(filler);
        }
        QVERIFY(spinUntil([&] { return fillers.first()->state() == QAbstractSocket::ConnectedState; }));
        // Real time for the other handshakes to settle before the probe joins them.
        QTest::qWait(20);
        FakeScheduler time;
        auto probed = start(probeInternet(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)), time));
        // Only real time passes here. The fake clock stays at 0, so a probe that is done by now
        // was answered by the kernel and the test has nothing to measure.
        QTest::qWait(20);
        if (probed->done) {
            ::close(fd);
            qDeleteAll(fillers);
            QSKIP("this kernel answered the handshake anyway");
        }
        // Checks both sides of the limit: one millisecond short of it the probe is still open, and
        // the next one ends it with false.
        time.advance(ConnectivityService::probeTimeoutMs - 1);
        QVERIFY(!probed->done);
        time.advance(1);
        QVERIFY(spinUntil([&] { return probed->done; }));
        QCOMPARE(*probed->value, false);
        qDeleteAll(fillers);
        ::close(fd);
#else
        QSKIP("needs a Linux accept queue");
#endif
    }

    void theProbePortFollowsTheAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");
        QTest::newRow("explicit port, https") << "https://api.example.uy:8443/" << 8443;
        QTest::newRow("explicit port, http") << "http://api.example.uy:5000/" << 5000;
        QTest::newRow("https") << "https://api.example.uy/" << 443;
        QTest::newRow("http") << "http://api.example.uy/" << 80;
        // Without a port in the address, only https leads to 443 in this table; ws gets 80 just as
        // http does.
        QTest::newRow("another scheme") << "ws://api.example.uy/" << 80;
    }
    void theProbePortFollowsTheAddress()
    {
        QFETCH(QString, address);
        QFETCH(int, port);
        QCOMPARE(ConnectivityService::probePortFor(QUrl(address)), port);
    }

    void anAddressWithoutHostNeedsNoProbe()
    {
        FakeScheduler time;
        auto probed = start(probeInternet(QUrl(QStringLiteral("file:///tmp/x")), time));
        // No spinning: without a host there is nothing to connect to, so the task has finished by
        // the time start() returns.
        QVERIFY(probed->done);
        QCOMPARE(*probed->value, true);
    }

    void checksAskedTogetherShareOneProbe()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        int connections = 0;
        connect(&server, &QTcpServer::newConnection, this, [&] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (server.nextPendingConnection())
                ++connections;
        });
        FakeScheduler time;
        ConnectivityService service(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort())), time);
        auto a = start(service.hasInternet());
        // Asked before the event loop has run again, so the first probe is still under way and
        // this check joins it.
        auto b = start(service.hasInternet());
        QVERIFY(spinUntil([&] { return a->done && b->done; }));
        QVERIFY(*a->value && *b->value);
        // The server counts on its own side, possibly after both answers are in.
        QVERIFY(spinUntil([&] { return connections == 1; }));
        auto c = start(service.hasInternet()); // a later check probes again
        QVERIFY(spinUntil([&] { return c->done && connections == 2; }));
        QCOMPARE(connections, 2);
    }

    void onlyConnectionTypeFailuresCountAsOffline_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<bool>("offline");
        using K = HttpFailureKind;
        QTest::newRow("connectionTimeout") << std::make_exception_ptr(HttpFailure(K::connectionTimeout)) << true;
        QTest::newRow("sendTimeout") << std::make_exception_ptr(HttpFailure(K::sendTimeout)) << true;
        QTest::newRow("receiveTimeout") << std::make_exception_ptr(HttpFailure(K::receiveTimeout)) << true;
        QTest::newRow("connectionError") << std::make_exception_ptr(HttpFailure(K::connectionError)) << true;
        // A reply with status 500 proves that the server was reached, so it must not count as
        // offline.
        HttpResponse serverError;
        serverError.status = 500;
        QTest::newRow("HTTP 500") << std::make_exception_ptr(HttpFailure(K::badResponse, {}, serverError)) << false;
        QTest::newRow("cancel") << std::make_exception_ptr(HttpFailure(K::cancel)) << false;
        QTest::newRow("unknown (certificate)") << std::make_exception_ptr(HttpFailure(K::unknown)) << false;
        QTest::newRow("another error") << std::make_exception_ptr(std::runtime_error("x")) << false;
        // A null pointer means that nothing failed, and it must be accepted without being
        // rethrown.
        QTest::newRow("none") << std::exception_ptr() << false;
    }
    void onlyConnectionTypeFailuresCountAsOffline()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(bool, offline);
        QCOMPARE(ConnectivityService::isOfflineError(error), offline);
    }
};

QTEST_GUILESS_MAIN(TestConnectivityService)
#include "test_connectivity_service.moc"
