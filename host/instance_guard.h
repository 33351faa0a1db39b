#pragma once

#include "host/core/start_decision.h"

#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class QLocalSocket;
class QWidget;

// Keeps the program to one instance per user. A later instance hands its
// arguments to this one through a per-user local server and exits; this one
// then brings its window to the front. On Windows the named mutex
// "Local\Halvora.SingleInstance" decides which instance runs; elsewhere the
// server alone does.
class InstanceGuard final : public QObject
{
    Q_OBJECT

public:
    // `lock`: what the system lock said (taken before the application object
    // existed), or notUsed where there is none.
    explicit InstanceGuard(hostcore::InstanceLock lock, QString serverName = defaultServerName(),
                           QObject *parent = nullptr);
    ~InstanceGuard() override;

    hostcore::StartOutcome decide(const std::vector<std::string> &arguments);

    // The window that later instances bring to the front.
    void setWindow(QWidget *window);

    QString serverName() const { return _serverName; }
    bool isListening() const { return _server.isListening(); }

    // "halvora-<user>"; on Linux a path in the user's own runtime folder
    // when there is one, so no other user can take or read it.
    static QString defaultServerName();

signals:
    // Another instance was started; the window is already in front.
    void activated(QStringList arguments);

private:
    class Ops;

    void acceptConnections();
    void readActivation(QLocalSocket *socket);
    void bringWindowToFront();

    hostcore::InstanceLock _lock;
    QString _serverName;
    QLocalServer _server;
    QPointer<QWidget> _window;
};
