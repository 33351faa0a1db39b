#include "platform/network_transport.h"

#include "core/promise.h"
#include "core/http_failure.h"
#include "core/http_phase_timer.h"
#include "platform/no_cookie_jar.h"
#include "platform/one_shot_upload_device.h"

#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <utility>

namespace platform {

using core::HttpFailure;
using core::HttpFailureKind;

namespace {

struct DeleteLater {
    void operator()(QObject *object) const
    {
        if (object)
            object->deleteLater();
    }
};

// Our own descriptions: Qt's error strings may carry the full URL with its query.
HttpFailure networkFailure(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return HttpFailure(HttpFailureKind::connectionError, QStringLiteral("The connection was refused."));
    case QNetworkReply::RemoteHostClosedError:
        return HttpFailure(HttpFailureKind::connectionError, QStringLiteral("The server closed the connection."));
    case QNetworkReply::ContentReSendError:
        // The connection closed before the answer; the request went out once
        // and is not sent again on its own (see OneShotUploadDevice).
        return HttpFailure(HttpFailureKind::connectionError,
                           QStringLiteral("The server closed the connection before answering."));
    case QNetworkReply::HostNotFoundError:
        return HttpFailure(HttpFailureKind::connectionError, QStringLiteral("The server's host name was not found."));
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return HttpFailure(HttpFailureKind::connectionError, QStringLiteral("The network is not available."));
    case QNetworkReply::TimeoutError:
        return HttpFailure(HttpFailureKind::connectionError, QStringLiteral("The connection timed out."));
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return HttpFailure(HttpFailureKind::connectionError, QStringLiteral("The proxy could not be reached."));
    case QNetworkReply::SslHandshakeFailedError:
        return HttpFailure(HttpFailureKind::unknown, QStringLiteral("The secure connection could not be established."));
    case QNetworkReply::OperationCanceledError:
        return HttpFailure(HttpFailureKind::cancel, QStringLiteral("The request was cancelled."));
    default:
        return HttpFailure(HttpFailureKind::unknown,
                           QStringLiteral("The request failed (network error %1).").arg(int(error)));
    }
}

// The methods a server acts on: sent once, never again by Qt on its own.
bool changesData(const QByteArray &method)
{
    return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

HttpFailure timeoutFailure(HttpFailureKind kind, const core::HttpTimeouts &limits)
{
    switch (kind) {
    case HttpFailureKind::connectionTimeout:
        return HttpFailure(kind, QStringLiteral("The connection took longer than %1 ms and was aborted.").arg(limits.connectMs));
    case HttpFailureKind::sendTimeout:
        return HttpFailure(kind, QStringLiteral("Sending the request took longer than %1 ms and was aborted.").arg(limits.sendMs));
    default:
        return HttpFailure(kind,
                           QStringLiteral("Receiving the response took longer than %1 ms and was aborted.").arg(limits.receiveMs));
    }
}

// A name inside a quoted parameter of a part's Content-Disposition, as
// browsers send form fields: the double quote, the backslash and every
// control character (line breaks among them) percent-encoded, so a file
// name can neither end the quotes nor start a header of its own. Other
// characters go as UTF-8.
QString quotedParameter(const QString &value)
{
    QString escaped;
    escaped.reserve(value.size());
    for (const QChar c : value) {
        const char16_t unit = c.unicode();
        if (unit == u'"' || unit == u'\\' || unit < 0x20 || unit == 0x7F)
            escaped += QStringLiteral("%%1").arg(int(unit), 2, 16, QLatin1Char('0')).toUpper();
        else
            escaped += c;
    }
    return escaped;
}

QHttpMultiPart *buildMultipart(const core::HttpMultipart &multipart)
{
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto &part : multipart.parts) {
        QHttpPart httpPart;
        QString disposition = QStringLiteral("form-data; name=\"%1\"").arg(quotedParameter(part.name));
        if (!part.fileName.isEmpty())
            disposition += QStringLiteral("; filename=\"%1\"").arg(quotedParameter(part.fileName));
        httpPart.setRawHeader("Content-Disposition", disposition.toUtf8());
        if (!part.contentType.isEmpty())
            httpPart.setHeader(QNetworkRequest::ContentTypeHeader, part.contentType);
        // Every part refuses to be read twice, so the whole form goes out once.
        if (!part.filePath.isEmpty()) {
            auto file = std::make_unique<QFile>(part.filePath);
            if (!file->open(QIODevice::ReadOnly)) {
                delete multi;
                throw HttpFailure(HttpFailureKind::unknown, QStringLiteral("A file of the request could not be read."));
            }
            httpPart.setBodyDevice(new OneShotUploadDevice(std::move(file), multi));
        } else {
            httpPart.setBodyDevice(new OneShotUploadDevice(part.data, multi));
        }
        multi->append(httpPart);
    }
    return multi;
}

// Where Qt pools its connections: one queue per scheme, host and port.
QString serverOf(const QUrl &url)
{
    const int defaultPort = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    return url.scheme().toLower() + QStringLiteral("://") + url.host().toLower() + QLatin1Char(':')
           + QString::number(url.port(defaultPort));
}

// One request under way to its server, in the order requests went to it, for
// as long as it lives. Qt serves a server's requests in that order, at most
// `limit` at once: a request with `limit` or more older ones still under way
// waits in Qt's queue, and is taken up once enough of them have ended.
class UnderWay
{
public:
    UnderWay(std::shared_ptr<NetworkTransport::Lines> lines, QString server, int limit)
        : _lines(std::move(lines)), _server(std::move(server)), _limit(limit), _id(++_lines->lastId)
    {
        QList<NetworkTransport::Lines::Entry> &line = _lines->byServer[_server];
        _older = int(line.size());
        NetworkTransport::Lines::Entry entry;
        entry.id = _id;
        line.append(std::move(entry));
    }
    ~UnderWay()
    {
        auto it = _lines->byServer.find(_server);
        if (it == _lines->byServer.end())
            return;
        it->removeIf([this](const NetworkTransport::Lines::Entry &entry) { return entry.id == _id; });
        if (it->isEmpty()) {
            _lines->byServer.erase(it);
            return;
        }
        // The requests that have now moved up to a free place.
        QList<std::function<void()>> takenUp;
        for (qsizetype i = 0; i < it->size() && i < _limit; ++i)
            if ((*it)[i].onTakenUp)
                takenUp.append(std::exchange((*it)[i].onTakenUp, {}));
        for (const auto &tell : takenUp)
            tell();
    }
    UnderWay(const UnderWay &) = delete;
    UnderWay &operator=(const UnderWay &) = delete;

