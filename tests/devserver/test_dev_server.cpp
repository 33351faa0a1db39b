/*
 * Starts a real DevServer on a loopback port and talks to it over HTTP, checking sign-in, token
 * renewal and revocation, the profile, staff and booking routes, and the log of requests it keeps.
 * init() builds a new server and network client for each test or data row and cleanup() destroys
 * them, so revoked tokens, added users and delays do not carry over. The server takes its time
 * from _nowMs, which tests move forward instead of sleeping. Requests pass through send(), which
 * waits with spinUntil so that client and server, sharing one process, can both make progress.
 * Some tests also reach into the server's store, faults and switches directly, and the last two
 * start the separate program instead.
 */
#include "dev_server.h"
#include "support/run_sync.h"

#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <stdexcept>

using Json = nlohmann::ordered_json;
using Fields = QList<QPair<QString, QString>>;

namespace {

constexpr qint64 kServerNowMs = 1'767'225'600'000LL; // 2026-01-01T00:00:00Z
// In seconds, while the clock runs in milliseconds. init() hands it to the server, and tests
// expect it back both as expires_in and as the distance from issue to exp.
constexpr int kLifetime = 900;
// Contains offline_access, on which the refresh token depends: the same list without it yields an
// access token alone.
const QString kScope = QStringLiteral("openid offline_access email profile roles Mivano");

// Holds copies of what the reply carried, because send() deletes the QNetworkReply before its
// caller looks at the result.
struct HttpResult
{
    // Stays 0 when the exchange ended without an HTTP status, such as a refused connection, so a
    // comparison with an expected status fails.
    int status = 0;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;

    // Header names are case-insensitive in HTTP, so the match is too. The first match wins, and an
    // absent header gives an empty array, which fails a comparison instead of crashing the test.
    QByteArray header(QByteArrayView name) const
    {
        for (const auto &[key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }
    Json json() const
    {
        // Parsing with exceptions off turns a malformed or empty body into a null Json. contains()
        // answers false on it and text() gives its marker, but value() throws on anything that is
        // not an object.
        auto parsed = Json::parse(body.toStdString(), nullptr, false);
        return parsed.is_discarded() ? Json() : parsed;
    }
};

// Reads a string member without throwing. An absent or non-string member comes back as a marker
// such as "<missing error>", so a failed QCOMPARE names the key; tests that only want a value to
// exist therefore check that it does not start with '<'. contains() has to run before the lookup,
// since operator[] on a const object must not be given a missing key.
QString text(const Json &object, const char *key)
{
    if (!object.is_object() || !object.contains(key) || !object[key].is_string())
        return QStringLiteral("<missing %1>").arg(QLatin1String(key));
    return QString::fromStdString(object[key].get<std::string>());
}

// Every key and value percent-encoded, the way the application encodes its forms.
QByteArray encodeForm(const Fields &fields)
{
    QByteArrayList pairs;
    // toPercentEncoding leaves only letters, digits and - . _ ~ as they are, so a '+', '&' or '='
    // inside a value cannot be taken for a separator. "openid email" goes out as openid%20email,
    // with no '+' for the space.
    for (const auto &[key, value] : fields)
        pairs.append(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value));
    return pairs.join('&');
}

// The order of the fields is relied on: tests change client_id at index 0, grant_type at 1 and
// scope at 4, and one drops the client with mid(1). A new field belongs at the end.
Fields passwordForm(const QString &userName, const QString &password)
{
    return {{"client_id", "Mivano_App"}, {"grant_type", "password"}, {"username", userName},
            {"password", password}, {"scope", kScope}, {"client_platform", "mobile"}};
}

// Sends no scope, yet the answer is still expected to bring a new refresh token along with the
// access token.
Fields refreshForm(const QString &refreshToken)
{
    return {{"client_id", "Mivano_App"}, {"grant_type", "refresh_token"}, {"refresh_token", refreshToken}};
}

} // namespace

// QtTest runs each X_data slot before X to fill its table, then calls X once per row with init()
// and cleanup() around it. The _data slots run outside that pair, so they must not use _server or
// _network.
class TestDevServer : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DevServer> _server;
    std::unique_ptr<QNetworkAccessManager> _network;
    // The server's present time in milliseconds. Adding to it ages the tokens already issued.
    qint64 _nowMs = kServerNowMs;

