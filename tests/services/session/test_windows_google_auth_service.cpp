#include "services/session/windows_google_auth_service.h"

#include "config/app_settings.h"
#include "dev_server.h"
#include "fakes/fake_scheduler.h"
#include "fakes/fake_secure_random.h"
#include "platform/loopback_listener.h"
#include "platform/network_transport.h"
#include "services/session/auth_service.h"
#include "support/run_sync.h"
#include "support/test_browser.h"

#include <QTcpServer>
#include <QTest>
#include <QUrlQuery>

using testing_support::BrowserPage;
using testing_support::spinUntil;
using testing_support::start;
using testing_support::TestBrowser;

namespace {

// Gives the message of the error a sign-in ended with. Call it only once there is one: rethrowing
// a null pointer is undefined.
template<typename T>
QString failureText(const std::shared_ptr<testing_support::Outcome<T>> &outcome)
{
    try {
        std::rethrow_exception(outcome->error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}

// The flow against the stand-in's Google, with the test as the browser.
struct Flow {
    // The server listens first, because the endpoints below are made from its base address. The
    // settings are global to the process, so there should be one Flow at a time.
    explicit Flow(QString secret = {})
    {
        server.listen();
        server.setClock([this] { return time.nowUtcMs(); });
        AppSettings settings = AppSettings::defaults();
        // The spaces in front are deliberate: the tests compare with the bare id, so the service
        // has to trim it.
        settings.googleWindowsClientId = QStringLiteral("  ") + DevIdentityProviders::googleClientId();
        settings.googleWindowsClientSecret = secret;
        // The path is added without a leading slash, so the base address has to end in one.
        settings.googleAuthorizationEndpoint = server.baseUrl().toString() + QStringLiteral("o/oauth2/v2/auth");
        settings.googleTokenEndpoint = server.baseUrl().toString() + QStringLiteral("google/token");
        AppSettings::setCurrentForTests(settings);

        WindowsGoogleAuthService::Dependencies deps;
        deps.transport = &transport;
        // One object is both clock and scheduler, so a single advance() moves the time and fires
        // what was due.
        deps.clock = &time;
        deps.scheduler = &time;
        deps.random = &random;
        // Records the address before it reports success or failure, so a test can still read the
        // port when the browser does not open. The hook captures this, so a Flow must stay where
        // it was built.
        deps.openUrl = [this](const QUrl &url) {
            opened.append(url);
            return browserOpens;
        };
        deps.bringToFront = [this] { ++broughtToFront; };
        service = std::make_unique<WindowsGoogleAuthService>(deps);
    }
    // Puts the global settings back, so the next test does not inherit these endpoints.
    ~Flow() { AppSettings::resetForTests(); }

    // Returns once the browser has been asked to open, or earlier if the sign-in ended without
    // that, as it does with no client id. The sign-in itself is normally still waiting for its
    // return.
    auto run()
    {
        auto outcome = start(service->signIn());
        spinUntil([&] { return !opened.isEmpty() || outcome->done; });
        return outcome;
    }
    QUrlQuery authorization() const { return QUrlQuery(opened.first()); }
    // The listener's port is known only from the redirect address. It is percent-encoded inside
    // the query and must be fully decoded before QUrl can find the port.
    quint16 port() const { return QUrl(authorization().queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded)).port(); }
    QUrl callback(const QString &query) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/?").arg(port()) + query);
    }

    // The members the service points to are declared before it, so it is destroyed first; the
    // transport in turn needs the clock above it.
    FakeScheduler time;
    DevServer server;
    platform::NetworkTransport transport{time};
    FakeSecureRandom random;
    TestBrowser browser;
    QList<QUrl> opened;
    // Read when the hook is called, so a test can change it after building the Flow, as long as it
    // does so before run().
    bool browserOpens = true;
    int broughtToFront = 0;
    std::unique_ptr<WindowsGoogleAuthService> service;
};

} // namespace

