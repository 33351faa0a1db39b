/*
 * Runs the HTTP client against a fake transport and a fake clock, so requests stay inside the test
 * and delays pass when the clock is moved by hand. A test may set up replies first, then sends,
 * and compares the requests the transport recorded with what should have gone out.
 * TrailInterceptor logs the stages it passes and can resolve, reject or resend a failure, which
 * shows the order of the chain and which links were skipped. Where a client or session has to end
 * midway, start() leaves the request pending; elsewhere runSync() takes it to its end.
 */
#include "core/http_client.h"
#include "core/owner_gone.h"
#include "fakes/fake_scheduler.h"
#include "fakes/fake_transport.h"
#include "support/run_sync.h"

#include <QTest>

#include <memory>

using namespace core;
using testing_support::runSync;
using testing_support::spinUntil;
using testing_support::start;

namespace {

// Writes its name into a shared trail at every stage, then does what it was told.
class TrailInterceptor final : public HttpInterceptor
{
public:
    // What onError() does with a failure: hand it on, answer in its place, put another failure in
    // its place, or send the request once more.
    enum class OnError { pass, resolve, reject, resend };

    // The client has to be given for OnError::resend, which sends through it; the other modes
    // leave it unused. The trail is borrowed and must outlive the interceptor.
    TrailInterceptor(QString name, QStringList *trail, OnError onError = OnError::pass, HttpClient *client = nullptr)
        : _name(std::move(name)), _trail(trail), _onError(onError), _client(client)
    {
    }

    Task<HttpRequestStep> onRequest(HttpRequest request) override
    {
        _trail->append(_name + ":request");
        // Appends to the value instead of replacing it, so the header on the wire spells the order
        // of the links and shows a second pass as a repeat: AB for two links, ARAR after a resend.
        request.headers.set("X-Trail", request.headers.value("X-Trail") + _name.toUtf8());
        co_return HttpRequestStep::next(std::move(request));
    }

    Task<HttpResponseStep> onResponse(HttpResponse response, HttpRequest) override
    {
        _trail->append(_name + ":response");
        co_return HttpResponseStep::next(std::move(response));
    }

    Task<HttpErrorStep> onError(HttpFailure failure) override
    {
        _trail->append(_name + ":error");
        if (_onError == OnError::resolve) {
            HttpResponse answer;
            // A status in the 2xx range, in keeping with a resolved failure reaching the caller as
            // a success.
            answer.status = 299;
            answer.body = JsonDocument(Json{{"resolvedBy", _name.toStdString()}});
            co_return HttpErrorStep::resolve(std::move(answer));
        }
        if (_onError == OnError::reject)
            co_return HttpErrorStep::reject(HttpFailure(HttpFailureKind::unknown, _name + " refused"));
        // The extra marks a request that has been sent again. The resend passes through this same
        // chain, so without the mark a wire that keeps answering 401 would have this handler
        // resending for ever.
        if (_onError == OnError::resend && !failure.request().boolExtra(QStringLiteral("again"))) {
            HttpRequest again = failure.request();
            again.extras.insert(QStringLiteral("again"), true);
            // The outcome is kept in these two and returned after the handler has closed. One of
            // them is filled whenever execution gets past the try block, since any other exception
            // leaves the coroutine there.
            std::optional<HttpResponse> response;
            std::optional<HttpFailure> second;
            try {
                response.emplace(co_await _client->send(std::move(again)));
            } catch (const HttpFailure &f) {
                second.emplace(f);
            }
            if (response)
                co_return HttpErrorStep::resolve(std::move(*response));
            // Hands on the second failure and not the first, so the caller gets the request that
            // carried the mark.
            co_return HttpErrorStep::next(std::move(*second));
        }
        co_return HttpErrorStep::next(std::move(failure));
    }

private:
    QString _name;
    QStringList *_trail;
    OnError _onError;
    HttpClient *_client;
};

// The base has a path of its own, which lets the tests see that request paths are put under it and
// do not replace it. The two headers are the fixed ones that go out ahead of what a request adds.
HttpClient::Options options(QString base = QStringLiteral("http://api.test/root/"))
{
    return HttpClient::Options{QUrl(base), "application/json", HttpTimeouts{20000, 0, 60000},
                               HttpHeaders{{"Accept-Language", "es"}, {"X-Client-Platform", "mobile"}}};
}

} // namespace