    // Sends one request and waits for the whole answer. A 4xx status is an ordinary result for the
    // caller to compare; only a reply that does not finish in time throws. It throws because
    // QVERIFY expands to a bare return, which a function with a result cannot use.
    HttpResult send(const QByteArray &verb, const QUrl &url, const QByteArray &body = {},
                    const QList<QPair<QByteArray, QByteArray>> &headers = {})
    {
        QNetworkRequest request(url);
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        // The caller owns the reply, and unique_ptr deletes it on the throwing path as well as on
        // return.
        std::unique_ptr<QNetworkReply> reply(_network->sendCustomRequest(request, verb, body));
        if (!testing_support::spinUntil([&] { return reply->isFinished(); }))
            throw std::runtime_error("no answer from the devserver");
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                reply->rawHeaderPairs()};
    }

    // The base URL ends in a slash, so "connect/token" and "/connect/token" both resolve to the
    // same address.
    QUrl at(const QString &path) const { return _server->baseUrl().resolved(QUrl(path)); }

    // Takes the body already encoded, so a test can also post bytes that encodeForm would not
    // produce, or a body of another content type.
    HttpResult postToken(const QByteArray &body, const QString &path = QStringLiteral("connect/token"),
                         const QByteArray &contentType = "application/x-www-form-urlencoded")
    {
        return send("POST", at(path), body, {{"Content-Type", contentType}});
    }

    HttpResult getProfile(const QByteArray &authorization)
    {
        QList<QPair<QByteArray, QByteArray>> headers;
        // A null array means no Authorization header at all, which is how the row without one is
        // sent.
        if (!authorization.isNull())
            headers.append({"Authorization", authorization});
        return send("GET", at(QStringLiteral("/api/account/my-profile")), {}, headers);
    }

    // Returns the whole token answer, with a new session on each call. It throws when refused, so
    // a test that depends on a session stops there and not at some later, less clear check. Tests
    // that expect a refusal use postToken instead.
    Json signIn(const QString &userName = QString::fromLatin1(devdemo::therapistEmail),
                const QString &password = QString::fromLatin1(devdemo::password))
    {
        const HttpResult result = postToken(encodeForm(passwordForm(userName, password)));
        if (result.status != 200)
            throw std::runtime_error("demo sign-in refused");
        return result.json();
    }

