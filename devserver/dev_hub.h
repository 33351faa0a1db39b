#pragma once

#include "dev_reply.h"
#include "dev_request.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

class DevServer;
struct DevUser;
class QWebSocket;

// One real-time hub of the stand-in back-end, speaking the SignalR hub protocol
// with JSON over WebSockets at `path` on the server's port: negotiate, the
// handshake, hub methods with completions, groups, server-to-client messages
// and pings. The notes, chat and dictation hubs are each one DevHub with their
// own methods (see notes_hub_routes.cpp).
//
// Test controls drop connections, refuse new ones, script handshakes and raw
// frames, so clients can be driven through every road a real server can take.
class DevHub : public QObject
{
    Q_OBJECT

public:
    using Json = nlohmann::ordered_json;

    // What a hub method answers: a result (null for none) or an error text.
    struct Result {
        Json value;
        std::optional<QString> error;

        static Result ok(Json value = nullptr) { return {std::move(value), std::nullopt}; }
        static Result fail(const QString &error) { return {nullptr, error}; }
    };

    // The caller of a hub method.
    struct Caller {
        QString connectionId;
        QString userId;
    };
    using Method = std::function<Result(DevHub &hub, const Caller &caller, const Json &arguments)>;

    // An invocation as the hub received it, for tests.
    struct Invocation {
        QString connectionId;
        QString target;
        Json arguments;
    };

    DevHub(DevServer &server, QString path, QObject *parent = nullptr);
    ~DevHub() override;

    const QString &path() const { return _path; }

    // Hub methods, matched without regard to case as the protocol does.
    void addMethod(const QString &name, Method method);

    // Server-to-client messages (invocations without an id).
    void sendToAll(const QString &target, const Json &arguments);
    void sendToGroup(const QString &group, const QString &target, const Json &arguments);
    void sendToConnection(const QString &connectionId, const QString &target, const Json &arguments);

    // Groups ("rooms").
    void addToGroup(const QString &connectionId, const QString &group);
    void removeFromGroup(const QString &connectionId, const QString &group);
    QStringList groupMembers(const QString &group) const;
    QStringList groupsOf(const QString &connectionId) const;

    // Connections that finished the handshake, oldest first.
    QStringList connectionIds() const;
    // The account behind a connection, "" for an unknown one.
    QString userIdOf(const QString &connectionId) const;
    int connectionCount() const { return int(connectionIds().size()); }

    // ---- Test controls --------------------------------------------------------

    // Cuts every connection (or one) without a close message, as a network
    // failure would. The client sees its socket drop.
    void dropConnections();
    void dropConnection(const QString &connectionId);
    // Sends a close message, then closes the WebSocket.
    void closeConnections(const std::optional<QString> &error, bool allowReconnect);
    // While on, negotiate answers 503 and WebSocket upgrades are refused, so
    // starts and reconnects fail. `count` limits it to that many refusals
    // (negotiate requests); -1 refuses until switched off.
    void refuseConnections(int count = -1);
    void acceptConnections() { _refusals = 0; }
    // The next handshake is answered with exactly this text frame instead of
    // "{}" + separator (a handshake error, or records riding along).
    void scriptNextHandshake(const QString &frame) { _scriptedHandshake = frame; }
    // A raw text frame to one connection (split or merged records).
    void sendRawFrame(const QString &connectionId, const QString &frame);
    // While on, invocations are recorded and their methods run, but no
    // completion is sent back (a server that hangs).
    void holdCompletions(bool on) { _holdCompletions = on; }
    // A ping to every connection now.
    void pingAll();
    // Pings every `ms` of real time while connections exist; 0 stops them.
    void setPingIntervalMs(int ms);

    QList<Invocation> invocations() const { return _invocations; }
    void clearInvocations() { _invocations.clear(); }
    int pingsReceived() const { return _pingsReceived; }
    int negotiations() const { return _negotiations; }

    // Called by DevServer: the negotiate request, the upgrade check and the
    // socket that Qt hands over after an accepted upgrade.
    DevReply negotiate(const DevRequest &request, const DevUser &user);
    std::optional<DevReply> refuseUpgrade(const DevRequest &request) const;
    void adopt(std::unique_ptr<QWebSocket> socket);

signals:
    void connected(const QString &connectionId);
    void disconnected(const QString &connectionId);
    void invocationReceived(const QString &target);

private:
    struct Connection {
        QString id;
        QString token;
        QString userId;
        QWebSocket *socket = nullptr;
        bool handshaken = false;
        QString buffer;
        QSet<QString> groups;
    };

    void onText(const QString &token, const QString &text);
    void onClosed(const QString &token);
    void handleRecord(Connection &connection, const QString &record);
    void handleHandshake(Connection &connection, const QString &record);
    void sendRecord(Connection &connection, const Json &message);
    void send(Connection &connection, const QString &frame);
    Connection *byId(const QString &connectionId);
    const Connection *byId(const QString &connectionId) const;
    void forget(const QString &token);

    DevServer &_server;
    QString _path;
    QHash<QString, Method> _methods;
    // By connection token; the order of handshakes is kept in _order.
    QHash<QString, Connection> _connections;
    QStringList _order;
    QHash<QString, QStringList> _groups;
    QList<Invocation> _invocations;
    int _refusals = 0;
    int _pingsReceived = 0;
    int _negotiations = 0;
    std::optional<QString> _scriptedHandshake;
    bool _holdCompletions = false;
    QTimer _pingTimer;
};
