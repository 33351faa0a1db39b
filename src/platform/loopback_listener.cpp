/*
 * Answers a browser's HTTP requests on the loopback address. accept() registers each socket with a
 * deadline, and read() gathers its bytes until the headers are complete, parses the request line
 * and writes the handler's reply. Until then the socket is in _connections, where drop() or
 * close() can end it; afterwards it belongs to no one and deletes itself on disconnect. A
 * connection serves one request, and a request body is not parsed.
 */
#include "platform/loopback_listener.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace platform {

namespace {

QString formDecode(QByteArray text)
{
    // Must come before the percent decoding: "a%2Bb+c" gives "a+b c", while the other order would
    // turn the encoded plus into a space as well.
    text.replace('+', ' ');
    return QUrl::fromPercentEncoding(text);
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

} // namespace

struct LoopbackListener::Connection {
    QByteArray buffer;
    core::TimerHandle timeout;
    bool answered = false;
};

bool LoopbackListener::Request::has(const QString &key) const
{
    for (const auto &pair : query)
        if (pair.first == key)
            return true;
    return false;
}

// The first of several equal keys wins. A missing key and an empty value both give an empty
// string; has() tells them apart.
QString LoopbackListener::Request::value(const QString &key) const
{
    for (const auto &pair : query)
        if (pair.first == key)
            return pair.second;
    return QString();
}

LoopbackListener::LoopbackListener(core::Scheduler &scheduler, QObject *parent)
    : QObject(parent), _scheduler(scheduler)
{
}

LoopbackListener::~LoopbackListener()
{
    close();
}

bool LoopbackListener::listen()
{
    close();
    _server = std::make_unique<QTcpServer>();
    // Port 0 lets the system choose a free one, which port() then reports.
    if (!_server->listen(QHostAddress::LocalHost, 0)) {
        _server.reset();
        return false;
    }
    connect(_server.get(), &QTcpServer::newConnection, this, &LoopbackListener::accept);
    return true;
}

quint16 LoopbackListener::port() const
{
    return _server ? _server->serverPort() : 0;
}

bool LoopbackListener::isListening() const
{
    return _server && _server->isListening();
}

void LoopbackListener::close()
{
    if (_server) {
        _server->close();
        _server.reset();
    }
    // The table is emptied first, and each socket is disconnected from this object before abort(),
    // whose disconnected signal would otherwise lead back into drop().
    const auto sockets = _connections.keys();
    _connections.clear();
    for (QTcpSocket *socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

void LoopbackListener::accept()
{
    // The server is tested on each round because read() may run the handler, and the handler may
    // close the listener.
    while (_server && _server->hasPendingConnections()) {
        QTcpSocket *socket = _server->nextPendingConnection();
        // Owned here: closing the server must not take an answer being written with it.
        socket->setParent(this);
        auto connection = std::make_shared<Connection>();
        QPointer<QTcpSocket> guarded(socket);
        connection->timeout = _scheduler.once(kRequestTimeoutMs, [this, guarded] {
            if (guarded)
                drop(guarded);
        });
        _connections.insert(socket, connection);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
        // Bytes that came before readyRead was connected would raise no signal here, so they are
        // read now.
        if (socket->bytesAvailable() > 0)
            read(socket);
    }
}

void LoopbackListener::drop(QTcpSocket *socket)
{
    // Only the call that finds the socket in the table ends it, so a timeout followed by a
    // disconnect does no harm.
    if (!_connections.remove(socket))
        return;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void LoopbackListener::read(QTcpSocket *socket)
{
    const auto it = _connections.find(socket);
    if (it == _connections.end())
        return;
    // This copy keeps the state alive after the entry leaves the table below.
    const std::shared_ptr<Connection> connection = it.value();
    if (connection->answered)
        return;
    connection->buffer += socket->readAll();
    if (connection->buffer.size() > kMaxRequestBytes) {
        drop(socket);
        return;
    }
    const qsizetype headersEnd = connection->buffer.indexOf("\r\n\r\n");
    // Headers may come in several pieces; the buffer keeps them until the next readyRead.
    if (headersEnd < 0)
        return;

    const QByteArray requestLine = connection->buffer.left(connection->buffer.indexOf("\r\n"));
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() != 3 || !parts[2].startsWith("HTTP/")) {
        drop(socket);
        return;
    }
    Request request;
    request.method = parts[0];
    const QByteArray target = parts[1];
    // "/cb?code=a%20b&x" gives the path "/cb" and the pairs "code" = "a b" and "x" = "".
    const qsizetype queryAt = target.indexOf('?');
    request.path = QUrl::fromPercentEncoding(queryAt < 0 ? target : target.left(queryAt));
    if (queryAt >= 0) {
        const QByteArray queryText = target.mid(queryAt + 1);
        for (const QByteArray &pair : queryText.split('&')) {
            if (pair.isEmpty())
                continue;
            const qsizetype equals = pair.indexOf('=');
            request.query.append({formDecode(equals < 0 ? pair : pair.left(equals)),
                                  equals < 0 ? QString() : formDecode(pair.mid(equals + 1))});
        }
    }

    connection->answered = true;
    connection->timeout.cancel();
    // Taken out of the table before the handler runs, so a close() from inside it does not abort
    // this socket.
    _connections.remove(socket);
    socket->disconnect(this);
    Reply reply;
    if (_handler)
        reply = _handler(request);
    else
        reply.status = 404;
    // The handler may have closed the listener (the decisive request); this
    // connection still gets its answer.
    QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    response += "Content-Type: " + reply.contentType + "\r\n";
    response += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    response += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
    response += reply.body;
    // The answer outlives the listener: the flow may end (and the listener go)
    // before the browser has read it.
    socket->setParent(nullptr);
    socket->write(response);
    // The socket itself is the context, so this still runs once the listener is gone. It hangs up
    // only when the whole answer has left the buffer.
    connect(socket, &QTcpSocket::bytesWritten, socket, [socket] {
        if (socket->bytesToWrite() == 0)
            socket->disconnectFromHost();
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

} // namespace platform
