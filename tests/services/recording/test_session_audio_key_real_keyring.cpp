#include "platform/chunked_secure_store.h"
#include "platform/keychain_secure_store.h"
#include "services/recording/sealed_audio_file.h"
#include "services/recording/session_audio_store.h"
#include "support/private_keyring.h"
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

using testing_support::PrivateKeyring;
using testing_support::spinUntil;
using testing_support::start;

namespace {

const QString kKeyName = QString::fromLatin1(SessionAudioKeyring::kSecureStoreKey);

QByteArray noise(qint64 size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(generator.generate() & 0xff);
    return bytes;
}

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