    // Whether the request has to wait behind older ones when it starts.
    bool waits() const { return _older >= _limit; }
    // Called once the requests ahead leave it a place; an empty function forgets.
    void whenTakenUp(std::function<void()> tell)
    {
        auto it = _lines->byServer.find(_server);
        if (it == _lines->byServer.end())
            return;
        for (NetworkTransport::Lines::Entry &entry : *it)
            if (entry.id == _id)
                entry.onTakenUp = std::move(tell);
    }

private:
    std::shared_ptr<NetworkTransport::Lines> _lines;
    QString _server;
    int _limit;
    quint64 _id;
    int _older = 0;
};

} // namespace

NetworkTransport::NetworkTransport(core::Scheduler &scheduler) : _scheduler(scheduler) {}

QNetworkAccessManager &NetworkTransport::manager()
{
    if (!_manager) {
        _manager = std::make_unique<QNetworkAccessManager>();
        _manager->setCookieJar(new NoCookieJar(_manager.get()));
        _manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    return *_manager;
}

NetworkTransport::~NetworkTransport() = default;

core::Task<core::TransportReply> NetworkTransport::send(core::TransportRequest request)
{
    // The caller's own cancel and the end of the account session it was sent
    // under stop the request alike.
    const std::shared_ptr<core::HttpCancelToken> stoppers[] = {request.cancelToken, request.sessionToken};
    for (const auto &stopper : stoppers) {
        if (stopper && stopper->isCancelled())
            throw HttpFailure(HttpFailureKind::cancel, QStringLiteral("The request was cancelled."));
    }

    UnderWay underWay(_lines, serverOf(request.url), requestsPerServerAtOnce);

    QNetworkRequest wire(request.url);
    wire.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[name, value] : request.headers.entries())
        wire.setRawHeader(name, value);

    QNetworkReply *raw = nullptr;
    if (request.multipart) {
        QHttpMultiPart *multi = buildMultipart(*request.multipart);
        raw = manager().sendCustomRequest(wire, request.method, multi);
        multi->setParent(raw);
    } else if (!request.body.isEmpty() || changesData(request.method)) {
        auto *body = new OneShotUploadDevice(request.body);
        raw = manager().sendCustomRequest(wire, request.method, body);
        body->setParent(raw);
    } else {
        raw = manager().sendCustomRequest(wire, request.method);
    }
    std::unique_ptr<QNetworkReply, DeleteLater> reply(raw);
    // The manager deletes its replies with itself: when this transport goes away
    // mid-request, the reply is gone by the time this coroutine resumes.
    const QPointer<QNetworkReply> alive(raw);

    core::VoidPromise finished;
    bool cancelled = false;
    core::HttpPhaseTimer phases(_scheduler, request.timeouts, [alive](HttpFailureKind) {
        if (alive)
            alive->abort();
    });

    QObject::connect(raw, &QNetworkReply::socketStartedConnecting, raw, [&phases] { phases.connecting(); });
    QObject::connect(raw, &QNetworkReply::uploadProgress, raw,
                     [&phases](qint64 sent, qint64 total) { phases.uploadProgress(sent, total); });
    QObject::connect(raw, &QNetworkReply::requestSent, raw, [&phases] { phases.requestSent(); });
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [&phases] { phases.responseActivity(); });
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [&phases](qint64, qint64) { phases.responseActivity(); });
    QObject::connect(raw, &QNetworkReply::finished, raw, [finished]() mutable { finished.resolve(); });

    int cancelListeners[] = {-1, -1};
    for (int i = 0; i < 2; ++i) {
        if (stoppers[i]) {
            cancelListeners[i] = stoppers[i]->onCancel([alive, &cancelled] {
                cancelled = true;
                if (alive)
                    alive->abort();
            });
        }
    }

    // With every connection to that server busy, Qt holds the request back
    // until one is free; that wait is no sign of an unreachable server. It is
    // timed from when Qt opens a connection for it, starts sending it, or has
    // a free place for it, whichever comes first: a server that never lets
    // the requests ahead through cannot keep it waiting for ever.
    const bool hasBody = request.multipart.has_value() || !request.body.isEmpty();
    if (underWay.waits()) {
        phases.queue(hasBody);
        std::function<void()> takenUp = [&phases] { phases.connecting(); };
        underWay.whenTakenUp(std::move(takenUp));
    } else {
        phases.start(hasBody);
    }
    if (raw->isFinished())
        finished.resolve();
    co_await finished.wait();

    underWay.whenTakenUp({});
    // Whether any of the request had gone out: a connection that fails from
    // then on may have carried it whole to the server.
    const bool wentOut = phases.phase() == core::HttpPhaseTimer::Phase::send
                         || phases.phase() == core::HttpPhaseTimer::Phase::receive;
    phases.finish();
    for (int i = 0; i < 2; ++i) {
        if (stoppers[i] && cancelListeners[i] >= 0)
            stoppers[i]->removeListener(cancelListeners[i]);
    }
    if (!alive) {
        (void)reply.release();
        throw HttpFailure(HttpFailureKind::cancel, QStringLiteral("The connection was closed before the answer arrived."));
    }
    QObject::disconnect(raw, nullptr, nullptr, nullptr);

    if (auto expired = phases.expired())
        throw timeoutFailure(*expired, request.timeouts);
    if (cancelled)
        throw HttpFailure(HttpFailureKind::cancel, QStringLiteral("The request was cancelled."));

    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        HttpFailure failure = networkFailure(raw->error());
        // A connection that was never made carried nothing, whatever the
        // wire reported of the body it had buffered.
        switch (raw->error()) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::BackgroundRequestNotAllowedError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyNotFoundError:
            failure.setRequestWentOut(false);
            break;
        case QNetworkReply::ContentReSendError:
            failure.setRequestWentOut(true);
            break;
        default:
            failure.setRequestWentOut(wentOut);
            break;
        }
        throw failure;
    }

    core::TransportReply out;
    out.status = status.toInt();
    for (const auto &[name, value] : raw->rawHeaderPairs())
        out.headers.add(name, value);
    out.body = raw->readAll();
    out.url = raw->url();
    co_return out;
}

} // namespace platform
