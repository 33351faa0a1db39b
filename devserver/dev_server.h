#pragma once

#include "dev_chat.h"
#include "dev_faults.h"
#include "dev_firebase_identities.h"
#include "dev_identity_providers.h"
#include "dev_reply.h"
#include "dev_request.h"
#include "dev_sessions.h"
#include "dev_store.h"
#include "dev_tokens.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class DevHub;

// Recorded sessions of the demo practice's past appointments (dev_demo_recordings.cpp).
void seedDemoRecordings(DevSessions &sessions, const DevStore &store, qint64 nowUtcMs);
// The demo patient's earlier sessions that the AI assistant's answers cite
// (assistant_routes.cpp), with their transcripts and approved notes.
void seedAssistantHistory(DevSessions &sessions, const DevStore &store, qint64 nowUtcMs);

// The local stand-in for the back-end service: the token endpoint, the REST
// families and (later) the hubs, over Qt HttpServer on 127.0.0.1 only. Tests run
// it in-process on a free port; the `devserver` program runs it for `run`.
//
// Route families live in one file each (token_routes.cpp, account_routes.cpp, ...)
// and are registered from registerAllRoutes() in dev_routes.cpp.
class DevServer : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<DevReply(const DevRequest &)>;
    // Called only for requests with a valid bearer token, with the account it belongs to.
    using BearerHandler = std::function<DevReply(const DevRequest &, const DevUser &)>;

    // On the default clock (below).
    explicit DevServer(QObject *parent = nullptr);
    // On `nowUtcMs` (milliseconds since the epoch, UTC), from the start: the
    // demo practice is laid out around it.
    explicit DevServer(std::function<qint64()> nowUtcMs, QObject *parent = nullptr);
    ~DevServer() override;

    // The clock of the servers built without one from now on: the machine's,
    // unless a process chose another (the test support starts every stand-in
    // of a test at the test's moment, so none meets the machine's clock).
    // Null gives the machine's back.
    static void setDefaultClock(std::function<qint64()> nowUtcMs);

    // Listens on 127.0.0.1 (never on other interfaces); 0 picks a free port.
    // Gives the port, or 0 when it could not listen.
    quint16 listen(quint16 port = 0);
    quint16 port() const { return _port; }
    // "http://127.0.0.1:PORT/"
    QUrl baseUrl() const;
    QList<QHostAddress> listeningAddresses() const;

    // Routes. `pattern` is an absolute path whose "{name}" segments match any one
    // non-empty segment and reach the handler percent-decoded in `pathParams`.
    void route(const QByteArray &method, const QString &pattern, Handler handler);
    void routeWithBearer(const QByteArray &method, const QString &pattern, BearerHandler handler);

    // The account behind the request's bearer token, or the 401 reply to send.
    struct BearerCheck
    {
        std::optional<DevUser> user;
        DevReply refusal;
    };
    BearerCheck checkBearer(const DevRequest &request) const;

    // Real-time hubs on the same port: "<path>/negotiate" and the WebSocket at
    // `path`. addHub creates the hub once; hub() gives it, or null.
    DevHub &addHub(const QString &path);
    DevHub *hub(const QString &path) const;

    DevStore &store() { return _store; }
    // Recorded sessions, tramos, transcripts and notes.
    DevSessions &sessions() { return _sessions; }
    // Chat conversations and messages (seeded with the demo practice's).
    DevChat &chat() { return _chat; }
    DevTokens &tokens() { return _tokens; }
    // Firebase ID tokens accepted by the identity exchange.
    DevFirebaseIdentities &firebaseIdentities() { return _firebaseIdentities; }
    // Google, Apple and Firebase Authentication as the stand-in plays them.
    DevIdentityProviders &identityProviders() { return _identityProviders; }
    // Scripted troubles per path (rate limits, expired tokens, unanswered requests).
    DevFaults &faults() { return _faults; }
    // The back-end goes away, as a server that stopped or a cable pulled out:
    // it stops listening and closes every open connection, so a request or a
    // plain TCP probe meets a refused connection. With `forMs` above 0 it
    // comes back by itself after that many milliseconds of real time.
    void goAway(int forMs = 0);
    // Listens again on the same port.
    void comeBack();
    bool isAway() const { return _away; }

    // Requests held unanswered by faults().hold(), counted until dropped or
    // answered even when their client has given up; dropping them closes the
    // connections still open.
    int heldCount() const;
    // Held requests whose client still waits for the answer (a client that
    // gave up has closed its connection).
    int heldWaitingCount() const;
    void dropHeld();
    // Gives every held request `reply` at last (a test looks at the waiting state first).
    void answerHeld(const DevReply &reply);
    // Runs the routes of the held requests now and answers them in `order`
    // (indexes in the order they were held; empty: that order). Held requests
    // the order leaves out are closed unanswered.
    void releaseHeld(QList<int> order = {});
    // Answers of faults().delay() not yet due (also those whose client has
    // gone away meanwhile: theirs is dropped when it comes due).
    int delayedDueCount() const;

    // The server's clock (milliseconds since the epoch, UTC). Tests that run the
    // application on virtual time hand in the same time here. The demo
    // practice stays where the clock it was built on laid it out until
    // store().reset() lays it out again; a server that must meet its demo
    // at a moment from the start is built on that clock.
    void setClock(std::function<qint64()> nowUtcMs);
    qint64 nowUtcMs() const { return _nowUtcMs(); }

    // Test switches.
    void setTokenLifetimeSeconds(int seconds) { _tokens.setAccessLifetimeSeconds(seconds); }
    int tokenLifetimeSeconds() const { return _tokens.accessLifetimeSeconds(); }
    void revokeRefreshTokens() { _tokens.revokeRefreshTokens(); }
    void revokeAccessTokens() { _tokens.revokeAccessTokens(); }

    // Every request received, oldest first (at most the log limit; older ones drop).
    QList<DevRequest> requests() const { return _requests; }
    // The recorded requests whose path (as sent) equals `path`.
    QList<DevRequest> requestsTo(const QByteArray &path) const;
    void clearRequests() { _requests.clear(); }
    void setRequestLogLimit(int limit);

    // Writes "METHOD /path STATUS" to stderr for each request (never the query,
    // headers or body). Off by default.
    void setAccessLog(bool on) { _accessLog = on; }

signals:
    // After a request was recorded and answered.
    void requestHandled();

private:
    class Front;
    struct Route
    {
        QByteArray method;
        QStringList segments;
        Handler handler;
    };

    DevReply dispatch(DevRequest &request);
    // Finds the route and answers, without recording the request.
    DevReply route(DevRequest &request);
    void record(const DevRequest &request);
    // One line of the access log: method, path and the status, or "dropped" /
    // "held" for a request a fault switch took, so a person counts every copy.
    void logAccess(const DevRequest &request, const QByteArray &outcome) const;
    // A WebSocket upgrade request: nothing when a hub takes it, else the refusal.
    std::optional<DevReply> upgrade(DevRequest &request);
    void adoptWebSockets();

    std::unique_ptr<Front> _front;
    quint16 _port = 0;
    bool _away = false;
    QList<Route> _routes;
    std::map<QString, std::unique_ptr<DevHub>> _hubs;
    DevStore _store;
    DevSessions _sessions;
    DevChat _chat;
    DevTokens _tokens;
    DevFirebaseIdentities _firebaseIdentities;
    DevIdentityProviders _identityProviders;
    DevFaults _faults;
    std::function<qint64()> _nowUtcMs;
    QList<DevRequest> _requests;
    int _requestLogLimit = 1000;
    bool _accessLog = false;
};