class TestWindowsGoogleAuthService : public QObject
{
    Q_OBJECT

private slots:
    // The pair is the worked example of the RFC itself. A SHA-256 digest is 32 bytes, which make
    // 43 characters in base64url without padding; the lengths checked in the next test rest on the
    // same sum.
    void theChallengeFollowsRfc7636()
    {
        QCOMPARE(WindowsGoogleAuthService::codeChallengeOf(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
                 QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    }

    void aCompleteSignIn()
    {
        Flow flow;
        auto outcome = flow.run();
        QCOMPARE(flow.opened.size(), 1);
        const QUrlQuery query = flow.authorization();
        QStringList keys;
        for (const auto &item : query.queryItems())
            keys << item.first;
        // The list keeps the order of the query, so a parameter that is added, lost or moved shows
        // up here.
        QCOMPARE(keys, (QStringList{"client_id", "redirect_uri", "response_type", "scope", "code_challenge",
                                    "code_challenge_method", "state", "access_type", "prompt"}));
        QCOMPARE(query.queryItemValue("client_id"), DevIdentityProviders::googleClientId());
        QCOMPARE(query.queryItemValue("scope", QUrl::FullyDecoded), QStringLiteral("openid email profile"));
        QCOMPARE(query.queryItemValue("state").size(), 16);
        QCOMPARE(query.queryItemValue("code_challenge").size(), 43);
        QVERIFY(query.queryItemValue("redirect_uri", QUrl::FullyDecoded).startsWith("http://127.0.0.1:"));
        QVERIFY(query.queryItemValue("redirect_uri", QUrl::FullyDecoded).endsWith("/"));

        // A speculative connection that never speaks decides nothing.
        auto idle = flow.browser.idleConnection(flow.port());
        // consent() only hands back the return address; the get() below is what reaches the
        // listener. The idle connection is still open then, so the listener must serve a second
        // one beside it.
        const QUrl back = flow.browser.consent(flow.opened.first());
        QVERIFY(back.isValid());
        const BrowserPage page = flow.browser.get(back);
        QCOMPARE(page.status, 200);
        QVERIFY(page.contentType.startsWith("text/html"));
        QVERIFY(page.body.contains("<title>Halvora · Listo</title>"));
        QVERIFY(page.body.contains("Ya podés volver a Halvora. Esta ventana se puede cerrar."));
        QVERIFY(spinUntil([&] { return outcome->done; }));
        QVERIFY(!outcome->error);
        // The result is itself an optional: empty without an error means consent was refused, so
        // both levels have to be checked before the tokens are read.
        QVERIFY(outcome->value->has_value());
        QVERIFY(flow.server.identityProviders().googleEmailFor((*outcome->value)->idToken).has_value());
        QVERIFY(flow.server.identityProviders().isGoogleAccessToken((*outcome->value)->accessToken));
        QCOMPARE(flow.broughtToFront, 1);

        // The exchange: fields in order, the verifier whose challenge was sent, no empty secret.
        const auto exchanges = flow.server.requestsTo("/google/token");
        QCOMPARE(exchanges.size(), 1);
        QStringList fields;
        for (const auto &pair : exchanges.first().form)
            fields << pair.first;
        // This Flow has no secret, so the field must be absent and not sent empty.
        QCOMPARE(fields, (QStringList{"code", "client_id", "redirect_uri", "grant_type", "code_verifier"}));
        QCOMPARE(exchanges.first().formValue("grant_type"), QStringLiteral("authorization_code"));
        QCOMPARE(exchanges.first().formValue("code_verifier")->size(), 43);
        // Nothing listens any more: a later request gets no answer.
        QVERIFY(!TestBrowser::accepts(flow.port()));
    }

    void theSecretIsSentWhenThereIsOne()
    {
        // Spaces on both sides, while the server demands the bare secret: an exchange with the
        // untrimmed one would be refused.
        Flow flow(QStringLiteral(" %1 ").arg(DevIdentityProviders::googleClientSecret()));
        flow.server.identityProviders().requiredGoogleSecret = DevIdentityProviders::googleClientSecret();
        auto outcome = flow.run();
        flow.browser.get(flow.browser.consent(flow.opened.first()));
        QVERIFY(spinUntil([&] { return outcome->done; }));
        QVERIFY(!outcome->error);
        const auto exchange = flow.server.requestsTo("/google/token").first();
        // The secret comes after the five fields of the ordinary exchange, whose order stays as it
        // was.
        QCOMPARE(exchange.form.last().first, QStringLiteral("client_secret"));
        QCOMPARE(exchange.formValue("client_secret"), std::optional<QString>(DevIdentityProviders::googleClientSecret()));
    }

    // Saying no is a choice and not a failure: the browser page names the refusal, the caller gets
    // an empty result, and no exchange is attempted.
    void refusedConsentGivesNothingAndNoError()
    {
        Flow flow;
        flow.server.identityProviders().googleConsents = false;
        auto outcome = flow.run();
        const BrowserPage page = flow.browser.get(flow.browser.consent(flow.opened.first()));
        QVERIFY(page.body.contains("Inicio cancelado"));
        QVERIFY(page.body.contains("access_denied"));
        QVERIFY(spinUntil([&] { return outcome->done; }));
        QVERIFY(!outcome->error);
        QVERIFY(!outcome->value->has_value());
        QVERIFY(flow.server.requestsTo("/google/token").isEmpty());
    }

    void aRequestWithoutTheFlowsStateDecidesNothing_data()
    {
        QTest::addColumn<QString>("query");
        // Two rows carry a state that is not the flow's and two carry none. The second also brings
        // encoded markup, to check that its text is not shown on the page.
        QTest::newRow("wrong state, refusal") << "error=access_denied&state=otro";
        QTest::newRow("wrong state, planted text") << "error=x&error_description=%3Cb%3EVisit%20evil%3C/b%3E&state=x";
        QTest::newRow("no state, code") << "code=abc";
        QTest::newRow("no query at all") << "";
    }

    // The stray request gets a 400 and the listener stays open, because the real return comes
    // afterwards on the same port.
    void aRequestWithoutTheFlowsStateDecidesNothing()
    {
        QFETCH(QString, query);
        Flow flow;
        auto outcome = flow.run();
        const BrowserPage stray = flow.browser.get(flow.callback(query));
        QCOMPARE(stray.status, 400);
        QVERIFY(!stray.body.contains("Visit"));
        // Gives a wrongly finished sign-in the chance to show itself before done is checked.
        QCoreApplication::processEvents();
        QVERIFY(!outcome->done);
        // The real return still completes the sign-in.
        const BrowserPage page = flow.browser.get(flow.browser.consent(flow.opened.first()));
        QCOMPARE(page.status, 200);
        QVERIFY(spinUntil([&] { return outcome->done; }));
        QVERIFY(!outcome->error);
        QVERIFY(outcome->value->has_value());
    }

    void googlesOwnErrorsWithTheRightState_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("shown");
        // The description wins over the error code and is decoded for the caller: %C3%B3 is "ó",
        // %3C and %3E are the angle brackets. The page must show those brackets escaped.
        QTest::newRow("with a description") << "error=server_error&error_description=Algo%20fall%C3%B3%20%3Cya%3E"
                                            << "Algo falló <ya>" << QByteArray("Algo falló &lt;ya&gt;");
        QTest::newRow("without a description") << "error=temporarily_unavailable" << "temporarily_unavailable"
                                               << QByteArray("temporarily_unavailable");
        // An empty code counts as none: the caller gets an error although the page has its usual
        // title.
        QTest::newRow("no code") << "code=" << "Google no devolvió un código." << QByteArray("Listo");
    }

    void googlesOwnErrorsWithTheRightState()
    {
        QFETCH(QString, query);
        QFETCH(QString, message);
        QFETCH(QByteArray, shown);
        Flow flow;
        auto outcome = flow.run();
        // The state is taken from the address that was opened, which is what makes the service
        // accept this hand-made return as its own.
        const QString state = flow.authorization().queryItemValue("state");
        const BrowserPage page = flow.browser.get(flow.callback(query + QStringLiteral("&state=") + state));
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.contains(shown));
        QVERIFY(spinUntil([&] { return outcome->done; }));
        QCOMPARE(failureText(outcome), message);
        QVERIFY(!TestBrowser::accepts(flow.port()));
    }

