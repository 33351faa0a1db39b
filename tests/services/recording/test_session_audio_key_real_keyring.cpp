#include "platform/chunked_secure_store.h"
#include "platform/keychain_secure_store.h"
#include "services/recording/sealed_audio_file.h"
#include "services/recording/session_audio_store.h"
#include "support/run_sync.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using testing_support::spinUntil;
using testing_support::start;

namespace {

const QString kKeyName = QString::fromLatin1(SessionAudioKeyring::kSecureStoreKey);
const QByteArray kPassword = "halvora-tests";

QByteArray noise(qint64 size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(generator.generate() & 0xff);
    return bytes;
}

// A session bus and a GNOME keyring of this test's own, unlocked with a
// password, that the test can lock (as after a restart of the computer) and
// unlock again with the password, as the person does at the keyring's prompt.
// The same keyring daemon stays throughout: one that replaced it would not know
// the Secret Service session this process already holds with the old one, which
// a program opened again would not have.
class PrivateKeyring
{
public:
    ~PrivateKeyring()
    {
        stopKeyring();
        if (_bus.state() != QProcess::NotRunning) {
            _bus.kill();
            _bus.waitForFinished(5000);
        }
    }

    // False where the machine has no bus daemon or keyring daemon.
    bool start()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty() || !_dir.isValid())
            return false;
        QDir().mkpath(runtime());
        QFile::setPermissions(runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QDir().mkpath(home());
        _address = QStringLiteral("unix:path=") + _dir.filePath(QStringLiteral("bus"));
        _bus.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--address=") + _address});
        if (!_bus.waitForStarted(5000) || !spinUntil([&] { return QFile::exists(_dir.filePath("bus")); }, 5000))
            return false;
        // The program's own bus connection is made on first use, from these.
        qputenv("DBUS_SESSION_BUS_ADDRESS", _address.toUtf8());
        qputenv("XDG_RUNTIME_DIR", runtime().toUtf8());
        qunsetenv("DISPLAY");
        return startDaemon();
    }

    // Unlocks the locked login keyring of the running daemon with its password.
    bool unlock()
    {
        const QString name = QStringLiteral("halvora-test-keyring");
        bool unlocked = false;
        {
            QDBusConnection bus = QDBusConnection::connectToBus(_address, name);
            if (bus.isConnected()) {
                QDBusMessage open = QDBusMessage::createMethodCall(
                    QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                    QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("OpenSession"));
                open << QStringLiteral("plain") << QVariant::fromValue(QDBusVariant(QString()));
                const QDBusMessage opened = bus.call(open, QDBus::Block, 10000);
                if (opened.type() == QDBusMessage::ReplyMessage && opened.arguments().size() == 2) {
                    const auto session = qvariant_cast<QDBusObjectPath>(opened.arguments().at(1));
                    QDBusArgument secret;
                    secret.beginStructure();
                    secret << session << QByteArray() << kPassword << QStringLiteral("text/plain");
                    secret.endStructure();
                    QDBusMessage call = QDBusMessage::createMethodCall(
                        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                        QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
                        QStringLiteral("UnlockWithMasterPassword"));
                    call << QVariant::fromValue(QDBusObjectPath(QStringLiteral(
                                "/org/freedesktop/secrets/collection/login")))
                         << QVariant::fromValue(secret);
                    const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
                    if (reply.type() != QDBusMessage::ReplyMessage)
                        qWarning() << "keyring unlock:" << reply.errorName() << reply.errorMessage();
                    unlocked = reply.type() == QDBusMessage::ReplyMessage;
                }
            }
        }
        QDBusConnection::disconnectFromBus(name);
        return unlocked && !locked();
    }

    bool locked()
    {
        QString reply;
        return !secrets(QStringLiteral("org.freedesktop.secrets"),
                        QStringLiteral("/org/freedesktop/secrets/collection/login"),
                        QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                        {QStringLiteral("string:org.freedesktop.Secret.Collection"), QStringLiteral("string:Locked")},
                        nullptr, &reply) ||
            reply.contains(QLatin1String("boolean true"));
    }

    // Starts the keyring daemon, unlocked with its password.
    bool startDaemon()
    {
        QProcess daemon;
        daemon.setProcessEnvironment(environment());
        daemon.start(QStringLiteral("gnome-keyring-daemon"),
                     {QStringLiteral("--replace"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets"),
                      QStringLiteral("--daemonize")});
        if (!daemon.waitForStarted(5000))
            return false;
        daemon.write(kPassword);
        daemon.closeWriteChannel();
        if (!daemon.waitForFinished(10000) || daemon.exitCode() != 0)
            return false;
        return secrets(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/"),
                       QStringLiteral("org.freedesktop.DBus.GetConnectionUnixProcessID"),
                       {QStringLiteral("string:org.freedesktop.secrets")}, &_keyringPid);
    }

    bool lock()
    {
        return secrets(QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                       QStringLiteral("org.freedesktop.Secret.Service.Lock"),
                       {QStringLiteral("array:objpath:/org/freedesktop/secrets/collection/login")}) &&
            locked();
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), _address);
        env.remove(QStringLiteral("DISPLAY"));
        return env;
    }

