#include "platform/keychain_secure_store.h"
#include "platform/session_bus.h"
#include "support/run_sync.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using testing_support::start;
using testing_support::spinUntil;

// Whatever this machine offers (a keyring, or none at all), a job must finish
// instead of hanging the session's start-up. Where a keyring answers, a value
// written is read back and removed again.
class TestKeychainSecureStore : public QObject
{
    Q_OBJECT

private slots:
    void jobsFinishAndWhatIsWrittenReadsBack()
    {
        platform::KeychainSecureStore store(QStringLiteral("HalvoraTests"));
        const QString key = QStringLiteral("probe-%1").arg(QCoreApplication::applicationPid());

        auto written = start(store.write(key, QStringLiteral("v")));
        QVERIFY(spinUntil([&] { return written->done; }));
        if (written->error) {
            // No keyring here: reading fails fast too, it does not hang.
            auto read = start(store.read(key));
            QVERIFY(spinUntil([&] { return read->done; }));
            QVERIFY(read->error);
            QSKIP("no keyring answers on this machine");
        }
        auto read = start(store.read(key));
        QVERIFY(spinUntil([&] { return read->done; }));
        QVERIFY(!read->error);
        QCOMPARE(*read->value, std::optional<QString>(QStringLiteral("v")));
        auto removed = start(store.remove(key));
        QVERIFY(spinUntil([&] { return removed->done; }));
        QVERIFY(!removed->error);
    }
};

#ifdef Q_OS_LINUX
// Without a session bus (no address, no user bus socket, no X display to
// start one on) every job fails at once with the reason, asking nothing.
class TestKeychainWithoutABus : public QObject
{
    Q_OBJECT

private slots:
    void reachability_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("display");
        QTest::addColumn<bool>("socket");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("nothing") << QString() << QString() << false << false;
        QTest::newRow("an address") << QStringLiteral("unix:path=/nowhere") << QString() << false << true;
        QTest::newRow("the user's bus socket") << QString() << QString() << true << true;
        QTest::newRow("an X display") << QString() << QStringLiteral(":0") << false << true;
    }
    void reachability()
    {
        QFETCH(QString, address);
        QFETCH(QString, display);
        QFETCH(bool, socket);
        QFETCH(bool, reachable);
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        if (socket) {
            QFile bus(runtime.filePath(QStringLiteral("bus")));
            QVERIFY(bus.open(QIODevice::WriteOnly));
        }
        const Environment environment(address, display, runtime.path());
        platform::KeychainSecureStore store(QStringLiteral("HalvoraTests"));
        QCOMPARE(platform::sessionBusReachable(), reachable);
        QCOMPARE(store.reachable(), reachable);
        if (reachable)
            return;
        auto read = start(store.read(QStringLiteral("probe")));
        auto written = start(store.write(QStringLiteral("probe"), QStringLiteral("v")));
        auto removed = start(store.remove(QStringLiteral("probe")));
        // Answered before any event is delivered: no job was started.
        QVERIFY(read->done && written->done && removed->done);
        for (const std::exception_ptr &error : {read->error, written->error, removed->error}) {
            QVERIFY(error);
            QVERIFY(core::errorText(error).contains(QStringLiteral("no session bus to reach one")));
        }
    }

private:
    // The three variables as a row sets them, put back afterwards.
    struct Environment {
        Environment(const QString &address, const QString &display, const QString &runtime)
            : _address(qgetenv("DBUS_SESSION_BUS_ADDRESS")), _display(qgetenv("DISPLAY")),
              _runtime(qgetenv("XDG_RUNTIME_DIR"))
        {
            set("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
            set("DISPLAY", display.toUtf8());
            set("XDG_RUNTIME_DIR", runtime.toUtf8());
        }
        ~Environment()
        {
            set("DBUS_SESSION_BUS_ADDRESS", _address);
            set("DISPLAY", _display);
            set("XDG_RUNTIME_DIR", _runtime);
        }
        static void set(const char *name, const QByteArray &value)
        {
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
        QByteArray _address;
        QByteArray _display;
        QByteArray _runtime;
    };
};
#endif

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    int status = 0;
    {
        TestKeychainSecureStore test;
        status |= QTest::qExec(&test, argc, argv);
    }
#ifdef Q_OS_LINUX
    {
        TestKeychainWithoutABus test;
        status |= QTest::qExec(&test, argc, argv);
    }
#endif
    return status;
}
#include "test_keychain_secure_store.moc"