    void noReturnWithinFiveMinutes()
    {
        Flow flow;
        auto outcome = flow.run();
        const quint16 port = flow.port();
        QVERIFY(TestBrowser::accepts(port));
        // 299,999 ms is one short of the limit and the next step reaches 300,000, five minutes, so
        // both sides of the boundary are checked.
        flow.time.advance(299'999);
        QVERIFY(!outcome->done);
        flow.time.advance(1);
        QVERIFY(spinUntil([&] { return outcome->done; }));
        QCOMPARE(failureText(outcome), QStringLiteral("Se agotó el tiempo de espera de Google."));
        // With no return from the browser the window is not brought forward.
        QCOMPARE(flow.broughtToFront, 0);
        // The port is free again.
        QVERIFY(!TestBrowser::accepts(port));
    }

    void aPortInUseIsNeverTaken()
    {
        // Another program holds a port; the flow listens on a free one of its own.
        QTcpServer other;
        // Port 0 lets the system choose. The socket is taken before the Flow exists and held to
        // the end, so the port is busy throughout the sign-in.
        QVERIFY(other.listen(QHostAddress::LocalHost, 0));
        Flow flow;
        auto outcome = flow.run();
        QVERIFY(flow.port() != 0);
        QVERIFY(flow.port() != other.serverPort());
        flow.browser.get(flow.browser.consent(flow.opened.first()));
        QVERIFY(spinUntil([&] { return outcome->done; }));
        QVERIFY(!outcome->error);
    }

    void withoutAClientIdNothingOpens()
    {
        Flow flow;
        // Changed after the service was built, so this also needs the settings to be read when the
        // sign-in starts. An id of spaces alone counts as missing.
        AppSettings settings = AppSettings::current();
        settings.googleWindowsClientId = QStringLiteral("   ");
        AppSettings::setCurrentForTests(settings);
        auto outcome = flow.run();
        QVERIFY(outcome->done);
        QCOMPARE(failureText(outcome),
                 QStringLiteral("Falta GOOGLE_WINDOWS_CLIENT_ID. Creá un cliente OAuth \"Aplicación de escritorio\" en "
                                "Google Cloud Console."));
        QVERIFY(flow.opened.isEmpty());
    }

    void aBrowserThatDoesNotOpen()
    {
        Flow flow;
        flow.browserOpens = false;
        auto outcome = flow.run();
        QVERIFY(spinUntil([&] { return outcome->done; }));
        QCOMPARE(failureText(outcome), QStringLiteral("No se pudo abrir el navegador para Google."));
        // The listener was already running, since the address names its port, so this way out has
        // to close it too.
        QVERIFY(!TestBrowser::accepts(flow.port()));
    }

    void aRefusedExchangeCarriesGooglesText()
    {
        // The server requires another secret than the one sent, so consent succeeds and only the
        // exchange is refused.
        Flow flow(QStringLiteral("wrong-secret"));
        flow.server.identityProviders().requiredGoogleSecret = DevIdentityProviders::googleClientSecret();
        auto outcome = flow.run();
        flow.browser.get(flow.browser.consent(flow.opened.first()));
        QVERIFY(spinUntil([&] { return outcome->done; }));
        // The type matters as well as the status: the endpoint's answer must reach the caller as
        // an HttpFailure with its response, and anything else fails the test.
        try {
            std::rethrow_exception(outcome->error);
        } catch (const core::HttpFailure &failure) {
            QCOMPARE(failure.response()->status, 401);
        } catch (...) {
            QFAIL("not the endpoint's refusal");
        }
    }
};

// Needs no display, but still gives the sockets an application object and an event loop.
QTEST_GUILESS_MAIN(TestWindowsGoogleAuthService)
#include "test_windows_google_auth_service.moc"