private:
    QString runtime() const { return _dir.filePath(QStringLiteral("runtime")); }
    QString home() const { return _dir.filePath(QStringLiteral("home")); }

    // One call on the private bus; `pid`, when given, takes the uint32 answer.
    bool secrets(const QString &destination, const QString &path, const QString &method, const QStringList &arguments,
                 qint64 *pid = nullptr, QString *output = nullptr)
    {
        QProcess call;
        call.setProcessEnvironment(environment());
        call.start(QStringLiteral("dbus-send"), QStringList{QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                                            QStringLiteral("--dest=") + destination, path, method} +
                                                    arguments);
        if (!call.waitForFinished(10000) || call.exitCode() != 0)
            return false;
        const QString reply = QString::fromUtf8(call.readAllStandardOutput());
        if (output)
            *output = reply;
        if (pid) {
            const qsizetype at = reply.indexOf(QLatin1String("uint32 "));
            *pid = at < 0 ? 0 : reply.mid(at + 7).trimmed().toLongLong();
        }
        return true;
    }

    void stopKeyring()
    {
        if (_keyringPid > 0)
            QProcess::execute(QStringLiteral("kill"), {QString::number(_keyringPid)});
        _keyringPid = 0;
    }

    QTemporaryDir _dir;
    QProcess _bus;
    QString _address;
    qint64 _keyringPid = 0;
};

// Counts the unlock prompts the keyring is asked to show on the private bus.
class PromptCounter
{
public:
    ~PromptCounter()
    {
        _monitor.kill();
        _monitor.waitForFinished(5000);
    }

    bool start(const QProcessEnvironment &environment)
    {
        _monitor.setProcessEnvironment(environment);
        _monitor.start(QStringLiteral("dbus-monitor"),
                       {QStringLiteral("--session"),
                        QStringLiteral("type='method_call',interface='org.freedesktop.Secret.Prompt',member='Prompt'"),
                        QStringLiteral("type='method_call',member='GetId'")});
        // Monitoring once the bus has told it its name is gone.
        return _monitor.waitForStarted(5000) && spinUntil([&] { return output().contains("NameLost"); }, 10000);
    }

    // Prompts asked for until now: a call the test sends last on the bus comes
    // out after every call sent before it.
    int prompts(const QProcessEnvironment &environment)
    {
        QProcess marker;
        marker.setProcessEnvironment(environment);
        marker.start(QStringLiteral("dbus-send"), {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                                   QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/"),
                                                   QStringLiteral("org.freedesktop.DBus.GetId")});
        marker.waitForFinished(10000);
        ++_markers;
        if (!spinUntil([&] { return output().count("member=GetId") >= _markers; }, 10000))
            return -1;
        return int(output().count("member=Prompt"));
    }

private:
    QByteArray output()
    {
        _seen += _monitor.readAllStandardOutput();
        return _seen;
    }

    QProcess _monitor;
    QByteArray _seen;
    int _markers = 0;
};

} // namespace

