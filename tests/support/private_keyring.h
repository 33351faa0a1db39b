#pragma once

// A real keyring for the tests that need one (the layer over the system's
// Secret Service): a private session bus with a GNOME keyring daemon of its
// own. Its users link Qt6::DBus (tests/CMakeLists.txt) and skip where the
// machine has neither daemon.

#include "support/run_sync.h"

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace testing_support {

// A session bus and a GNOME keyring of this test's own, unlocked with a
// password, that the test can lock (as after a restart of the computer) and
// unlock again with the password, as the person does at the keyring's prompt.
// The same keyring daemon stays throughout: one that replaced it would not know
// the Secret Service session this process already holds with the old one, which
// a program opened again would not have.
class PrivateKeyring
{
public:
    // The keyring's password, as the person types it at its prompt.
    static QByteArray password() { return QByteArrayLiteral("halvora-tests"); }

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
                    secret << session << QByteArray() << password() << QStringLiteral("text/plain");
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
        daemon.write(password());
        daemon.closeWriteChannel();
        if (!daemon.waitForFinished(10000) || daemon.exitCode() != 0)
            return false;
        // The daemon forks away before it has taken its name on the bus.
        return spinUntil(
            [&] {
                return secrets(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/"),
                               QStringLiteral("org.freedesktop.DBus.GetConnectionUnixProcessID"),
                               {QStringLiteral("string:org.freedesktop.secrets")}, &_keyringPid);
            },
            10000);
    }

    bool lock()
    {
        return secrets(QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                       QStringLiteral("org.freedesktop.Secret.Service.Lock"),
                       {QStringLiteral("array:objpath:/org/freedesktop/secrets/collection/login")}) &&
            locked();
    }

    // Ends the keyring daemon: the bus stays, with no keyring service on it.
    bool stopKeyringService()
    {
        stopKeyring();
        return spinUntil(
            [&] {
                qint64 pid = 0;
                return !secrets(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/"),
                                QStringLiteral("org.freedesktop.DBus.GetConnectionUnixProcessID"),
                                {QStringLiteral("string:org.freedesktop.secrets")}, &pid);
            },
            10000);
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

} // namespace testing_support
