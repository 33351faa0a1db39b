#include "host/instance_guard.h"

#include "platform/qt_window_manager.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QWidget>

#ifdef Q_OS_WIN
#include "host/win/single_instance.h"
#endif

Q_LOGGING_CATEGORY(lcInstance, "halvora.host.instance")

namespace {

QString userName()
{
    QString user = qEnvironmentVariable("USERNAME");
    if (user.isEmpty())
        user = qEnvironmentVariable("USER");
    // Only what a local server's name may hold; a plain scan, as the regular
    // expression engine is needed nowhere else before the first frame.
    user.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        const bool kept = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
                          || u == u'.' || u == u'_' || u == u'-';
        return !kept;
    });
    return user.isEmpty() ? QStringLiteral("user") : user;
}

} // namespace

// The system operations of the start decision, on this process's server.
class InstanceGuard::Ops final : public hostcore::InstanceOps
{
public:
    explicit Ops(InstanceGuard &guard) : _guard(guard) {}

    hostcore::InstanceLock acquireLock() override { return _guard._lock; }

    bool listenForActivation() override
    {
#ifdef Q_OS_WIN
        // The pipe answers this user only.
        _guard._server.setSocketOptions(QLocalServer::UserAccessOption);
#endif
        // On Unix any socket option makes Qt rename a new socket over the
        // name, taking it from a running instance: the socket lives in the
        // user's own runtime folder instead.
        return _guard._server.listen(_guard._serverName);
    }

    bool sendActivation(const std::vector<std::string> &arguments) override
    {
        const std::string message = hostcore::encodeActivation(arguments);
#ifdef Q_OS_WIN
        return hostwin::sendToLocalServer(_guard._serverName.toStdWString(), message);
#else
        // A local socket connects at once or not at all, and the message fits
        // in its buffer: nothing here waits for the other instance.
        QLocalSocket socket;
        socket.connectToServer(_guard._serverName, QIODevice::WriteOnly);
        if (socket.state() != QLocalSocket::ConnectedState)
            return false;
        const qint64 written = socket.write(message.data(), qint64(message.size()));
        socket.flush();
        const bool sent = written == qint64(message.size()) && socket.bytesToWrite() == 0;
        socket.disconnectFromServer();
        return sent;
#endif
    }

    void removeStaleServer() override { QLocalServer::removeServer(_guard._serverName); }

    void allowForegroundHandOff() override
    {
#ifdef Q_OS_WIN
        hostwin::allowAnyProcessToTakeForeground();
#endif
    }

    bool activateWindowByTitle() override
    {
#ifdef Q_OS_WIN
        return hostwin::activateWindowTitled(L"Halvora");
#else
        return false;
#endif
    }

private:
    InstanceGuard &_guard;
};

InstanceGuard::InstanceGuard(hostcore::InstanceLock lock, QString serverName, QObject *parent)
    : QObject(parent), _lock(lock), _serverName(std::move(serverName))
{
    connect(&_server, &QLocalServer::newConnection, this, &InstanceGuard::acceptConnections);
}

InstanceGuard::~InstanceGuard()
{
    _server.close();
}

QString InstanceGuard::defaultServerName()
{
    const QString name = QStringLiteral("halvora-") + userName();
#ifndef Q_OS_WIN
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(name + QStringLiteral(".instance"));
#endif
    return name;
}

hostcore::StartOutcome InstanceGuard::decide(const std::vector<std::string> &arguments)
{
    Ops ops(*this);
    const hostcore::StartOutcome outcome = hostcore::decideStart(ops, arguments);
    if (outcome.decision == hostcore::StartDecision::run && !outcome.listening)
        qCWarning(lcInstance) << "Later instances cannot reach this one:" << _server.errorString();
    return outcome;
}

void InstanceGuard::setWindow(QWidget *window)
{
    _window = window;
}

void InstanceGuard::acceptConnections()
{
    while (QLocalSocket *socket = _server.nextPendingConnection()) {
        socket->setParent(this);
        socket->setProperty("received", QByteArray());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readActivation(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            readActivation(socket);
            const QByteArray received = socket->property("received").toByteArray();
            socket->deleteLater();
            const auto arguments = hostcore::decodeActivation(received.toStdString());
            if (!arguments) {
                qCWarning(lcInstance) << "Ignored a message that is not an activation";
                return;
            }
            // The arguments may carry a sign-in callback: their count only.
            qCInfo(lcInstance) << "Activated by another instance with" << arguments->size() << "arguments";
            bringWindowToFront();
            QStringList list;
            for (const std::string &argument : *arguments)
                list << QString::fromStdString(argument);
            emit activated(list);
        });
    }
}

void InstanceGuard::readActivation(QLocalSocket *socket)
{
    QByteArray received = socket->property("received").toByteArray();
    received += socket->readAll();
    if (qsizetype(received.size()) > qsizetype(hostcore::kMaxActivationBytes)) {
        // Not one of ours: stop reading rather than hold on to it.
        socket->setProperty("received", QByteArray());
        socket->abort();
        return;
    }
    socket->setProperty("received", received);
}

void InstanceGuard::bringWindowToFront()
{
    if (_window)
        QtWindowManager::bringToFront(*_window);
}