// A real keyring locked when Halvora starts (one for the whole run: the
// program's bus connection is made once). It shows one unlock prompt in the
// run, however many values are read and written: closed, it is not shown
// again, and the values are there once it is unlocked. The audio key is not
// replaced, the recording waits for it, and it opens at the next start once
// the keyring is unlocked.
class TestSessionAudioKeyRealKeyring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        _keyring = std::make_unique<PrivateKeyring>();
        if (!_keyring->start())
            _keyring.reset();
    }
    void cleanupTestCase() { _keyring.reset(); }

    void aLockedKeyringIsAskedOnceInARun()
    {
        if (!_keyring)
            QSKIP("no dbus-daemon and gnome-keyring-daemon on this machine");
        PrivateKeyring &keyring = *_keyring;
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-monitor")).isEmpty())
            QSKIP("no dbus-monitor on this machine");
        const QString service = QStringLiteral("HalvoraTests-once-%1").arg(QCoreApplication::applicationPid());
        platform::ChunkedSecureStore secrets(std::make_unique<platform::KeychainSecureStore>(service));
        const QStringList names{QStringLiteral("token"), QStringLiteral("refresh"), QStringLiteral("audio")};
        for (const QString &name : names) {
            auto written = start(secrets.write(name, name + QStringLiteral("-value")));
            QVERIFY(spinUntil([&] { return written->done; }, 10000));
            if (written->error)
                QSKIP("the keyring on this machine does not keep values (no Secret Service client library)");
        }
        PromptCounter counter;
        QVERIFY(counter.start(keyring.environment()));

        // The computer restarts with the keyring locked; the person closes its prompt.
        QVERIFY(keyring.lock());
        platform::ChunkedSecureStore afterRestart(std::make_unique<platform::KeychainSecureStore>(service));
        for (const QString &name : names) {
            auto read = start(afterRestart.read(name));
            QVERIFY(spinUntil([&] { return read->done; }, 30000));
            QVERIFY(!read->error);
            QCOMPARE(*read->value, std::optional<QString>());
        }
        auto written = start(afterRestart.write(QStringLiteral("token"), QStringLiteral("new")));
        QVERIFY(spinUntil([&] { return written->done; }, 30000));
        QVERIFY(written->error);
        auto removed = start(afterRestart.remove(QStringLiteral("refresh")));
        QVERIFY(spinUntil([&] { return removed->done; }, 30000));
        QVERIFY(removed->error);
        QCOMPARE(counter.prompts(keyring.environment()), 1);

        // Unlocked meanwhile: every value is there as it was, nothing asked again.
        QVERIFY(keyring.unlock());
        for (const QString &name : names) {
            auto read = start(afterRestart.read(name));
            QVERIFY(spinUntil([&] { return read->done; }, 10000));
            QVERIFY(!read->error);
            QCOMPARE(*read->value, std::optional<QString>(name + QStringLiteral("-value")));
            auto gone = start(afterRestart.remove(name));
            QVERIFY(spinUntil([&] { return gone->done; }, 10000));
            QVERIFY(!gone->error);
        }
        QCOMPARE(counter.prompts(keyring.environment()), 1);
    }

    void aLockedKeyringKeepsTheKeyAndTheRecording()
    {
        if (!_keyring)
            QSKIP("no dbus-daemon and gnome-keyring-daemon on this machine");
        PrivateKeyring &keyring = *_keyring;
        platform::ChunkedSecureStore secrets(std::make_unique<platform::KeychainSecureStore>(
            QStringLiteral("HalvoraTests-%1").arg(QCoreApplication::applicationPid())));
        QTemporaryDir dir;
        SessionAudioStore::Options options;
        options.rootPath = dir.filePath(QStringLiteral("session_uploads"));
        options.secureStore = [&secrets] { return static_cast<SecureStore *>(&secrets); };
        auto store = std::make_unique<SessionAudioStore>(options);
        auto standing = start(store->keyStanding());
        QVERIFY(spinUntil([&] { return standing->done; }, 20000));
        if (standing->error || *standing->value != SessionAudioKeyring::Standing::saved)
            QSKIP("the keyring on this machine does not keep the key (no Secret Service client library)");

        const QString id = QStringLiteral("s-1");
        const QByteArray audio = noise(40000, 5);
        auto begun = start(store->beginSession(id, std::nullopt, QStringLiteral("Ana"), std::nullopt, false, false,
                                               false, QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC)));
        QVERIFY(spinUntil([&] { return begun->done; }, 5000));
        auto appended = start(store->appendPcm(id, audio));
        QVERIFY(spinUntil([&] { return appended->done && !appended->error; }, 5000));
        auto stored = start(secrets.read(kKeyName));
        QVERIFY(spinUntil([&] { return stored->done; }, 10000));
        QVERIFY(!stored->error && *stored->value);
        const QString storedKey = **stored->value;

        // The computer restarts with the keyring locked; nobody answers its prompt.
        QVERIFY(keyring.lock());
        store = std::make_unique<SessionAudioStore>(options);
        standing = start(store->keyStanding());
        QVERIFY(spinUntil([&] { return standing->done; }, 30000));
        QVERIFY(!standing->error);
        QCOMPARE(*standing->value, SessionAudioKeyring::Standing::outOfReach);
        auto waits = start(store->waitsForStoredKey(id));
        QVERIFY(spinUntil([&] { return waits->done; }, 5000));
        QVERIFY(*waits->value);

        // Unlocked, and Halvora opened again: the same key, the whole recording.
        QVERIFY(keyring.unlock());
        store = std::make_unique<SessionAudioStore>(options);
        auto read = start(store->readRecording(id, 0, audio.size()));
        QVERIFY(spinUntil([&] { return read->done; }, 20000));
        QVERIFY(!read->error);
        QCOMPARE(*read->value, audio);
        stored = start(secrets.read(kKeyName));
        QVERIFY(spinUntil([&] { return stored->done; }, 10000));
        QCOMPARE(*stored->value, std::optional<QString>(storedKey));
        auto removed = start(secrets.remove(kKeyName));
        QVERIFY(spinUntil([&] { return removed->done; }, 10000));
    }

private:
    std::unique_ptr<PrivateKeyring> _keyring;
};

QTEST_GUILESS_MAIN(TestSessionAudioKeyRealKeyring)
#include "test_session_audio_key_real_keyring.moc"
