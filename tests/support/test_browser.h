#pragma once

// Plays the system browser in sign-in tests: follows the authorization address
// to the stand-in's Google (without following its redirect) and goes back to
// the application's loopback address, the way a browser would, or sends any
// request the test wants to that address.

#include "support/run_sync.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QUrl>

#include <memory>

namespace testing_support {

struct BrowserPage {
    int status = 0; // 0: no answer (refused, closed)
    QByteArray contentType;
    QByteArray body;
    QUrl location;
};

class TestBrowser
{
public:
    TestBrowser() { _network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy); }

    BrowserPage get(const QUrl &url)
    {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        std::unique_ptr<QNetworkReply> reply(_network.get(request));
        if (!spinUntil([&] { return reply->isFinished(); }, 5000))
            return {};
        BrowserPage page;
        page.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        page.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        page.body = reply->readAll();
        page.location = QUrl::fromEncoded(reply->rawHeader("Location"));
        return page;
    }

    // Follows Google's authorization page to where it sends the browser back.
    QUrl consent(const QUrl &authorizationUrl)
    {
        const BrowserPage page = get(authorizationUrl);
        return page.status == 302 ? page.location : QUrl();
    }

    // A connection that opens and says nothing, as browsers' speculative ones.
    std::unique_ptr<QTcpSocket> idleConnection(quint16 port)
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QStringLiteral("127.0.0.1"), port);
        spinUntil([&] { return socket->state() == QAbstractSocket::ConnectedState ||
                               socket->state() == QAbstractSocket::UnconnectedState; }, 5000);
        return socket;
    }

    // Whether anything still listens on the port.
    static bool accepts(quint16 port)
    {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        spinUntil([&] { return socket.state() == QAbstractSocket::ConnectedState ||
                               socket.state() == QAbstractSocket::UnconnectedState; }, 5000);
        return socket.state() == QAbstractSocket::ConnectedState;
    }

private:
    QNetworkAccessManager _network;
};

} // namespace testing_support