class TestHttpClient : public QObject
{
    Q_OBJECT

private slots:
    void pathsWithAndWithoutLeadingSlashMeetUnderTheBasePath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // Ordinary URL resolution would let a path with a leading slash replace the base path and
        // lose root; here both spellings must end up under it.
        QTest::newRow("leading slash") << "/connect/token" << "http://api.test/root/connect/token";
        QTest::newRow("no slash") << "connect/token" << "http://api.test/root/connect/token";
        // The escaped slash has to stay escaped: decoded, it would split the one id into two path
        // segments, a and b.
        QTest::newRow("encoded id kept") << "api/app/pacientes/a%2Fb" << "http://api.test/root/api/app/pacientes/a%2Fb";
        QTest::newRow("space and accent encoded") << "api/app/x y/ñ" << "http://api.test/root/api/app/x%20y/%C3%B1";
    }
    void pathsWithAndWithoutLeadingSlashMeetUnderTheBasePath()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        // The clock, the wire and the client are declared in this order so that they are destroyed
        // in reverse, the client before the things it was built on.
        FakeScheduler time;
        FakeTransport wire(&time);
        HttpClient client(options(), wire, time);
        HttpRequest request;
        request.path = path;
        QCOMPARE(client.urlFor(request).toString(QUrl::FullyEncoded), expected);
    }

    void queryAndFormValuesAreEncodedSoPlusSurvives()
    {
        FakeScheduler time;
        FakeTransport wire(&time);
        HttpClient client(options(), wire, time);
        HttpParams query{{QStringLiteral("filtro"), QStringLiteral("C++ & más")}, {QStringLiteral("a"), QStringLiteral("1")}};
        runSync(client.post(QStringLiteral("/connect/token"),
                            HttpForm{{{QStringLiteral("username"), QStringLiteral("ana@x.uy")},
                                      {QStringLiteral("password"), QStringLiteral("p+ss w&rd=")}}},
                            query));
        QCOMPARE(wire.count(), 1);
        const auto &sent = wire.requests().first();
        // The pairs keep the order they were given in, and an ampersand inside a value is escaped
        // so that it does not start a new pair.
        QCOMPARE(sent.url.query(QUrl::FullyEncoded), QStringLiteral("filtro=C%2B%2B%20%26%20m%C3%A1s&a=1"));
        // In a form body a bare plus stands for a space, so p+ss has to travel as p%2Bss or the
        // password would arrive changed. The real space goes as %20.
        QCOMPARE(sent.body, QByteArray("username=ana%40x.uy&password=p%2Bss%20w%26rd%3D"));
        QCOMPARE(sent.headers.value("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    }

    void fixedHeadersComeFirstThenContentTypeThenTheCallersInTheirOrder()
    {
        FakeScheduler time;
        FakeTransport wire(&time);
        HttpClient client(options(), wire, time);
        HttpRequest request;
        request.method = "POST";
        request.path = QStringLiteral("x");
        request.body = Json{{"a", 1}};
        request.headers.set("X-Own", "1");
        request.headers.set("accept-language", "en"); // replaces in place, keeps the fixed position
        runSync(client.send(request));
        // The request names no content type; it follows from the JSON body and sits between the
        // fixed headers and X-Own. The replaced header also keeps its first spelling, since names
        // are matched without regard to case.
        const QList<QByteArray> expected{"Accept-Language", "X-Client-Platform", "Content-Type", "X-Own"};
        QCOMPARE(wire.requests().first().headers.names(), expected);
        QCOMPARE(wire.requests().first().headers.value("Accept-Language"), QByteArray("en"));
        QCOMPARE(wire.requests().first().body, QByteArray(R"({"a":1})"));
    }

    void statusesOutside2xxFailAsBadResponseWithTheResponse_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("fails");
        QTest::newRow("200") << 200 << false;
        QTest::newRow("204") << 204 << false;
        QTest::newRow("299") << 299 << false;
        QTest::newRow("302 never followed") << 302 << true;
        QTest::newRow("404") << 404 << true;
        QTest::newRow("500") << 500 << true;
    }
    void statusesOutside2xxFailAsBadResponseWithTheResponse()
    {
        QFETCH(int, status);
        QFETCH(bool, fails);
        FakeScheduler time;
        FakeTransport wire(&time);
        // The replies in all the rows carry a Location, so a client that followed one would send a
        // second request and break the count at the end.
        wire.enqueue(FakeTransport::Reply::json(status, Json{{"error", "x"}}).withHeader("Location", "/elsewhere"));
        HttpClient client(options(), wire, time);
        try {
            auto response = runSync(client.get(QStringLiteral("a")));
            // Getting here means that nothing was thrown, which is right only for the 2xx rows;
            // the handler below makes the opposite check.
            QVERIFY(!fails);
            QCOMPARE(response.status, status);
        } catch (const HttpFailure &failure) {
            QVERIFY(fails);
            QCOMPARE(failure.kind(), HttpFailureKind::badResponse);
            QVERIFY(failure.response().has_value());
            QCOMPARE(failure.response()->status, status);
            QVERIFY(failure.response()->body->toJson().at("error") == Json("x"));
            QCOMPARE(failure.request().path, QStringLiteral("a"));
        }
        QCOMPARE(wire.count(), 1);
    }

    void bodiesAreDecodedByTheirContentType()
    {
        FakeScheduler time;
        FakeTransport wire(&time);
        wire.enqueue(FakeTransport::Reply::json(200, Json{{"k", "v"}}));
        wire.enqueue(FakeTransport::Reply::text(400, "invalid_grant"));
        wire.enqueue(FakeTransport::Reply::empty(200));
        // The text is not JSON but is labelled as JSON, so the client is bound to try to parse it.
        auto notJson = FakeTransport::Reply::text(200, "{oops");
        notJson.headers.set("Content-Type", "application/json");
        wire.enqueue(notJson);
        HttpClient client(options(), wire, time);

        QVERIFY(runSync(client.get(QStringLiteral("a"))).body->toJson() == (Json{{"k", "v"}}));
        try {
            runSync(client.get(QStringLiteral("b")));
            QFAIL("a 400 must fail");
        } catch (const HttpFailure &failure) {
            // Plain text is held as a JSON string, so toJson() works for either content type, and
            // the failure still carries the body.
            QVERIFY(failure.response()->body->toJson() == Json("invalid_grant"));
        }
        // An empty reply gives no body at all, which callers have to tell apart from a JSON null
        // or an empty string.
        QVERIFY(!runSync(client.get(QStringLiteral("c"))).body.has_value());
        try {
            runSync(client.get(QStringLiteral("d")));
            QFAIL("unreadable JSON must fail");
        } catch (const HttpFailure &failure) {
            // The status was 200, so this is no badResponse: the failure comes from reading the
            // body.
            QCOMPARE(failure.kind(), HttpFailureKind::unknown);
        }
    }

    void interceptorsRunInTheOrderAddedAtEveryStage()
    {
        FakeScheduler time;
        FakeTransport wire(&time);
        wire.enqueue(FakeTransport::Reply::json(200, Json::object()));
        wire.enqueue(FakeTransport::Reply::json(500, Json::object()));
        HttpClient client(options(), wire, time);
        QStringList trail;
        client.addInterceptor(std::make_unique<TrailInterceptor>("A", &trail));
        client.addInterceptor(std::make_unique<TrailInterceptor>("B", &trail));

        runSync(client.get(QStringLiteral("ok")));
        // Responses run in the order of adding too, A before B, and not from the inside out as in
        // nested handlers.
        QCOMPARE(trail, (QStringList{"A:request", "B:request", "A:response", "B:response"}));
        QCOMPARE(wire.requests().first().headers.value("X-Trail"), QByteArray("AB"));

        trail.clear();
        QVERIFY_THROWS_EXCEPTION(HttpFailure, runSync(client.get(QStringLiteral("bad"))));
        // A 500 goes to the error stage alone; neither link's response handler leaves a mark.
        QCOMPARE(trail, (QStringList{"A:request", "B:request", "A:error", "B:error"}));
    }

    void anErrorHandlerResolvesOrRejectsAndLaterHandlersAreSkipped()
    {
        FakeScheduler time;
        FakeTransport wire(&time);
        // The wire fails each request, so the success below can only come from the interceptor.
        wire.setResponder([](const TransportRequest &, int) { return FakeTransport::Reply::json(503, Json::object()); });
        HttpClient resolving(options(), wire, time);
        QStringList trail;
        resolving.addInterceptor(std::make_unique<TrailInterceptor>("A", &trail, TrailInterceptor::OnError::resolve));
        resolving.addInterceptor(std::make_unique<TrailInterceptor>("B", &trail));
        const HttpResponse resolved = runSync(resolving.get(QStringLiteral("x")));
        QVERIFY(resolved.body->toJson().at("resolvedBy") == Json("A"));
        // A's mark being the last shows that neither B's error handler nor a response handler ran
        // once the failure was resolved.
        QCOMPARE(trail.last(), QStringLiteral("A:error"));

        HttpClient rejecting(options(), wire, time);
        trail.clear();
        rejecting.addInterceptor(std::make_unique<TrailInterceptor>("A", &trail, TrailInterceptor::OnError::reject));
        rejecting.addInterceptor(std::make_unique<TrailInterceptor>("B", &trail));
        try {
            runSync(rejecting.get(QStringLiteral("x")));
            QFAIL("must reject");
        } catch (const HttpFailure &failure) {
            // The caller gets the failure that A made in place of the 503 from the wire.
            QCOMPARE(failure.message(), QStringLiteral("A refused"));
        }
        QVERIFY(!trail.contains(QStringLiteral("B:error")));
    }

    void aResendRunsTheWholeChainWithTheSameExtras()
    {
        FakeScheduler time;
        FakeTransport wire(&time);
        wire.enqueue(FakeTransport::Reply::json(401, Json::object()));
        wire.enqueue(FakeTransport::Reply::json(200, Json{{"second", true}}));
        HttpClient client(options(), wire, time);
        QStringList trail;
        client.addInterceptor(std::make_unique<TrailInterceptor>("A", &trail));
        // R comes after A, so A has already seen the failure and passed it on when R resends. The
        // client owns R and R points back to it, which is fine while R acts only during a send.
        client.addInterceptor(
            std::make_unique<TrailInterceptor>("R", &trail, TrailInterceptor::OnError::resend, &client));
        HttpRequest request;
        request.path = QStringLiteral("x");
        request.extras.insert(QStringLiteral("mine"), 7);
        const HttpResponse response = runSync(client.send(request));
        QVERIFY(response.body->toJson().at("second") == Json(true));
        QCOMPARE(wire.count(), 2);
        // The re-send went through the request stage again: each link wrote its
        // mark a second time onto the headers the failed request carried.
        QCOMPARE(trail, (QStringList{"A:request", "R:request", "A:error", "R:error", "A:request", "R:request",
                                     "A:response", "R:response"}));
        QCOMPARE(wire.requests().at(1).headers.value("X-Trail"), QByteArray("ARAR"));
    }

    void aResendsFailureCarriesItsOwnExtras()
    {
        FakeScheduler time;
        FakeTransport wire(&time);
        wire.setResponder([](const TransportRequest &, int) { return FakeTransport::Reply::json(401, Json::object()); });
        HttpClient client(options(), wire, time);
        QStringList trail;
        client.addInterceptor(
            std::make_unique<TrailInterceptor>("R", &trail, TrailInterceptor::OnError::resend, &client));
        try {
            runSync(client.get(QStringLiteral("x")));
            QFAIL("must fail");
        } catch (const HttpFailure &failure) {
            // The mark is set on the resent copy alone, so finding it proves that the caller got
            // the second failure and not the first.
            QVERIFY(failure.request().boolExtra(QStringLiteral("again")));
        }
        // R meets a failure twice: it resends after the first 401, then finds the mark on the
        // second and hands the failure on, so the count stops at two.
        QCOMPARE(wire.count(), 2);
    }

    void wireFailuresKeepTheirKindAndCarryTheRequest()
    {
        FakeScheduler time;
        FakeTransport wire(&time);
        wire.enqueue(FakeTransport::Reply::failed(HttpFailureKind::connectionError, QStringLiteral("refused")));
        HttpClient client(options(), wire, time);
        try {
            runSync(client.get(QStringLiteral("/x")));
            QFAIL("must fail");
        } catch (const HttpFailure &failure) {
            QCOMPARE(failure.kind(), HttpFailureKind::connectionError);
            // Nothing came back from the wire, so there is no response to read; code that handles
            // failures has to check for one first.
            QVERIFY(!failure.response());
            QCOMPARE(failure.request().path, QStringLiteral("/x"));
            QCOMPARE(QString::fromUtf8(failure.what()), QStringLiteral("HttpFailure [connectionError]: refused"));
        }
    }

    void aRequestThatOutlivesItsClientEndsWithoutTouchingIt_data()
    {
        QTest::addColumn<bool>("failing");
        QTest::newRow("answer") << false;
        QTest::newRow("wire failure") << true;
    }

    void aRequestThatOutlivesItsClientEndsWithoutTouchingIt()
    {
        QFETCH(bool, failing);
        FakeScheduler time;
        FakeTransport wire(&time);
        FakeTransport::Reply reply = failing ? FakeTransport::Reply::failed(HttpFailureKind::connectionError)
                                             : FakeTransport::Reply::json(200, Json{{"ok", true}});
        // Keeps the request under way, so that the client can be destroyed before the reply is due
        // at 1000 ms on the fake clock.
        reply.delayMs = 1000;
        wire.enqueue(reply);
        QStringList trail;
        auto client = std::make_unique<HttpClient>(options(), wire, time);
        client->addInterceptor(std::make_unique<TrailInterceptor>(QStringLiteral("a"), &trail));
        auto outcome = testing_support::start(client->get(QStringLiteral("/slow")));
        QVERIFY(!outcome->done);
        // The request's coroutine is still suspended here. The clock, the wire and the trail live
        // on, while the client and its interceptor are gone when the reply arrives.
        client.reset();
        time.advance(1000);
        QVERIFY(testing_support::spinUntil([&] { return outcome->done; }));
        // Neither the client nor its interceptors are reached after it is gone.
        QCOMPARE(trail, QStringList{QStringLiteral("a:request")});
        try {
            // Both rows must end the same way: OwnerGone takes the place of the good reply as well
            // as of the connection failure, so the awaiting side is told instead of being left to
            // wait.
            std::rethrow_exception(outcome->error);
        } catch (const OwnerGone &) {
        } catch (...) {
            QFAIL("a request whose client is gone ends with OwnerGone");
        }
    }

    void clientLimitsApplyUnlessARequestNamesItsOwn()
    {
        FakeScheduler time;
        FakeTransport wire(&time);
        HttpClient client(options(), wire, time);
        HttpRequest request;
        request.path = QStringLiteral("tramo");
        request.timeouts.sendMs = 90000;
        request.timeouts.receiveMs = 90000;
        runSync(client.send(request));
        runSync(client.get(QStringLiteral("plain")));
        // Limits are merged one by one: the request names only send and receive, the second and
        // third values, so the first stays at the client's 20000. The plain request names none and
        // gets 20000, 0 and 60000.
        QCOMPARE(wire.requests().at(0).timeouts, (HttpTimeouts{20000, 90000, 90000}));
        QCOMPARE(wire.requests().at(1).timeouts, (HttpTimeouts{20000, 0, 60000}));
    }

    void whatComesBackForAnEndedAccountSessionEndsAsACancel_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("wireFails");
        QTest::addColumn<bool>("outlivesSession");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("an answer") << 200 << false << false << true;
        QTest::newRow("a refusal") << 500 << false << false << true;
        // The status is not used when the wire itself fails, hence the 0.
        QTest::newRow("a dropped connection") << 0 << true << false << true;
        // A request marked outlivesSession is exempt from the cancel and still gets its 200 after
        // the session has changed.
        QTest::newRow("work kept for its account") << 200 << false << true << false;
    }
    void whatComesBackForAnEndedAccountSessionEndsAsACancel()
    {
        QFETCH(int, status);
        QFETCH(bool, wireFails);
        QFETCH(bool, outlivesSession);
        QFETCH(bool, cancelled);
        FakeScheduler time;
        // This wire knows nothing of cancelling: the answer arrives anyway.
        FakeTransport wire(&time);
        wire.enqueue((wireFails ? FakeTransport::Reply::failed(HttpFailureKind::connectionError)
                                : FakeTransport::Reply::json(status, Json{{"patient", "first account's"}}))
                         .after(100));
        // The client is given a pointer to it, so it is declared first and outlives the client.
        SessionScope sessions;
        HttpClient client(options(), wire, time);
        client.setSessionScope(&sessions);
        HttpRequest request;
        request.path = QStringLiteral("api/app/pacientes");
        request.outlivesSession = outlivesSession;
        const auto pending = start(client.send(std::move(request)));
        // One session ends and the next begins while the reply is still 100 ms away. A check that
        // asked only whether some session is open would let the first account's data through to
        // the second, so the request has to remember which session it was sent in.
        sessions.end();
        sessions.begin();
        time.advance(100);
        QVERIFY(spinUntil([&] { return pending->done; }));
        // The kept request ends without an error, and isCancelledFailure() has to give false for
        // that too.
        QCOMPARE(isCancelledFailure(pending->error), cancelled);
        if (!cancelled)
            QCOMPARE(pending->value->status, 200);
    }

    void aRequestSentBetweenSessionsNeverReachesTheWire()
    {
        FakeScheduler time;
        FakeTransport wire(&time);
        SessionScope sessions;
        HttpClient client(options(), wire, time);
        client.setSessionScope(&sessions);
        // No begin() follows yet, so the request below is sent while no session is open.
        sessions.end();
        const auto refused = start(client.get(QStringLiteral("api/app/pacientes")));
        QVERIFY(spinUntil([&] { return refused->done; }));
        QVERIFY(isCancelledFailure(refused->error));
        // The count is what tells a refusal from a late cancel: a request dropped only after its
        // reply would end with the same failure.
        QCOMPARE(wire.count(), 0);
        sessions.begin();
        // The same client sends again once a session has begun, so an earlier refusal must leave
        // nothing behind in it.
        runSync(client.get(QStringLiteral("api/app/pacientes")));
        QCOMPARE(wire.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestHttpClient)
#include "test_http_client.moc"
