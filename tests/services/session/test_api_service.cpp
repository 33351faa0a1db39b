/*
 * Checks the HTTP layer shared by the API services: resending after rate limits, fixed headers and
 * time limits, UTC marks on timestamps, and the Spanish text shown for each failure. Cases about
 * exact times and headers use a scripted FakeTransport; the "overLoopback" ones and the table of
 * failures use the real NetworkTransport against a DevServer. Both run on a FakeScheduler, so no
 * wait passes until a test advances the clock. The usual path is to prepare the replies, start the
 * call, move the time, spin until the call is done, then inspect its value or error.
 */
#include "core/base_view_model.h"
#include "core/stable_hash.h"
#include "dev_server.h"
#include "platform/network_transport.h"
#include "fakes/fake_scheduler.h"
#include "fakes/fake_transport.h"
#include "services/session/api_service.h"
#include "services/templates/plantillas_nota_api_service.h"
#include "support/log_capture.h"
#include "support/run_sync.h"

#include <QRegularExpression>

#include <QTest>

using namespace core;
using testing_support::runSync;
using testing_support::spinUntil;
using testing_support::start;

// Lets an HttpFailure travel in a QVariant, as the "failure" column of the message table and its
// QFETCH require.
Q_DECLARE_METATYPE(core::HttpFailure)

namespace {

// One read of a record over the frame, as the API services make them.
core::Task<> readPlantillas(ApiService &api)
{
    // The service lives in this coroutine's frame, so it lasts until list() has finished. `api` is
    // only a reference: the caller must keep it alive until the task is done.
    PlantillasNotaApiService plantillas(api);
    co_await plantillas.list();
}

// Why `text` is not a plain Spanish sentence a person can act on; empty when it is.
QString plainSpanishProblem(const QString &text)
{
    // Matching is case-sensitive, which is why "The" and "the" are both listed. Any run of three
    // digits counts as technical, so a status such as 404 is caught even without the word "status"
    // beside it.
    static const QRegularExpression technical(
        QStringLiteral("\\b(badResponse|unknown|connectionError|connectionTimeout|sendTimeout|receiveTimeout|cancel|"
                       "status|code|HTTP|JSON|body|response|request|failed|valid|The|the|not|null)\\b|[0-9]{3}|[()\\[\\]{}_]"));
    const QRegularExpressionMatch match = technical.match(text);
    if (match.hasMatch())
        return QStringLiteral("technical or English: \"") + match.captured(0) + QLatin1Char('"');
    // The order matters for an empty text: it does not end in a full stop, so the test stops there
    // and front(), which needs at least one character, is not called.
    if (!text.endsWith(QLatin1Char('.')) || !text.front().isUpper())
        return QStringLiteral("not a sentence");
    // The text must contain one of these instructions as a whole word: the lookahead lets "Esperá"
    // count but not "Esperás". A new message with another verb needs that verb added here.
    static const QRegularExpression whatToDo(
        QStringLiteral("\\b(Intentá|intentá|Revisá|revisá|Actualizá|Esperá|Probá|Cerrá|cerrá|volvé)(?!\\w)"),
        QRegularExpression::UseUnicodePropertiesOption);
    if (!whatToDo.match(text).hasMatch())
        return QStringLiteral("says nothing to do");
    return QString();
}

// Looks for `part` as a case-sensitive piece of any single captured line; text split over two
// lines is not found.
bool logMentions(const testing_support::LogCapture &log, const QString &part)
{
    for (const QString &line : log.lines())
        if (line.contains(part))
            return true;
    return false;
}

// Builds the failure of an answered request, always with status 400. `message` is the transport's
// own text, given so that a case can prove it is not shown.
HttpFailure failureWithBody(const Json &body, QString message = {})
{
    HttpResponse response;
    response.status = 400;
    response.body = JsonDocument(body);
    return HttpFailure(HttpFailureKind::badResponse, std::move(message), response);
}

// The order of the members matters: `wire` keeps a pointer to `time`, and `api` is built on both,
// so they must be made before it and destroyed after it. Sharing one clock is what lets the send
// times recorded by the wire be compared with the retry waits. The address appears in the recorded
// URLs, while the answers come from the fake wire.
struct Fixture {
    FakeScheduler time;
    FakeTransport wire{&time};
    ApiService api{QUrl(QStringLiteral("http://127.0.0.1:9/")), wire, time, time};
};

} // namespace

