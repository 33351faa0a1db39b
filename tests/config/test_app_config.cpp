/*
 * Checks that AppConfig builds exact links from the settings held by AppSettings, and that
 * HalvoKeys turns a note id into a text key. The link and store tests first install a chosen web
 * app base through useWebAppBase and then call AppConfig, which takes no settings argument and so
 * depends on that shared state. In the data tables one row is one input with the exact text it
 * must give. cleanup drops the installed settings after a row, so rows do not depend on their
 * order.
 */
#include "config/app_config.h"
#include "config/app_settings.h"
#include "config/halvo_keys.h"

#include <QTest>

namespace {
// Starts from the defaults and replaces the base and both store addresses. The base goes in
// exactly as given, with its spaces and slashes, so the normalising under test happens after this
// point. The two store addresses differ, which lets a test tell which one was chosen.
void useWebAppBase(const QString &base)
{
    AppSettings settings = AppSettings::defaults();
    settings.webAppBaseUrl = base;
    settings.appStoreUrlArgentina = QStringLiteral("https://store.example/ar");
    settings.appStoreUrlUruguay = QStringLiteral("https://store.example/uy");
    AppSettings::setCurrentForTests(settings);
}
} // namespace

class TestAppConfig : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this after each data row as well as after each plain test, so a base from one
    // row cannot reach the next.
    void cleanup() { AppSettings::resetForTests(); }

    void baseUrlIsTrimmedAndLosesOneTrailingSlash_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("normalized");
        QTest::newRow("plain") << "https://app.example" << "https://app.example";
        QTest::newRow("spaces and slash") << "  https://app.example/ \n" << "https://app.example";
        // Only one slash is removed, not the whole run: "//" at the end leaves "/".
        QTest::newRow("two slashes lose one") << "https://app.example//" << "https://app.example/";
        QTest::newRow("path kept") << "https://web.example/portal/" << "https://web.example/portal";
    }

    void baseUrlIsTrimmedAndLosesOneTrailingSlash()
    {
        QFETCH(QString, base);
        QFETCH(QString, normalized);
        useWebAppBase(base);
        QCOMPARE(AppConfig::intakeBaseUrlNormalized(), normalized);
    }

    void linksAppendTheirValuesToTheNormalisedBase_data()
    {
        // "link" picks the AppConfig function to call. "second" is filled only for patient rows,
        // which need two values; the others leave it empty.
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("expected");
        const QString guid = QStringLiteral("3fa85f64-5717-4562-b3fc-2c963f66afa6");
        QTest::newRow("intake form 42") << " https://app.example/ " << "form" << "42" << ""
                                        << "https://app.example/?formId=42";
        QTest::newRow("intake form guid") << "https://app.example" << "form" << guid << ""
                                          << "https://app.example/?formId=" + guid;
        // Hyphen, underscore, dot and tilde are unreserved in URLs, so this slug must come out
        // without any percent sign.
        QTest::newRow("therapist page") << "https://app.example/" << "slug" << "lic-ana_perez.2~" << ""
                                        << "https://app.example/lic-ana_perez.2~";
        QTest::newRow("colleague invitation") << "https://app.example" << "invite" << "AB12cd" << ""
                                              << "https://app.example/invitacion/AB12cd";
        // Both parts are trimmed, the first of spaces and the second of a space and a tab, before
        // they are joined with a slash.
        QTest::newRow("patient invitation trimmed") << "https://app.example" << "patient" << "  ana-perez "
                                                    << " " + guid + "\t" << "https://app.example/p/ana-perez/" + guid;
        // The base keeps one of its two slashes and the link adds its own, hence "//ana" in the
        // result.
        QTest::newRow("base with two slashes") << "https://app.example//" << "slug" << "ana" << ""
                                               << "https://app.example//ana";
        // Values from the server never change the shape of the link.
        QTest::newRow("form id with query characters") << "https://app.example" << "form" << "42&admin=1#x" << ""
                                                       << "https://app.example/?formId=42%26admin%3D1%23x";
        // The slash becomes %2F, so the value stays one path segment and cannot climb out of its
        // place. The dots are unreserved and stay.
        QTest::newRow("slug with a path") << "https://app.example" << "slug" << "../admin" << ""
                                          << "https://app.example/..%2Fadmin";
        // A space is written %20, not "+", and the accented letter as its two UTF-8 bytes, C3 and
        // B1.
        QTest::newRow("code with space and accent") << "https://app.example" << "invite" << "a ñ" << ""
                                                    << "https://app.example/invitacion/a%20%C3%B1";
        // Trimming comes before encoding: " a/b " gives a%2Fb with no %20 around it.
        QTest::newRow("patient parts with separators") << "https://app.example" << "patient" << " a/b " << "c?d"
                                                       << "https://app.example/p/a%2Fb/c%3Fd";
    }

    void linksAppendTheirValuesToTheNormalisedBase()
    {
        QFETCH(QString, base);
        QFETCH(QString, link);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, expected);
        useWebAppBase(base);
        QString actual;
        // The last branch takes any word that is not one of the first three, so a new kind of link
        // needs its own branch here.
        if (link == "form")
            actual = AppConfig::intakeFormUrl(first);
        else if (link == "slug")
            actual = AppConfig::intakeSlugUrl(first);
        else if (link == "invite")
            actual = AppConfig::therapistInviteUrl(first);
        else
            actual = AppConfig::patientInviteUrl(first, second);
        QCOMPARE(actual, expected);
    }

    void storePageFollowsTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("es-AR") << "es-AR" << "https://store.example/ar";
        // QLocale reads both separators, so the hyphen and the underscore form must give the same
        // page.
        QTest::newRow("es_AR") << "es_AR" << "https://store.example/ar";
        QTest::newRow("es-UY") << "es-UY" << "https://store.example/uy";
        // Without a territory QLocale picks the language's default one, which for Spanish is
        // Spain, so the Argentine page is not chosen.
        QTest::newRow("es alone") << "es" << "https://store.example/uy";
        // An AR tag is not enough by itself: with English as the language the Uruguayan page is
        // expected, as for the other locales below.
        QTest::newRow("en-AR") << "en-AR" << "https://store.example/uy";
        QTest::newRow("pt-BR") << "pt-BR" << "https://store.example/uy";
        QTest::newRow("C") << "C" << "https://store.example/uy";
    }

    void storePageFollowsTheLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        // The base plays no part in the result here; the call is needed for the two store
        // addresses it installs.
        useWebAppBase(QStringLiteral("https://app.example"));
        QCOMPARE(AppConfig::appStoreUrlForLocale(QLocale(locale)), expected);
    }

    void noteEditKeyWritesAnyIdAsText()
    {
        QCOMPARE(HalvoKeys::noteEdit(QStringLiteral("abc-1")), QStringLiteral("note-edit-abc-1"));
        // A number and a string are both accepted, and the number is written in plain decimal.
        QCOMPARE(HalvoKeys::noteEdit(42), QStringLiteral("note-edit-42"));
    }
};

QTEST_GUILESS_MAIN(TestAppConfig)
#include "test_app_config.moc"
