#pragma once

#include "app_export.h"
#include "core/scheduler.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace platform {

// A one-purpose HTTP listener on the IPv4 loopback address (never any other
// interface) for the browser's return from a sign-in. A connection counts only
// once its request line and headers have arrived (browsers open speculative
// connections that never send anything); each has 5 s and 8 KiB for that.
// Every request is answered with the handler's reply and the connection
// closed. `close` stops listening and drops every connection, so a later
// connect is refused.
class APP_EXPORT LoopbackListener : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kRequestTimeoutMs = 5000;
    static constexpr int kMaxRequestBytes = 8 * 1024;

    struct Request {
        QByteArray method;
        QString path;
        // Query parameters, decoded as forms are, in order.
        QList<QPair<QString, QString>> query;

        bool has(const QString &key) const;
        QString value(const QString &key) const;
    };

    struct Reply {
        int status = 200;
        QByteArray contentType = "text/html; charset=utf-8";
        QByteArray body;
    };

    using Handler = std::function<Reply(const Request &)>;

    explicit LoopbackListener(core::Scheduler &scheduler, QObject *parent = nullptr);
    ~LoopbackListener() override;

    // Binds 127.0.0.1 on a free port; false when that fails.
    bool listen();
    quint16 port() const;
    bool isListening() const;
    void setHandler(Handler handler) { _handler = std::move(handler); }
    void close();

private:
    struct Connection;
    void accept();
    void read(QTcpSocket *socket);
    void drop(QTcpSocket *socket);

    core::Scheduler &_scheduler;
    std::unique_ptr<QTcpServer> _server;
    QHash<QTcpSocket *, std::shared_ptr<Connection>> _connections;
    Handler _handler;
};

} // namespace platform