class TestApiService : public QObject
{
    Q_OBJECT

private slots:
    void fnvHashIsTheStandardOne()
    {
        // Published FNV-1a 32-bit test vectors: the jitter must not change between
        // runs, builds or platforms.
        QCOMPARE(fnv1a32(QByteArray()), 0x811c9dc5u);
        // One step by hand: the start value 0x811c9dc5 XOR 0x61 is 0x811c9da4, and that times the
        // prime 0x01000193, kept to 32 bits, is 0xe40c292c.
        QCOMPARE(fnv1a32(QByteArray("a")), 0xe40c292cu);
        QCOMPARE(fnv1a32(QByteArray("foobar")), 0xbf9cf968u);
    }

    // Every send is answered with 429, so the call uses up its resends. The wait before resend n,
    // counted from 0, is 1100 + 400 * n ms plus a jitter taken from the path.
    void rateLimitedRequestWaitsGrowingPausesAndGivesUpAfterThreeResends()
    {
        Fixture f;
        f.wire.setResponder([](const TransportRequest &, int) { return FakeTransport::Reply::json(429, Json::object()); });
        auto outcome = start(f.api.client().get(QStringLiteral("/api/app/agenda")));
        // Enough for all three waits at once: with the largest jitter, 349, they are 1449, 1849
        // and 2249 ms, 5547 in total.
        f.time.advance(10'000);
        QVERIFY(spinUntil([&] { return outcome->done; }));

        // The first send and three resends.
        QCOMPARE(f.wire.count(), 4);
        const int j = ApiService::rateLimitJitter(QStringLiteral("/api/app/agenda"));
        // The jitter is the path's hash modulo 350, so it lies between 0 and 349 and is the same
        // for each resend of one path. That is why the same `j` is added to all three gaps below.
        QCOMPARE(j, int(fnv1a32(QByteArray("/api/app/agenda")) % 350));
        const auto &at = f.wire.sentAt();
        QCOMPARE(at[1] - at[0], 1100 + j);
        QCOMPARE(at[2] - at[1], 1500 + j);
        QCOMPARE(at[3] - at[2], 1900 + j);
        try {
            std::rethrow_exception(outcome->error);
        } catch (const HttpFailure &failure) {
            QCOMPARE(failure.kind(), HttpFailureKind::badResponse);
            QCOMPARE(failure.response()->status, 429);
            // The count travels with the request itself and holds the resends, not the sends: 3
            // here, though the wire saw 4.
            QCOMPARE(failure.request().intExtra(QStringLiteral("rateRetries")), 3);
        }
    }

    // Stops the clock one millisecond short of the wait and then adds that millisecond. The call
    // must be pending with one send at the first stop and finished with two after the second.
    void theRetryWaitIsATimerNotABlockingSleep()
    {
        Fixture f;
        f.wire.setResponder([](const TransportRequest &, int index) {
            return index == 0 ? FakeTransport::Reply::json(429, Json::object()) : FakeTransport::Reply::json(200, Json::object());
        });
        auto outcome = start(f.api.client().get(QStringLiteral("x")));
        // The jitter comes from the path of the resolved URL, so the wait for the relative "x" is
        // computed from "/x", with its slash.
        const qint64 wait = ApiService::rateLimitDelayMs(0, QStringLiteral("/x"));
        f.time.advance(wait - 1);
        QVERIFY(!outcome->done);
        QCOMPARE(f.wire.count(), 1);
        f.time.advance(1);
        QVERIFY(spinUntil([&] { return outcome->done; }));
        QVERIFY(!outcome->error); // the caller never sees the 429
        QCOMPARE(f.wire.count(), 2);
    }

    // A 302 counts as a rate limit when its Location carries httpStatusCode=429. Any other
    // redirect is neither followed nor resent: it fails after one send.
    void redirectsCountAsRateLimitOnlyWhenTheLocationSaysSo_data()
    {
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<int>("sends");
        QTest::newRow("throttle page") << QByteArray("/error?httpStatusCode=429&x=1") << 2;
        QTest::newRow("any other place") << QByteArray("/login") << 1;
        QTest::newRow("no location") << QByteArray() << 1;
    }
    void redirectsCountAsRateLimitOnlyWhenTheLocationSaysSo()
    {
        QFETCH(QByteArray, location);
        QFETCH(int, sends);
        Fixture f;
        f.wire.setResponder([location](const TransportRequest &, int index) {
            // A second send gets a 200, so a call that ends without error proves that the redirect
            // was answered by resending.
            if (index > 0)
                return FakeTransport::Reply::json(200, Json{{"ok", true}});
            auto reply = FakeTransport::Reply::empty(302);
            // The empty row stands for a reply with no Location header at all, not for one with an
            // empty value.
            if (!location.isEmpty())
                reply.withHeader("Location", location);
            return reply;
        });
        auto outcome = start(f.api.tokenClient().get(QStringLiteral("api/auth/apple/start")));
        // Covers the one wait a throttled row needs, at most 1100 + 349 = 1449 ms.
        f.time.advance(5'000);
        QVERIFY(spinUntil([&] { return outcome->done; }));
        QCOMPARE(f.wire.count(), sends);
        if (sends == 1) {
            QVERIFY(outcome->error);
            try {
                std::rethrow_exception(outcome->error);
            } catch (const HttpFailure &failure) {
                // The refused redirect looks like any other bad status, with its response kept, so
                // callers can still read the 302.
                QCOMPARE(failure.kind(), HttpFailureKind::badResponse);
                QCOMPARE(failure.response()->status, 302);
            }
        } else {
            QVERIFY(!outcome->error);
        }
    }

    void requestsWaitingForRetriesKeepTheirOwnCounters()
    {
        Fixture f;
        // "a" is throttled once, "b" twice; both wait at the same time.
        QMap<QString, int> throttles{{QStringLiteral("/a"), 1}, {QStringLiteral("/b"), 2}};
        f.wire.setResponder([&throttles](const TransportRequest &request, int) {
            // The reference makes the count last between calls, and the test comes before the
            // decrement: "/b" starts at 2, is refused at 2 and at 1, and passes at 0. The map is
            // captured by reference and must outlive both calls.
            int &left = throttles[request.url.path()];
            if (left-- > 0)
                return FakeTransport::Reply::json(429, Json::object());
            return FakeTransport::Reply::json(200, Json::object());
        });
        auto a = start(f.api.client().get(QStringLiteral("a")));
        auto b = start(f.api.client().get(QStringLiteral("b")));
        f.time.advance(10'000);
        QVERIFY(spinUntil([&] { return a->done && b->done; }));
        QVERIFY(!a->error);
        QVERIFY(!b->error);
        // One more send than refusals for each path: 1 + 1 for "/a" and 2 + 1 for "/b".
        QCOMPARE(f.wire.countPath(QStringLiteral("/a")), 2);
        QCOMPARE(f.wire.countPath(QStringLiteral("/b")), 3);
    }

    // The JSON client and the token client must look the same to the server: same header names in
    // the same order and same time limits. Only the type of the content differs.
    void bothClientsSendTheFixedHeadersInOrderAndShareTheLimits()
    {
        Fixture f;
        runSync(f.api.client().post(QStringLiteral("/api/app/x"), Json{{"a", 1}}));
        runSync(f.api.tokenClient().post(QStringLiteral("connect/token"), HttpForm{{{QStringLiteral("k"), QStringLiteral("v")}}}));
        const QList<QByteArray> jsonOrder{"Accept-Language", "X-Client-Platform", "ngrok-skip-browser-warning",
                                          "Content-Type"};
        QCOMPARE(f.wire.requests().at(0).headers.names(), jsonOrder);
        QCOMPARE(f.wire.requests().at(0).headers.value("Accept-Language"), QByteArray("es"));
        QCOMPARE(f.wire.requests().at(0).headers.value("X-Client-Platform"), QByteArray("mobile"));
        QCOMPARE(f.wire.requests().at(0).headers.value("ngrok-skip-browser-warning"), QByteArray("true"));
        // names() gives the headers in the order they were set, so a header added, removed or
        // moved in either client breaks this comparison.
        QCOMPARE(f.wire.requests().at(1).headers.names(), jsonOrder);
        QCOMPARE(f.wire.requests().at(1).headers.value("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        const HttpTimeouts limits{ApiService::connectTimeoutMs, 0, ApiService::receiveTimeoutMs};
        QCOMPARE(f.wire.requests().at(0).timeouts, limits);
        QCOMPARE(f.wire.requests().at(1).timeouts, limits);
        // "connect/token" has no leading slash and is resolved against the base address, which
        // ends in one.
        QCOMPARE(f.wire.requests().at(1).url.toString(), QStringLiteral("http://127.0.0.1:9/connect/token"));
    }

    // The server's words come first: error.message, then error.details if the message is missing
    // or null, then error_description, then an `error` that is itself a string. If none gives
    // text, an answered request gets a sentence chosen by its status, and an unanswered one a
    // sentence chosen by its kind.
    void messageFromFollowsItsRulesInOrder_data()
    {
        QTest::addColumn<HttpFailure>("failure");
        QTest::addColumn<QString>("expected");
        // A 400 without words of its own: what the therapist can do about it.
        const QString refused =
            QStringLiteral("El servidor no aceptó la solicitud. Revisá lo que escribiste e intentá de nuevo.");

        QTest::newRow("error.message")
            << failureWithBody(Json{{"error", {{"message", "El turno ya no existe."}, {"details", "d"}}}})
            << "El turno ya no existe.";
        QTest::newRow("error.details when message is missing")
            << failureWithBody(Json{{"error", {{"details", "Detalle del servidor"}}}}) << "Detalle del servidor";
        // Null is treated as missing, so details is used. The empty string in the next row is
        // different: it counts as a message that was given, and details is passed over.
        QTest::newRow("error.details when message is null")
            << failureWithBody(Json{{"error", {{"message", nullptr}, {"details", "Detalle"}}}}) << "Detalle";
        QTest::newRow("empty message does not fall back to details")
            << failureWithBody(Json{{"error", {{"message", ""}, {"details", "Detalle"}}}, {"error_description", "Desc"}})
            << "Desc";
        // Neither the details nor the failure's own "boom" may appear; the status 400 decides the
        // sentence.
        QTest::newRow("empty message, nothing else")
            << failureWithBody(Json{{"error", {{"message", ""}, {"details", "Detalle"}}}}, QStringLiteral("boom"))
            << refused;
        // A number is not turned into text: the 5 is skipped and the search goes on to
        // error_description.
        QTest::newRow("non-text message skipped")
            << failureWithBody(Json{{"error", {{"message", 5}}}, {"error_description", "Desc"}}) << "Desc";
        // The description wins because it is written for people, while the string in `error` is a
        // code. The code is shown only when it stands alone, as in the next row.
        QTest::newRow("error_description over a string error")
            << failureWithBody(Json{{"error", "invalid_grant"}, {"error_description", "Token vencido"}}) << "Token vencido";
        QTest::newRow("string error alone") << failureWithBody(Json{{"error", "invalid_grant"}}) << "invalid_grant";
        QTest::newRow("empty error_description and empty error")
            << failureWithBody(Json{{"error", ""}, {"error_description", ""}}) << refused;
        // The body is a JSON string, not an object, so it has no fields to search and its text is
        // not shown, unlike the same word under "error".
        QTest::newRow("text body is not a map")
            << failureWithBody(Json("invalid_grant"), QStringLiteral("The request failed with status code 400."))
            << refused;
        // A request without an answer says what to do, in the person's words.
        const QString checkTheConnection = QStringLiteral("Revisá tu conexión e intentá de nuevo.");
        QTest::newRow("connection error")
            << HttpFailure(HttpFailureKind::connectionError, QStringLiteral("The server closed the connection."))
            << QStringLiteral("No se pudo conectar con el servidor. ") + checkTheConnection;
        QTest::newRow("connection refused, nothing else")
            << HttpFailure(HttpFailureKind::connectionError) << QStringLiteral("No se pudo conectar con el servidor. ") + checkTheConnection;
        QTest::newRow("connection time-out")
            << HttpFailure(HttpFailureKind::connectionTimeout, QStringLiteral("The connection took longer than 20000 ms"))
            << QStringLiteral("No se pudo conectar con el servidor. ") + checkTheConnection;
        QTest::newRow("send time-out")
            << HttpFailure(HttpFailureKind::sendTimeout, QStringLiteral("Sending took longer"))
            << QStringLiteral("El servidor no respondió a tiempo. ") + checkTheConnection;
        // The kind alone picks the sentence: the message " tarde " and the extra text "x" are both
        // ignored, and a send time-out reads the same as this one.
        QTest::newRow("receive time-out")
            << HttpFailure(HttpFailureKind::receiveTimeout, QStringLiteral(" tarde "), std::nullopt, QStringLiteral("x"))
            << QStringLiteral("El servidor no respondió a tiempo. ") + checkTheConnection;
        // The transport's own words never reach the person, however they come.
        QTest::newRow("no answer, the transport's words beneath")
            << HttpFailure(HttpFailureKind::unknown, QStringLiteral("   "), std::nullopt, QStringLiteral("  socket closed  "))
            << QStringLiteral("No se pudo completar la solicitud. ") + checkTheConnection;
        QTest::newRow("a secure connection that failed")
            << HttpFailure(HttpFailureKind::unknown, QStringLiteral("The secure connection could not be established."))
            << QStringLiteral("No se pudo completar la solicitud. ") + checkTheConnection;
        // A cancelled request gets a sentence of its own, without the advice to check the
        // connection.
        QTest::newRow("cancelled")
            << HttpFailure(HttpFailureKind::cancel, QString(), std::nullopt, QStringLiteral("  "))
            << QStringLiteral("La solicitud se interrumpió antes de terminar. Intentá de nuevo.");
    }
    void messageFromFollowsItsRulesInOrder()
    {
        QFETCH(HttpFailure, failure);
        QFETCH(QString, expected);
        QCOMPARE(ApiService::messageFrom(failure), expected);
        // The overload for a caught exception has to unwrap the HttpFailure and reach the same
        // text as the direct one.
        QCOMPARE(ApiService::messageFrom(std::make_exception_ptr(failure)), expected);
    }

    void messageFromGivesOtherErrorsTheirOwnText()
    {
        // The text of a plain std::runtime_error is shown unchanged, so code that throws one
        // towards the user must word it in Spanish itself.
        QCOMPARE(ApiService::messageFrom(std::make_exception_ptr(std::runtime_error("El inicio de sesión no devolvió tokens."))),
                 QStringLiteral("El inicio de sesión no devolvió tokens."));
        // A record the reader could not take from an answer is an unreadable
        // answer; where and what the reader expected goes to the log.
        QCOMPARE(ApiService::messageFrom(std::make_exception_ptr(
                     core::JsonTypeError(QStringLiteral("items[3].startDate"), QStringLiteral("string"), QStringLiteral("number")))),
                 ApiService::unexpectedAnswerText());
    }

    // Every way a request can fail, over loopback against the stand-in: what
    // the therapist reads is a Spanish sentence that says what happened and
    // what to do; the kind, the status and the transport's English are in the
    // log only.
    void everyFailureReadsAsPlainSpanish_data()
    {
        // `fault` names what the server will do wrong. The words are matched one by one in the
        // test; a bare number such as "404" becomes an empty reply with that status.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("expected");
        const QString unreadable = ApiService::unexpectedAnswerText();
        const QString serverProblem =
            QStringLiteral("El servidor tuvo un problema y no pudo completar la solicitud. Intentá de nuevo en unos minutos.");
        QTest::newRow("an answer that is not valid JSON") << "not json" << unreadable;
        QTest::newRow("a record of the wrong shape") << "wrong shape" << unreadable;
        QTest::newRow("400 without a message")
            << "400" << QStringLiteral("El servidor no aceptó la solicitud. Revisá lo que escribiste e intentá de nuevo.");
        QTest::newRow("403 without a message")
            << "403"
            << QStringLiteral("Tu cuenta no tiene permiso para hacer esto. Si te parece un error, cerrá sesión y volvé a ingresar.");
        QTest::newRow("404 without a message")
            << "404"
            << QStringLiteral("Lo que buscabas ya no está en el servidor: puede que se haya borrado. Actualizá para ver lo que hay ahora.");
        QTest::newRow("409 without a message")
            << "409" << QStringLiteral("Esto cambió en el servidor mientras lo tenías abierto. Actualizá e intentá de nuevo.");
        QTest::newRow("413 without a message")
            << "413" << QStringLiteral("Lo que enviaste es demasiado grande para el servidor. Probá con algo más chico.");
        // A redirect that is not a throttle shares the sentence for unreadable answers: for the
        // user, the server replied with something the program cannot use.
        QTest::newRow("a redirect elsewhere") << "302" << unreadable;
        QTest::newRow("a gateway's page") << "502 page" << serverProblem;
        QTest::newRow("the connection closed unanswered")
            << "drop" << QStringLiteral("No se pudo conectar con el servidor. Revisá tu conexión e intentá de nuevo.");
        QTest::newRow("the server away")
            << "away" << QStringLiteral("No se pudo conectar con el servidor. Revisá tu conexión e intentá de nuevo.");
        QTest::newRow("no answer in time")
            << "hold" << QStringLiteral("El servidor no respondió a tiempo. Revisá tu conexión e intentá de nuevo.");
    }
    void everyFailureReadsAsPlainSpanish()
    {
        QFETCH(QString, fault);
        QFETCH(QString, expected);
        DevServer server;
        server.listen();
        FakeScheduler time;
        platform::NetworkTransport transport(time);
        ApiService api(server.baseUrl(), transport, time, time);
        const QByteArray path = "/api/app/plantillas-nota";
        // The fault is set before the call starts, since it applies to the next request on this
        // path, the one readPlantillas makes. "not json" is a 200 with a cut-off body, so only the
        // parser can object; "wrong shape" parses well and fails in the record reader. "502 page"
        // needs its own branch because toInt() would give 0 for it.
        if (fault == QLatin1String("not json"))
            server.faults().answerNext(path, DevReply::text(200, "{\"items\": [", "application/json"));
        else if (fault == QLatin1String("wrong shape"))
            server.faults().answerNext(path, DevReply::json(Json::array({1, 2})));
        else if (fault == QLatin1String("302"))
            server.faults().answerNext(path, DevReply::empty(302).withHeader("Location", "/Account/Login"));
        else if (fault == QLatin1String("502 page"))
            server.faults().answerNext(path, DevReply::text(502, "<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html"));
        else if (fault == QLatin1String("drop"))
            server.faults().drop(path, 10); // the transport's own resend on a closed connection included
        else if (fault == QLatin1String("away"))
            server.goAway();
        else if (fault == QLatin1String("hold"))
            server.faults().hold(path, 1);
        else
            server.faults().answerNext(path, DevReply::empty(fault.toInt()));

        // Capturing starts before the call and lasts past messageFrom, so lines logged by the
        // request and by the wording of its error are both found.
        testing_support::LogCapture log;
        auto call = start(readPlantillas(api));
        if (fault == QLatin1String("hold")) {
            // The request went out whole: the client now waits for the answer.
            QVERIFY(spinUntil([&] { return time.nextDue() == time.now() + ApiService::receiveTimeoutMs; }));
            // The clock may move only once the timer is set. Advanced earlier, the limit would be
            // counted from the later time and the call would stay pending.
            time.advance(ApiService::receiveTimeoutMs);
        }
        QVERIFY(spinUntil([&] { return call->done; }));
        QVERIFY(call->error);
        const QString shown = ApiService::messageFrom(call->error);
        QCOMPARE(shown, expected);
        // Besides matching the table, the text must pass the language check, so an expected
        // sentence that is English, technical or without advice fails even if the code returns it.
        QVERIFY2(plainSpanishProblem(shown).isEmpty(), qPrintable(plainSpanishProblem(shown) + QStringLiteral(": ") + shown));
        // Whoever reads the log learns what really failed.
        QVERIFY2(logMentions(log, QStringLiteral("shown in plain words")), qPrintable(log.lines().join(QLatin1Char('\n'))));
        // The person sees the same sentence for bad JSON and for a wrong record; the log has to
        // say which it was.
        if (fault == QLatin1String("not json"))
            QVERIFY2(logMentions(log, QStringLiteral("not valid JSON")), qPrintable(log.lines().join(QLatin1Char('\n'))));
        // For the rows named by a bare number, the log must hold that number after a space, such
        // as " 404". The connection faults have no status to look for.
        if (fault.front().isDigit() && fault != QLatin1String("502 page"))
            QVERIFY2(logMentions(log, QLatin1Char(' ') + fault.left(3)), qPrintable(log.lines().join(QLatin1Char('\n'))));
    }

    // A time without a zone gets a "Z" when the body arrives with success, also inside a list and
    // after a fraction of a second. One with an offset is left alone, and so is localDate, though
    // its value has the same form as startUtc.
    void successfulBodiesGetUtcTimestampsAndFailedBodiesStayAsSent()
    {
        Fixture f;
        const Json sent{{"startUtc", "2026-03-02T13:00:00"},
                        {"localDate", "2026-03-02T10:00:00"},
                        {"items", Json::array({"2026-03-02T13:00:00.5", "2026-03-02T13:00:00-03:00"})}};
        // The replies are used up in order: one 200 for each client in the loop, then the 400 for
        // the last request.
        f.wire.enqueue(FakeTransport::Reply::json(200, sent));
        f.wire.enqueue(FakeTransport::Reply::json(200, sent));
        f.wire.enqueue(FakeTransport::Reply::json(400, sent));

        for (HttpClient *client : {&f.api.client(), &f.api.tokenClient()}) {
            const Json body = runSync(client->get(QStringLiteral("x"))).body->toJson();
            QCOMPARE(body["startUtc"].get<std::string>(), std::string("2026-03-02T13:00:00Z"));
            QCOMPARE(body["localDate"].get<std::string>(), std::string("2026-03-02T10:00:00"));
            QCOMPARE(body["items"][0].get<std::string>(), std::string("2026-03-02T13:00:00.5Z"));
            QCOMPARE(body["items"][1].get<std::string>(), std::string("2026-03-02T13:00:00-03:00"));
        }
        try {
            runSync(f.api.client().get(QStringLiteral("x")));
            // QFAIL matters here: without it, a 400 taken for a success would skip the catch block
            // and the test would pass with nothing checked.
            QFAIL("a 400 must fail");
        } catch (const HttpFailure &failure) {
            // The whole body must equal what was sent, so startUtc still has no "Z" in a failure.
            QVERIFY(failure.response()->body->toJson() == sent);
        }
    }

    // A save answered by a failing server: what the therapist reads. The
    // server's own message is kept; without one, a Spanish sentence says the
    // server had a problem and what to do, never Qt's English.
    void overLoopbackAFailingServerIsReportedInSpanish_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        const QString serverProblem =
            QStringLiteral("El servidor tuvo un problema y no pudo completar la solicitud. Intentá de nuevo en unos minutos.");
        QTest::newRow("a gateway's HTML page, 502")
            << 502 << QByteArray("text/html")
            << QByteArray("<html><head><title>502 Bad Gateway</title></head><body><h1>Bad Gateway</h1></body></html>")
            << serverProblem;
        QTest::newRow("503 without a body") << 503 << QByteArray() << QByteArray() << serverProblem;
        // A server error does not hide the server's own message: the status sentence is used only
        // when the body gives no text, as in the next row, where the message is empty.
        QTest::newRow("500 with a message of its own")
            << 500 << QByteArray("application/json")
            << QByteArray(R"({"error":{"code":null,"message":"No se pudo guardar la nota: la sesión está cerrada.","details":null}})")
            << QStringLiteral("No se pudo guardar la nota: la sesión está cerrada.");
        QTest::newRow("500 whose envelope says nothing")
            << 500 << QByteArray("application/json") << QByteArray(R"({"error":{"message":"","details":null}})")
            << serverProblem;
    }
    void overLoopbackAFailingServerIsReportedInSpanish()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        DevServer server;
        server.listen();
        FakeScheduler time;
        platform::NetworkTransport transport(time);
        ApiService api(server.baseUrl(), transport, time, time);
        const QByteArray path = "/api/app/formulario-admision";
        // An empty body in the table means a reply with neither body nor content type. The rest
        // are sent as raw text, so even the JSON rows pass through the client's own parsing.
        server.faults().answerNext(path, body.isEmpty() ? DevReply::empty(status) : DevReply::text(status, body, contentType));
        auto call = start(api.client().post(QStringLiteral("api/app/formulario-admision"), Json{{"nombre", "Admisión"}}));
        // Nothing advances the clock here, so the call can finish only if a server error is
        // reported at once and not put behind a retry wait.
        QVERIFY(spinUntil([&] { return call->done; }));
        QVERIFY(call->error);
        QCOMPARE(ApiService::messageFrom(call->error), expected);
    }

    void overLoopbackThrottledRequestsAreResentAndTheLastRefusalReachesTheCaller()
    {
        DevServer server;
        server.listen();
        FakeScheduler time;
        platform::NetworkTransport transport(time);
        ApiService api(server.baseUrl(), transport, time, time);
        const QByteArray path = "/api/app/agenda";
        // Four refusals are exactly one send and three resends; a further send would no longer be
        // throttled, and the call would not end in a 429.
        server.faults().throttle(path, 4);

        auto call = start(api.client().get(QStringLiteral("api/app/agenda")));
        for (int retries = 0; retries < 3; ++retries) {
            // The client has read the 429 once its retry wait is the next timer due.
            const qint64 wait = ApiService::rateLimitDelayMs(retries, QString::fromLatin1(path));
            QVERIFY(spinUntil([&] { return time.nextDue() == time.now() + wait; }));
            // `retries` counts finished waits, so the server has seen one request more: 1, 2 and 3
            // in the three rounds. Checking before the clock moves shows that no resend leaves
            // early.
            QCOMPARE(server.requestsTo(path).size(), retries + 1);
            time.advance(wait);
        }
        QVERIFY(spinUntil([&] { return call->done; }));
        QCOMPARE(server.requestsTo(path).size(), 4);
        try {
            std::rethrow_exception(call->error);
        } catch (const HttpFailure &failure) {
            QCOMPARE(failure.response()->status, 429);
            // This answer has no message to show, and 429 has a sentence of its own, apart from
            // the one for a 400.
            QCOMPARE(ApiService::messageFrom(failure),
                     QStringLiteral("Demasiadas solicitudes. Esperá un momento y volvé a intentar."));
        }
    }

    // Runs a real sign-in whose first attempt is redirected as throttled. The resend must succeed
    // by itself, so the caller sees only the 200 with its tokens.
    void overLoopbackAThrottlingRedirectIsResentOnTheTokenClient()
    {
        DevServer server;
        server.listen();
        FakeScheduler time;
        platform::NetworkTransport transport(time);
        ApiService api(server.baseUrl(), transport, time, time);
        server.faults().throttleByRedirect("/connect/token", 1);
        const HttpParams fields{{QStringLiteral("client_id"), QStringLiteral("Mivano_App")},
                                {QStringLiteral("grant_type"), QStringLiteral("password")},
                                {QStringLiteral("username"), QString::fromLatin1(devdemo::therapistEmail)},
                                {QStringLiteral("password"), QString::fromLatin1(devdemo::password)},
                                {QStringLiteral("scope"), QStringLiteral("openid offline_access")}};
        auto call = start(api.tokenClient().post(QStringLiteral("connect/token"), HttpForm{fields}));
        // The wait is worked out from the resolved path, with its leading slash, though the
        // request was made without one.
        const qint64 wait = ApiService::rateLimitDelayMs(0, QStringLiteral("/connect/token"));
        QVERIFY(spinUntil([&] { return time.nextDue() == time.now() + wait; }));
        time.advance(wait);
        QVERIFY(spinUntil([&] { return call->done; }));
        QVERIFY(!call->error);
        QCOMPARE(call->value->status, 200);
        QVERIFY(call->value->body->toJson().contains("refresh_token"));
        QCOMPARE(server.requestsTo("/connect/token").size(), 2);
        // The resend must carry the whole form again; a body used up by the first send would
        // arrive without the password.
        QCOMPARE(server.requestsTo("/connect/token").last().formValue(QStringLiteral("password")),
                 std::optional<QString>(QString::fromLatin1(devdemo::password)));
    }

    void viewModelsShowFailedRequestsWithTheUserText()
    {
        // `product` is not called directly: it is there for the view model, which gets its texts
        // through a formatter shared by all view models and must show what messageFrom would.
        ApiService product;
        core::BaseViewModel model;
        HttpResponse response;
        response.status = 400;
        response.body = JsonDocument(Json{{"error", {{"message", "El horario ya está ocupado."}}}});
        model.setErrorFor(QStringLiteral("save"), std::make_exception_ptr(HttpFailure(HttpFailureKind::badResponse, {}, response)));
        QCOMPARE(model.errorFor(QStringLiteral("save")), QStringLiteral("El horario ya está ocupado."));
        model.setErrorFor(QStringLiteral("load"), std::make_exception_ptr(HttpFailure(HttpFailureKind::connectionError)));
        // Errors are kept by key, so this one is stored beside the "save" error and read back
        // under its own name.
        QCOMPARE(model.errorFor(QStringLiteral("load")),
                 QStringLiteral("No se pudo conectar con el servidor. Revisá tu conexión e intentá de nuevo."));
        // The formatter is static and would outlive this test's service and model, so it is
        // cleared for the cases that follow.
        core::BaseViewModel::setErrorFormatter(nullptr);
    }

    void isUserRateLimitedNeedsAResponse()
    {
        // A failure without a response has no status to read; the answer must be false, not an
        // access to an empty optional.
        QVERIFY(!ApiService::_isUserRateLimited(HttpFailure(HttpFailureKind::connectionError)));
        HttpResponse throttled;
        throttled.status = 429;
        QVERIFY(ApiService::_isUserRateLimited(HttpFailure(HttpFailureKind::badResponse, {}, throttled)));
    }
};

QTEST_GUILESS_MAIN(TestApiService)
#include "test_api_service.moc"