private slots:
    void init()
    {
        // QtTest uses one object for all tests, so the time a previous test moved forward has to
        // be put back.
        _nowMs = kServerNowMs;
        _server = std::make_unique<DevServer>();
        // The lambda reads the member on each call, so a test only has to change _nowMs for the
        // server to see the new time. Clock and lifetime are set before listen(), so no request
        // can meet other values.
        _server->setClock([this] { return _nowMs; });
        _server->setTokenLifetimeSeconds(kLifetime);
        // A result of 0 counts as a failure to listen.
        QVERIFY(_server->listen() != 0);
        _network = std::make_unique<QNetworkAccessManager>();
    }

    void cleanup()
    {
        // The client goes first, so the server outlives the connections opened to it.
        _network.reset();
        _server.reset();
    }

    void passwordGrantIssuesTokens_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("signInName");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("givenName");

        QTest::newRow("therapist, path joined without a slash")
            << "connect/token" << devdemo::therapistEmail << devdemo::therapistId << devdemo::therapistEmail
            << devdemo::therapistRole << QStringLiteral("Lucía");
        QTest::newRow("patient, path joined with a slash")
            << "/connect/token" << devdemo::patientEmail << devdemo::patientId << devdemo::patientEmail
            << devdemo::patientRole << QStringLiteral("Martín");
        // The name is typed in another letter case, but the expected claim is the address as the
        // account holds it, so the token must not echo what was typed.
        QTest::newRow("e-mail in other case")
            << "connect/token" << "Demo@Halvora.APP" << devdemo::therapistId << devdemo::therapistEmail
            << devdemo::therapistRole << QStringLiteral("Lucía");
        QTest::newRow("user name") << "connect/token" << devdemo::patientUserName << devdemo::patientId
                                   << devdemo::patientEmail << devdemo::patientRole << QStringLiteral("Martín");
    }

    // Follows one sign-in from the form to the claims in the token and then to the server's own
    // record of the request.
    void passwordGrantIssuesTokens()
    {
        QFETCH(QString, path);
        QFETCH(QString, signInName);
        QFETCH(QString, userId);
        QFETCH(QString, email);
        QFETCH(QString, role);
        QFETCH(QString, givenName);

        const Fields form = passwordForm(signInName, QString::fromLatin1(devdemo::password));
        const HttpResult result = postToken(encodeForm(form), path);

        QCOMPARE(result.status, 200);
        QCOMPARE(result.header("Cache-Control"), QByteArray("no-store"));
        const Json body = result.json();
        QCOMPARE(text(body, "token_type"), QStringLiteral("Bearer"));
        QCOMPARE(body.value("expires_in", 0), kLifetime);
        // Two checks are needed: the first catches an absent token, for which text() returns its
        // marker, and the second an empty one.
        QVERIFY(!text(body, "refresh_token").startsWith('<'));
        QVERIFY(!text(body, "refresh_token").isEmpty());

        const QString accessToken = text(body, "access_token");
        // Three non-empty parts of base64url characters joined by dots, without '=' padding.
        static const QRegularExpression jwtShape(QStringLiteral("^[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]+$"));
        QVERIFY2(jwtShape.match(accessToken).hasMatch(), qPrintable(accessToken));
        const std::optional<Json> claims = DevTokens::claimsOf(accessToken);
        QVERIFY(claims.has_value());
        QCOMPARE(text(*claims, "sub"), userId);
        QCOMPARE(text(*claims, "email"), email);
        QCOMPARE(text(*claims, "role"), role);
        QCOMPARE(text(*claims, "given_name"), givenName);
        // exp is in seconds: 1767225600 + 900 = 1767226500. The type of the default decides the
        // type value() returns, hence qint64, and its 0 makes an absent claim fail.
        QCOMPARE((*claims).value("exp", qint64(0)), kServerNowMs / 1000 + kLifetime);

        // The request as the server saw it: the path however the client joined it,
        // and the form fields in the order they were sent.
        const QList<DevRequest> seen = _server->requests();
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].method, QByteArray("POST"));
        QCOMPARE(seen[0].path, QByteArray("/connect/token"));
        QCOMPARE(seen[0].form, form);
    }

    void refreshTokenOnlyWithOfflineAccess()
    {
        Fields form = passwordForm(QString::fromLatin1(devdemo::therapistEmail), QString::fromLatin1(devdemo::password));
        // Index 4 is the scope. The new value is kScope with offline_access taken out and the rest
        // kept.
        form[4].second = QStringLiteral("openid email profile roles Mivano");
        const HttpResult result = postToken(encodeForm(form));
        QCOMPARE(result.status, 200);
        // Without this check an unreadable body would pass the next one, as a null Json contains
        // nothing.
        QVERIFY(result.json().contains("access_token"));
        QVERIFY(!result.json().contains("refresh_token"));
    }

    // Each form row differs from a valid request in one respect, so the expected error can come
    // from nothing else. A wrong password, an unknown account and a wrong client share
    // invalid_grant.
    void refusedTokenRequests_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("error");

        const QString email = QString::fromLatin1(devdemo::therapistEmail);
        const QString password = QString::fromLatin1(devdemo::password);
        const QByteArray form = "application/x-www-form-urlencoded";

        QTest::newRow("wrong password") << encodeForm(passwordForm(email, password + "x")) << form << "invalid_grant";
        QTest::newRow("unknown account")
            << encodeForm(passwordForm(QStringLiteral("nadie@halvora.app"), password)) << form << "invalid_grant";
        Fields otherClient = passwordForm(email, password);
        otherClient[0].second = QStringLiteral("Otra_App");
        QTest::newRow("wrong client") << encodeForm(otherClient) << form << "invalid_grant";
        // mid(1) copies the list without its first field, the client_id.
        QTest::newRow("no client") << encodeForm(passwordForm(email, password).mid(1)) << form << "invalid_grant";
        QTest::newRow("unknown refresh token")
            << encodeForm(refreshForm(QStringLiteral("no-such-token"))) << form << "invalid_grant";
        Fields otherGrant = passwordForm(email, password);
        otherGrant[1].second = QStringLiteral("client_credentials");
        QTest::newRow("unsupported grant") << encodeForm(otherGrant) << form << "unsupported_grant_type";
        Fields otherScope = passwordForm(email, password);
        // A known scope stands beside the unknown one: a single unknown name is enough to refuse
        // the whole request.
        otherScope[4].second = QStringLiteral("openid admin");
        QTest::newRow("unknown scope") << encodeForm(otherScope) << form << "invalid_scope";
        // The last row changes the format and not the values, and expects the request to be
        // refused as malformed.
        QTest::newRow("JSON instead of a form")
            << QByteArray(R"({"client_id":"Mivano_App","grant_type":"password"})") << QByteArray("application/json")
            << "invalid_request";
    }

    // Refused credentials also answer 400 here, not 401, which is kept for a bad bearer on the
    // profile route. The error code must come with a non-empty description and no token.
    void refusedTokenRequests()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, error);

        const HttpResult result = postToken(body, QStringLiteral("/connect/token"), contentType);
        QCOMPARE(result.status, 400);
        const Json reply = result.json();
        QCOMPARE(text(reply, "error"), error);
        QVERIFY(!text(reply, "error_description").isEmpty());
        QVERIFY(!text(reply, "error_description").startsWith('<'));
        QVERIFY(!reply.contains("access_token"));
    }

    // Follows one chain of refresh tokens: sign in, refresh, try the used token again, refresh
    // with its successor, then revoke. Each step uses the token the step before returned, so their
    // order matters.
    void refreshRotatesAndRetiresTheOldToken()
    {
        const Json first = signIn();
        const QString firstRefresh = text(first, "refresh_token");

        // Moves on 60 seconds so that the new exp shows it is counted from the refresh and not
        // from the sign-in: 1767225600 + 60 + 900 = 1767226560.
        _nowMs += 60'000;
        const HttpResult refreshed = postToken(encodeForm(refreshForm(firstRefresh)), QStringLiteral("/connect/token"));
        QCOMPARE(refreshed.status, 200);
        const QString secondAccess = text(refreshed.json(), "access_token");
        const QString secondRefresh = text(refreshed.json(), "refresh_token");
        QVERIFY(secondAccess != text(first, "access_token"));
        QVERIFY(secondRefresh != firstRefresh);
        QCOMPARE(DevTokens::claimsOf(secondAccess)->value("exp", qint64(0)), (_nowMs / 1000) + kLifetime);

        // Used once, the old refresh token is refused with the wording the
        // application looks for when two refreshes race.
        const HttpResult reused = postToken(encodeForm(refreshForm(firstRefresh)));
        // The refusal is tied to use, not to age, since the clock has not moved since the
        // successful refresh.
        QCOMPARE(reused.status, 400);
        QCOMPARE(text(reused.json(), "error"), QStringLiteral("invalid_grant"));
        QVERIFY(text(reused.json(), "error_description").contains(QStringLiteral("already been redeemed")));

        // The new one works, and the new access token carries the account as it is now.
        DevUser therapist = *_server->store().userById(QString::fromLatin1(devdemo::therapistId));
        // therapist is a copy, so the new roles reach the store only through updateUser().
        therapist.roles = {QStringLiteral("terapeuta"), QStringLiteral("paciente")};
        QVERIFY(_server->store().updateUser(therapist));
        const HttpResult again = postToken(encodeForm(refreshForm(secondRefresh)));
        QCOMPARE(again.status, 200);
        // Two roles make the claim an array in the account's order, while an account with one role
        // has a plain string, as passwordGrantIssuesTokens expects.
        const Json roles = DevTokens::claimsOf(text(again.json(), "access_token"))->value("role", Json());
        QVERIFY2(roles == Json::array({"terapeuta", "paciente"}), roles.dump().c_str());

        // A revoked refresh token no longer refreshes.
        _server->revokeRefreshTokens();
        // This token has not been used before, so only the revocation can explain the refusal.
        const HttpResult revoked = postToken(encodeForm(refreshForm(text(again.json(), "refresh_token"))));
        QCOMPARE(revoked.status, 400);
        QCOMPARE(text(revoked.json(), "error"), QStringLiteral("invalid_grant"));
    }

    // The switch a person uses on a running stand-in to end the program's
    // session: tokens issued so far stop working (both kinds, or one).
    void revokeSwitchEndsIssuedSessions_data()
    {
        // A key left out of the body counts as true, so "{}" ends both kinds and a false spares
        // one. profileStatus shows what became of the access token and refreshStatus what became
        // of the refresh token.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("profileStatus");
        QTest::addColumn<int>("refreshStatus");
        QTest::newRow("both") << QByteArray("{}") << 401 << 400;
        QTest::newRow("only the refresh tokens") << QByteArray(R"({"access": false})") << 200 << 400;
        QTest::newRow("only the access tokens") << QByteArray(R"({"refresh": false})") << 401 << 200;
    }

    void revokeSwitchEndsIssuedSessions()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, profileStatus);
        QFETCH(int, refreshStatus);
        // Two sessions: this one is examined afterwards, while control only supplies the bearer
        // for the call to the switch. That call is expected to succeed even when it ends control's
        // own token.
        const Json session = signIn();
        const Json control = signIn();
        const QByteArray bearer = "Bearer " + text(control, "access_token").toUtf8();
        const HttpResult switched = send("POST", at(QStringLiteral("/dev/tokens/revoke")), body,
                                         {{"Authorization", bearer}, {"Content-Type", "application/json"}});
        QCOMPARE(switched.status, 204);
        QCOMPARE(getProfile("Bearer " + text(session, "access_token").toUtf8()).status, profileStatus);
        const HttpResult refreshed = postToken(encodeForm(refreshForm(text(session, "refresh_token"))));
        QCOMPARE(refreshed.status, refreshStatus);
        // The row that spares the refresh tokens gets a normal token answer, which has no error
        // member.
        if (refreshStatus == 400)
            QCOMPARE(text(refreshed.json(), "error"), QStringLiteral("invalid_grant"));
        // A new sign-in works again.
        QCOMPARE(getProfile("Bearer " + text(signIn(), "access_token").toUtf8()).status, 200);
        // A number in place of a boolean is refused. It needs a new sign-in because control's
        // access token is no longer valid in two of the three rows.
        const HttpResult wrong = send("POST", at(QStringLiteral("/dev/tokens/revoke")), R"({"access": 1})",
                                      {{"Authorization", "Bearer " + text(signIn(), "access_token").toUtf8()},
                                       {"Content-Type", "application/json"}});
        QCOMPARE(wrong.status, 400);
    }

    void formDecodingKeepsPasswordsIntact_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("encodedPassword");
        QTest::addColumn<int>("status");

        // The password ends in the three characters %20 to catch decoding twice. It travels as
        // a%2Bb%26c%3Dd%20%C3%B1%2520; one decoding turns %2520 back into %20, a second would make
        // it a space.
        const QString tricky = QStringLiteral("a+b&c=d ñ%20");
        QTest::newRow("plus, ampersand and eñe, percent-encoded") << tricky << QUrl::toPercentEncoding(tricky) << 200;
        QTest::newRow("plus stands for a space") << QStringLiteral("dos palabras") << QByteArray("dos+palabras") << 200;
        QTest::newRow("raw UTF-8 bytes") << QStringLiteral("contraseña") << QStringLiteral("contraseña").toUtf8() << 200;
        // The stored password is "a+b", but the raw plus arrives as "a b", so the sign-in is
        // refused.
        QTest::newRow("an unencoded plus is a space, not a plus")
            << QStringLiteral("a+b") << QByteArray("a+b") << 400;
    }

    void formDecodingKeepsPasswordsIntact()
    {
        QFETCH(QString, password);
        QFETCH(QByteArray, encodedPassword);
        QFETCH(int, status);

        // Adds an account with the row's password, so the sign-in succeeds only if the decoded
        // value equals it exactly.
        DevUser user;
        user.userName = QStringLiteral("prueba");
        user.email = QStringLiteral("prueba@halvora.app");
        user.password = password;
        user.roles = {QStringLiteral("terapeuta")};
        _server->store().addUser(user);

        // Written by hand and not with encodeForm, so the row's password bytes reach the server
        // untouched. The scope uses '+' for its space, which must decode as well.
        const QByteArray body = "client_id=Mivano_App&grant_type=password&username=prueba%40halvora.app&password="
            + encodedPassword + "&scope=openid+offline_access";
        const HttpResult result = postToken(body);
        QCOMPARE(result.status, status);

        // The request is logged with its decoded fields whether or not the sign-in succeeded, so
        // the refused row can show what the server made of the password.
        const DevRequest seen = _server->requests().constLast();
        QCOMPARE(seen.formValue(QStringLiteral("username")), QStringLiteral("prueba@halvora.app"));
        QCOMPARE(seen.formValue(QStringLiteral("scope")), QStringLiteral("openid offline_access"));
        if (status == 200)
            QCOMPARE(seen.formValue(QStringLiteral("password")), password);
        else
            QCOMPARE(seen.formValue(QStringLiteral("password")), QStringLiteral("a b"));
    }

    void profileAnswersAValidBearer_data()
    {
        QTest::addColumn<QByteArray>("scheme");
        QTest::newRow("Bearer") << QByteArray("Bearer");
        // HTTP authentication schemes are compared without regard to case.
        QTest::newRow("scheme in lower case") << QByteArray("bearer");
    }

    void profileAnswersAValidBearer()
    {
        QFETCH(QByteArray, scheme);
        const QByteArray accessToken = text(signIn(), "access_token").toLatin1();

        const HttpResult result = getProfile(scheme + ' ' + accessToken);
        QCOMPARE(result.status, 200);
        const Json profile = result.json();
        QCOMPARE(text(profile, "userName"), QString::fromLatin1(devdemo::therapistUserName));
        QCOMPARE(text(profile, "email"), QString::fromLatin1(devdemo::therapistEmail));
        QCOMPARE(text(profile, "name"), QStringLiteral("Lucía"));
        QCOMPARE(text(profile, "surname"), QStringLiteral("Fernández"));
    }

    void profileRefusesAMissingOrBadBearer_data()
    {
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<bool>("revokeFirst");

        QTest::newRow("no Authorization header") << QByteArray() << false;
        QTest::newRow("token never issued") << QByteArray("Bearer abc.def.ghi") << false;
        QTest::newRow("other scheme") << QByteArray("Basic ZGVtbzpkZW1v") << false;
        // ISSUED tells the test to sign in and use the token it gets. A real one cannot be put in
        // the table, because the table is filled before init() has started a server.
        QTest::newRow("revoked token") << QByteArray("ISSUED") << true;
    }

    void profileRefusesAMissingOrBadBearer()
    {
        QFETCH(QByteArray, authorization);
        QFETCH(bool, revokeFirst);

        // Sign-in has to come before the revocation below: a token issued after it would still be
        // good and the profile would answer 200.
        if (authorization == "ISSUED")
            authorization = "Bearer " + text(signIn(), "access_token").toLatin1();
        if (revokeFirst)
            _server->revokeAccessTokens();

        const HttpResult result = getProfile(authorization);
        QCOMPARE(result.status, 401);
        const QByteArray challenge = result.header("WWW-Authenticate");
        // Only the start is compared, so the challenge may carry further parameters after the
        // error.
        QVERIFY2(challenge.startsWith("Bearer error=\"invalid_token\""), challenge.constData());
    }

    void accessTokenExpiresOnTheServerClock()
    {
        const QByteArray authorization = "Bearer " + text(signIn(), "access_token").toLatin1();

        // 899 seconds after issue, one second before exp, the token still works.
        _nowMs += (kLifetime - 1) * 1000LL;
        QCOMPARE(getProfile(authorization).status, 200);

        // At exactly 900 seconds the clock equals exp and the token is refused, so exp itself is
        // already outside the lifetime and there is no grace period.
        _nowMs += 1000;
        const HttpResult expired = getProfile(authorization);
        QCOMPARE(expired.status, 401);
        QVERIFY(expired.header("WWW-Authenticate").contains("error=\"invalid_token\""));
    }

    void requestLogRecordsWhatWasSent()
    {
        const QByteArray authorization = "Bearer " + text(signIn(), "access_token").toLatin1();
        // Drops the record of the sign-in, so that the indexes below start at the first request of
        // interest.
        _server->clearRequests();
        QVERIFY(_server->requests().isEmpty());

        // The answers to these three requests are ignored, as only the log matters. The second has
        // no bearer and the third goes to an unknown route, and both must be logged all the same.
        getProfile(authorization);
        // fromEncoded keeps the query as written, so the '+' and the %C3%B1 sequences reach the
        // server in exactly this form.
        send("GET", QUrl::fromEncoded("http://127.0.0.1:" + QByteArray::number(_server->port())
                                      + "/api/account/my-profile?filtro=a+b&nombre=%C3%B1and%C3%BA"),
             {}, {{"Accept-Language", "es"}});
        send("POST", at(QStringLiteral("/api/app/no-existe")), R"({"nota":"hola","n":3})",
             {{"Content-Type", "application/json"}});

        const QList<DevRequest> seen = _server->requests();
        QCOMPARE(seen.size(), 3);
        QCOMPARE(seen[0].header("authorization"), authorization);
        QCOMPARE(seen[1].path, QByteArray("/api/account/my-profile"));
        // rawQuery keeps the bytes as sent, while queryValue decodes them: "a+b" becomes "a b" and
        // %C3%B1 becomes ñ.
        QCOMPARE(seen[1].rawQuery, QByteArray("filtro=a+b&nombre=%C3%B1and%C3%BA"));
        QCOMPARE(seen[1].queryValue(QStringLiteral("filtro")), QStringLiteral("a b"));
        QCOMPARE(seen[1].queryValue(QStringLiteral("nombre")), QStringLiteral("ñandú"));
        QCOMPARE(seen[1].header("accept-language"), QByteArray("es"));
        QCOMPARE(seen[2].method, QByteArray("POST"));
        // A JSON body is parsed into the record even though no route took the request.
        QVERIFY(seen[2].json.has_value());
        QVERIFY2(*seen[2].json == Json::parse(R"({"nota":"hola","n":3})"), seen[2].json->dump().c_str());
        QCOMPARE(_server->requestsTo("/api/app/no-existe").size(), 1);

        // The limit also applies to records already held: three become two at once, without
        // waiting for another request.
        _server->setRequestLogLimit(2);
        QCOMPARE(_server->requests().size(), 2);
        QCOMPARE(_server->requests().constFirst().path, QByteArray("/api/account/my-profile"));
    }

    // A PUT of the booking rules sets every key the service knows, also one a
    // partly seeded record lacks, ignores others and refuses a value of the
    // wrong kind whether or not the record holds the key.
    void bookingSettingsPutSetsTheKnownKeys_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // The expected record as compact text, compared byte for byte. ordered_json keeps keys in
        // insertion order, so a key already held stays in its place and new ones follow in the
        // order written here.
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("keys the record lacks")
            << QByteArray(R"({"bookingWindowDays":45,"requirePayment":true,"sessionPrice":3000.5,"otra":1})") << 200
            << QByteArray(R"({"bookingWindowDays":45,"requirePayment":true,"sessionPrice":3000.5})");
        // Null is stored as a value; the key stays in the record.
        QTest::newRow("null clears") << QByteArray(R"({"bookingWindowDays":null})") << 200
                                     << QByteArray(R"({"bookingWindowDays":null})");
        // From here on each row is refused, and the stored record must still be the seeded one,
        // with its 30.
        QTest::newRow("number for a boolean it lacks") << QByteArray(R"({"requirePayment":1})") << 400
                                                       << QByteArray(R"({"bookingWindowDays":30})");
        QTest::newRow("boolean for a number it lacks") << QByteArray(R"({"minAdvanceHours":true})") << 400
                                                       << QByteArray(R"({"bookingWindowDays":30})");
        QTest::newRow("text") << QByteArray(R"({"bookingWindowDays":"45"})") << 400
                              << QByteArray(R"({"bookingWindowDays":30})");
    }

    void bookingSettingsPutSetsTheKnownKeys()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QByteArray, stored);
        const QString professional = QString::fromLatin1(devdemo::professionalId);
        // Seeds a record with a single key, so the rows can tell a key it holds from one it lacks.
        _server->store().setBookingSettings(professional, Json{{"bookingWindowDays", 30}});
        const QByteArray authorization = "Bearer " + text(signIn(), "access_token").toLatin1();
        const HttpResult put = send("PUT", at(QStringLiteral("/api/app/staff/booking-settings")), body,
                                    {{"Content-Type", "application/json"}, {"Authorization", authorization}});
        QCOMPARE(put.status, status);
        // Read from the store and not from the answer, so it shows what was kept, also after a
        // refusal.
        QCOMPARE(QByteArray::fromStdString(_server->store().bookingSettings(professional).dump()), stored);
    }

    // The staff profile says what the back-end says of the application: an
    // approved therapist is verified and has her public link; one in review
    // is neither, and no link is made up for her.
    void staffProfileFollowsTheApplication_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<QString>("slug");
        QTest::newRow("approved") << QString::fromLatin1(devdemo::therapistEmail) << true
                                  << QString::fromLatin1(devdemo::professionalSlug);
        // An empty slug means that no link is expected.
        QTest::newRow("in review") << QString::fromLatin1(devdemo::reviewTherapistEmail) << false << QString();
    }

    void staffProfileFollowsTheApplication()
    {
        QFETCH(QString, account);
        QFETCH(bool, verified);
        QFETCH(QString, slug);
        const QByteArray authorization = "Bearer " + text(signIn(account), "access_token").toLatin1();
        const HttpResult me =
            send("GET", at(QStringLiteral("/api/app/staff/me")), {}, {{"Authorization", authorization}});
        QCOMPARE(me.status, 200);
        const Json body = me.json();
        // The type is checked first because get<bool>() throws on any other kind of value.
        QVERIFY(body.contains("isVerified") && body["isVerified"].is_boolean());
        QCOMPARE(body["isVerified"].get<bool>(), verified);
        // An absent slug and a null one are both accepted. contains() has to come first, as a
        // const object must not be indexed with a missing key.
        if (slug.isEmpty())
            QVERIFY(!body.contains("slug") || body["slug"].is_null());
        else
            QCOMPARE(text(body, "slug"), slug);
    }

    void unknownRoutesAndMethods()
    {
        QCOMPARE(send("GET", at(QStringLiteral("/api/app/no-existe"))).status, 404);
        // The trailing slash makes it a different path, hence 404. The same path without it
        // exists, so the wrong verb there gives 405 together with the verb that is allowed.
        QCOMPARE(send("GET", at(QStringLiteral("/connect/token/"))).status, 404);
        const HttpResult wrongMethod = send("GET", at(QStringLiteral("/connect/token")));
        QCOMPARE(wrongMethod.status, 405);
        QCOMPARE(wrongMethod.header("Allow"), QByteArray("POST"));
    }

    // A delayed answer that comes due after its client went away goes nowhere,
    // and the server goes on answering: the same as a held request whose
    // client gave up.
    void delayedAnswerToAClientThatLeft_data()
    {
        // abort() drops the connection at once, while disconnectFromHost() closes it in an orderly
        // way, so the server learns of the departure in two different manners.
        QTest::addColumn<QString>("leaves");
        QTest::newRow("aborts") << QStringLiteral("aborts");
        QTest::newRow("closes") << QStringLiteral("closes");
    }

    void delayedAnswerToAClientThatLeft()
    {
        QFETCH(QString, leaves);
        const QByteArray path = "/api/account/my-profile";
        // Set before the client connects, so that its request is the one held back.
        _server->faults().delay(path, 300, 1);
        // A bare socket and not the network manager, which would decide for itself when to close
        // the connection.
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, _server->port());
        QVERIFY(testing_support::spinUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }));
        client.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        // The client may leave only once the server has taken the request; otherwise there would
        // be no pending answer to test.
        QVERIFY(testing_support::spinUntil([&] { return _server->requestsTo(path).size() == 1; }));
        QCOMPARE(_server->delayedDueCount(), 1);
        if (leaves == QStringLiteral("aborts"))
            client.abort();
        else
            client.disconnectFromHost();
        // Waits until no delayed answer is pending, then makes sure that nothing reached the
        // client.
        QVERIFY(testing_support::spinUntil([&] { return _server->delayedDueCount() == 0; }));
        QVERIFY(client.readAll().isEmpty());

        // The next client is answered as usual.
        const Json tokens = signIn();
        const HttpResult profile = getProfile("Bearer " + QByteArray::fromStdString(tokens["access_token"].get<std::string>()));
        QCOMPARE(profile.status, 200);
        // The abandoned request and this one; the sign-in between them went to another path.
        QCOMPARE(_server->requestsTo(path).size(), 2);
    }

    void listensOnLoopbackOnly()
    {
        QCOMPARE(_server->baseUrl(), QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(_server->port())));
        QCOMPARE(_server->listeningAddresses(), QList<QHostAddress>{QHostAddress(QHostAddress::LocalHost)});

        // Tries the IPv6 loopback and every IPv4 address of the machine outside loopback. With no
        // network up, ::1 is the only one left to try.
        QList<QHostAddress> elsewhere{QHostAddress(QHostAddress::LocalHostIPv6)};
        for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
            if (!address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol)
                elsewhere.append(address);
        }
        for (const QHostAddress &address : elsewhere) {
            QTcpSocket socket;
            socket.connectToHost(address, _server->port());
            // An attempt ends in one of two states: connected, or back to unconnected once it has
            // failed. Waiting for either avoids judging a socket that is still connecting.
            QVERIFY(testing_support::spinUntil([&] {
                return socket.state() == QAbstractSocket::ConnectedState
                    || socket.state() == QAbstractSocket::UnconnectedState;
            }));
            QVERIFY2(socket.state() != QAbstractSocket::ConnectedState, qPrintable(address.toString()));
        }
    }

    void programPrintsItsAddressThenServes()
    {
        QProcess program;
        // Port 0 lets the system pick a free port, so the test has to learn the real one from the
        // line the program prints.
        program.start(QStringLiteral(DEVSERVER_PROGRAM), {QStringLiteral("--port"), QStringLiteral("0")});
        // A child process starts slowly on a loaded machine or an instrumented build.
        QVERIFY(testing_support::spinUntil([&] {
            // Also stops waiting when the program fails to start or exits early, so that case does
            // not use up the whole minute.
            return program.canReadLine() || program.state() == QProcess::NotRunning;
        }, 60000));
        // Cuts the line ending, which readLine() keeps and the pattern below does not allow for.
        const QString firstLine = QString::fromUtf8(program.readLine()).chopped(1);
        static const QRegularExpression listening(QStringLiteral("^listening on http://127\\.0\\.0\\.1:(\\d+)/$"));
        const QRegularExpressionMatch match = listening.match(firstLine);
        QVERIFY2(match.hasMatch(), qPrintable(firstLine));

        // at() cannot be used here, as it points at the server inside the test. This one is
        // another process, on its own port.
        const QUrl tokenUrl(QStringLiteral("http://127.0.0.1:%1/connect/token").arg(match.captured(1)));
        const HttpResult result =
            send("POST", tokenUrl,
                 encodeForm(passwordForm(QString::fromLatin1(devdemo::therapistEmail),
                                         QString::fromLatin1(devdemo::password))),
                 {{"Content-Type", "application/x-www-form-urlencoded"}});
        QCOMPARE(result.status, 200);
        QVERIFY(result.json().contains("refresh_token"));

        // The program goes on serving until it is stopped. Waiting for its end keeps the QProcess
        // from being destroyed while the child still runs.
        program.kill();
        QVERIFY(program.waitForFinished(5000));
    }

    void programHelp()
    {
        QProcess program;
        program.start(QStringLiteral(DEVSERVER_PROGRAM), {QStringLiteral("--help")});
        // With --help the program must end by itself with code 0, so it is not killed here.
        QVERIFY(program.waitForFinished(5000));
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(program.readAllStandardOutput().contains("--port <N>"));
    }
};

// Provides a QCoreApplication, which sockets and processes need for their events, without
// requiring a display. The .moc include after it is needed because a class with Q_OBJECT is
// defined in a .cpp file.
QTEST_GUILESS_MAIN(TestDevServer)
#include "test_dev_server.moc"
