/*
 * Checks how AppSettings combines built-in defaults with environment variables and then holds the
 * result. fromEnvironment returns settings directly, while current hands out a held copy that
 * stays the same until resetForTests drops it. The environment and the held copy both outlive a
 * single test, so cleanup has to clear both.
 */
#include "config/app_settings.h"

#include <QTest>

class TestAppSettings : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // A variable set by any test here must be in this list, or its value would leak into the
        // tests that follow.
        for (const char *name : {"HALVORA_API_BASE_URL", "HALVORA_WEB_APP_BASE_URL", "HALVORA_FIREBASE_API_KEY",
                                 "HALVORA_WHATSAPP_SUPPORT_NUMBER", "HALVORA_PUBLIC_WEB_SITE_URL"})
            qunsetenv(name);
        AppSettings::resetForTests();
    }

    void productionDefaultsAreCompleteAddresses()
    {
        // Expects to start without these variables set, since cleanup runs only after a test.
        const AppSettings settings = AppSettings::fromEnvironment();
        QVERIFY(settings.apiBaseUrl.startsWith(QStringLiteral("https://")));
        QVERIFY(settings.apiBaseUrl.endsWith(QLatin1Char('/')));
        QVERIFY(settings.webAppBaseUrl.startsWith(QStringLiteral("https://")));
        QVERIFY(settings.appStoreUrlArgentina.startsWith(QStringLiteral("https://")));
        QVERIFY(settings.appStoreUrlUruguay.startsWith(QStringLiteral("https://")));
        QVERIFY(settings.appStoreUrlArgentina != settings.appStoreUrlUruguay);
        QVERIFY(!settings.whatsAppSupportNumber.startsWith(QLatin1Char('+')));
    }

    void environmentOverridesEachSetting()
    {
        // Covers two repairs at once: the spaces are trimmed and the missing final slash is added.
        qputenv("HALVORA_API_BASE_URL", " http://127.0.0.1:5173 ");
        qputenv("HALVORA_WEB_APP_BASE_URL", "http://127.0.0.1:5174/");
        qputenv("HALVORA_FIREBASE_API_KEY", "local-key");
        qputenv("HALVORA_PUBLIC_WEB_SITE_URL", "https://www.example/");
        // Drops any held copy, so that the next current() reads the variables set above.
        AppSettings::resetForTests();
        const AppSettings &settings = AppSettings::current();
        // The API root always ends in "/" so relative paths resolve under it.
        QCOMPARE(settings.apiBaseUrl, QStringLiteral("http://127.0.0.1:5173/"));
        QCOMPARE(settings.webAppBaseUrl, QStringLiteral("http://127.0.0.1:5174/"));
        QCOMPARE(settings.firebase.apiKey, QStringLiteral("local-key"));
        // The site address ends in "/", yet the page is joined with a single slash.
        QCOMPARE(settings.privacyPageUrl(), QStringLiteral("https://www.example/privacidad"));
    }

    void anEmptyOverrideClearsTheValue()
    {
        // Set but empty is not the same as unset: the default number is replaced by an empty one.
        qputenv("HALVORA_WHATSAPP_SUPPORT_NUMBER", "");
        QVERIFY(!AppSettings::defaults().whatsAppSupportNumber.isEmpty());
        QCOMPARE(AppSettings::fromEnvironment().whatsAppSupportNumber, QString());
    }

    void settingsAreFixedOnceRead()
    {
        // This first call fixes the settings, so the change below comes too late to be seen.
        const QString first = AppSettings::current().apiBaseUrl;
        qputenv("HALVORA_API_BASE_URL", "http://changed.example/");
        QCOMPARE(AppSettings::current().apiBaseUrl, first);
    }
};

QTEST_GUILESS_MAIN(TestAppSettings)
#include "test_app_settings.moc"
