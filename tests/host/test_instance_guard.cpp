/*
 * Exercises the single-instance handshake over a local socket, with several guards in one process
 * standing in for several program starts. The first guard to call decide() on a name runs and
 * listens; a later one on the same name hands its arguments over, and they come out of the first
 * guard's activated signal. That signal needs the event loop, so the tests spin until it arrives.
 * The lock is left out of these guards, which leaves the socket to settle who is first.
 */
#include "host/instance_guard.h"
#include "support/log_capture.h"
#include "support/run_sync.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

using hostcore::InstanceLock;
using hostcore::StartDecision;
using testing_support::spinUntil;

class TestInstanceGuard : public QObject
{
    Q_OBJECT

private:
    // One directory serves all the tests, so each test takes a server name of its own; a shared
    // name would let one test's socket answer another's guard.
    QTemporaryDir _dir;

    QString serverName(const char *name) const { return _dir.filePath(QString::fromLatin1(name)); }

private slots:
    void theFirstInstanceRunsAndListens()
    {
        InstanceGuard guard(InstanceLock::notUsed, serverName("first"));
        const hostcore::StartOutcome outcome = guard.decide({});
        QCOMPARE(outcome.decision, StartDecision::run);
        QVERIFY(outcome.listening);
        QVERIFY(guard.isListening());
    }

    void aSecondInstanceHandsItsArgumentsOverAndExits()
    {
        InstanceGuard first(InstanceLock::notUsed, serverName("second"));
        QCOMPARE(first.decide({}).decision, StartDecision::run);
        QWidget window;
        // Starts minimized so that the check at the end proves the activation restored the window.
        window.showMinimized();
        first.setWindow(&window);
        QSignalSpy activated(&first, &InstanceGuard::activated);

        InstanceGuard second(InstanceLock::notUsed, serverName("second"));
        // The second argument is UTF-8 bytes and must arrive as the same accented text, which
        // shows that the hand-over keeps characters outside ASCII.
        const hostcore::StartOutcome outcome =
            second.decide({"halvora://apple-callback?code=x", "\xC3\xBAltimo"});
        QCOMPARE(outcome.decision, StartDecision::handedOver);
        QCOMPARE(outcome.exitCode(), 0);
        QVERIFY(!second.isListening());

        QVERIFY(spinUntil([&] { return activated.count() == 1; }));
        QCOMPARE(activated.first().first().toStringList(),
                 QStringList({QStringLiteral("halvora://apple-callback?code=x"), QStringLiteral("último")}));
        QVERIFY(!window.isMinimized());
    }

    void ignoresMessagesThatAreNotActivations()
    {
        testing_support::LogCapture log;
        InstanceGuard first(InstanceLock::notUsed, serverName("garbage"));
        first.decide({});
        QSignalSpy activated(&first, &InstanceGuard::activated);
        QLocalSocket socket;
        socket.connectToServer(serverName("garbage"));
        QVERIFY(socket.state() == QLocalSocket::ConnectedState);
        socket.write("open the window");
        socket.flush();
        socket.disconnectFromServer();
        QVERIFY(spinUntil([&] { return log.countStartingWith(QStringLiteral("Ignored a message")) == 1; }));
        // Checked after the log line has appeared, when the message has been handled; an earlier
        // zero could just mean it had not been read yet.
        QCOMPARE(activated.count(), 0);
        // A real activation afterwards is still taken.
        InstanceGuard second(InstanceLock::notUsed, serverName("garbage"));
        QCOMPARE(second.decide({}).decision, StartDecision::handedOver);
        QVERIFY(spinUntil([&] { return activated.count() == 1; }));
    }

#ifdef Q_OS_UNIX
    void takesOverTheSocketOfAnInstanceThatCrashed()
    {
        // A socket file nobody listens on, as a crashed instance leaves it.
        const QByteArray path = serverName("stale").toLocal8Bit();
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, path.constData(), sizeof(address.sun_path));
        // bind() creates the socket file and close() does not remove it. With no listen() in
        // between, a connection to the path is refused, so the guard has to replace the file
        // before it can listen.
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
        ::close(fd);
        QVERIFY(QFile::exists(QString::fromLocal8Bit(path)));

        InstanceGuard guard(InstanceLock::notUsed, serverName("stale"));
        const hostcore::StartOutcome outcome = guard.decide({});
        QCOMPARE(outcome.decision, StartDecision::run);
        QVERIFY(outcome.listening);
    }
#endif

    void theDefaultNameBelongsToTheUser()
    {
        const QString name = InstanceGuard::defaultServerName();
        QVERIFY(name.contains(QStringLiteral("halvora-")));
        QVERIFY(!name.contains(QLatin1Char(' ')));
    }
};

QTEST_MAIN(TestInstanceGuard)
#include "test_instance_guard.moc"
