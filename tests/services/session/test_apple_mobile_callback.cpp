/*
 * Pins down how the address Apple's web sign-in returns to is turned into a result. The first
 * cases read single values out of the query and the fragment; the later ones run
 * AppleMobileCallback::parse() with an expected state and a raw nonce and sort the answer into
 * cancelled, completed or an error text. A matching state comes before everything else: without it
 * neither a token, a cancellation nor an error in the address has any effect beyond the retry
 * text.
 */
#include "services/session/apple_mobile_callback.h"

#include <QTest>

namespace {
// parse() gets this as the expected state. The rows of outcomes_data that should get past the
// state check repeat it in apple_state; the others leave it out or send "otro".
const QString kState = QStringLiteral("0f1e2d3c4b5a69788796a5b4c3d2e1f0");
const QString kNonce = QStringLiteral("raw-nonce");
// Expected for each address that fails without a verdict from Apple: foreign or absent state, no
// identity token, another host, or an empty raw nonce.
const QString kRetry = QStringLiteral("No se pudo completar el inicio con Apple. Volvé a intentar.");
} // namespace

class TestAppleMobileCallback : public QObject
{
    Q_OBJECT

private slots:
    void theHandoffHandle_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("handle");
        QTest::newRow("query") << "halvora://apple-callback?apple_handoff=h1" << "h1";
        QTest::newRow("fragment only") << "halvora://apple-callback#apple_handoff=h2&apple_state=s" << "h2";
        // Here the query wins, the reverse of callbackParams(), where the fragment does.
        QTest::newRow("query before fragment") << "halvora://apple-callback?apple_handoff=q#apple_handoff=f" << "q";
        // An empty value counts as absent, so the search goes on to the fragment and finds f.
        QTest::newRow("empty in the query") << "halvora://apple-callback?apple_handoff=#apple_handoff=f" << "f";
        QTest::newRow("another host") << "halvora://elsewhere?apple_handoff=h" << "";
        QTest::newRow("another scheme") << "https://apple-callback?apple_handoff=h" << "";
        QTest::newRow("none") << "halvora://apple-callback?apple_state=s" << "";
    }

    void theHandoffHandle()
    {
        QFETCH(QString, url);
        QFETCH(QString, handle);
        // value_or() folds a missing handle into an empty string, which is what the rows for
        // another host, another scheme and no handle expect.
        QCOMPARE(AppleMobileCallback::handoffHandle(url).value_or(QString()), handle);
    }

    void theFragmentWinsOnEqualKeys()
    {
        // apple_code is in both places and the fragment's f replaces the query's q; apple_user is
        // only in the query and survives the merge. Values arrive decoded: %7B%7D becomes {} and
        // the plus in s+t becomes a space.
        const auto params = AppleMobileCallback::callbackParams(
            QStringLiteral("halvora://apple-callback?apple_code=q&apple_user=%7B%7D#apple_code=f&apple_state=s+t"));
        QCOMPARE(AppleMobileCallback::value(params, "apple_code"), QStringLiteral("f"));
        QCOMPARE(AppleMobileCallback::value(params, "apple_user"), QStringLiteral("{}"));
        QCOMPARE(AppleMobileCallback::value(params, "apple_state"), QStringLiteral("s t"));
    }

    void outcomes_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("outcome"); // "cancelled", "completed" or the failure's text
        // It begins with an ampersand, so it can only follow an address that already has a query
        // parameter.
        const QString ok = QStringLiteral("&apple_state=") + kState;
        QTest::newRow("completed") << "halvora://apple-callback?apple_id_token=t&apple_code=c" + ok << "completed";
        QTest::newRow("cancelled") << "halvora://apple-callback?apple_error=user_cancelled_authorize" + ok << "cancelled";
        // An error outranks a token in the same address, so this must not come out as completed.
        QTest::newRow("invalid client, even with a token")
            << "halvora://apple-callback?apple_error=invalid_client&apple_id_token=t" + ok
            << "Apple rechazó el inicio de sesión. Revisá el Services ID y la URL de retorno.";
        QTest::newRow("invalid request") << "halvora://apple-callback?apple_error=invalid_request" + ok
                                         << "Apple rechazó el inicio de sesión. Revisá el Services ID y la URL de retorno.";
        QTest::newRow("another error") << "halvora://apple-callback?apple_error=server_error" + ok
                                       << "No se pudo completar el inicio con Apple.";
        QTest::newRow("state of another hand-off")
            << "halvora://apple-callback?apple_id_token=t&apple_state=otro" << kRetry;
        QTest::newRow("no state") << "halvora://apple-callback?apple_id_token=t" << kRetry;
        // Without this hand-off's state even a cancellation or an error text decides nothing.
        QTest::newRow("cancellation without state")
            << "halvora://apple-callback?apple_error=user_cancelled_authorize" << kRetry;
        QTest::newRow("error text without state") << "halvora://apple-callback?apple_error=invalid_client" << kRetry;
        // An authorization code alone does not complete the sign-in; the identity token is
        // required.
        QTest::newRow("no token") << "halvora://apple-callback?apple_code=c" + ok << kRetry;
        QTest::newRow("another host") << "halvora://other?apple_id_token=t" + ok << kRetry;
    }

    void outcomes()
    {
        QFETCH(QString, url);
        QFETCH(QString, outcome);
        const AppleWebHandoff handoff = AppleMobileCallback::parse(url, kState, kNonce);
        if (outcome == QLatin1String("cancelled")) {
            QVERIFY(handoff.cancelled);
            QVERIFY(!handoff.errorText);
        } else if (outcome == QLatin1String("completed")) {
            // QVERIFY leaves the function when it fails, so the optionals below are dereferenced
            // only once isCompleted() holds.
            QVERIFY(handoff.isCompleted());
            QCOMPARE(*handoff.idToken, QStringLiteral("t"));
            QCOMPARE(*handoff.authorizationCode, QStringLiteral("c"));
            QVERIFY(!handoff.userJson);
            QCOMPARE(*handoff.rawNonce, kNonce);
        } else {
            // Any other outcome is the literal text expected. A missing errorText becomes an empty
            // string, which matches no row.
            QVERIFY(!handoff.cancelled);
            QCOMPARE(handoff.errorText.value_or(QString()), outcome);
        }
    }

    void withoutARawNonceNothingCompletes()
    {
        // Token and state are both good here, so the empty nonce is the sole cause of the retry
        // text.
        const AppleWebHandoff handoff = AppleMobileCallback::parse(
            QStringLiteral("halvora://apple-callback?apple_id_token=t&apple_state=") + kState, kState, QString());
        QCOMPARE(handoff.errorText.value_or(QString()), kRetry);
    }

    void anAddressThatDoesNotParse()
    {
        // An unparsable address throws instead of returning a hand-off with an error text, so
        // callers of parse() have two kinds of failure to handle.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 AppleMobileCallback::parse(QStringLiteral("halvora://apple callback?%zz"), kState, kNonce));
    }
};

QTEST_GUILESS_MAIN(TestAppleMobileCallback)
#include "test_apple_mobile_callback.moc"
