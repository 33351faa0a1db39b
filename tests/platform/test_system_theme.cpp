/*
 * Checks how the platform's raw answers become a colour scheme: the Windows setting, the desktop
 * portal's number and an environment text each go through their own static converter. Two of them
 * may answer with an empty optional, while the portal's always gives a scheme. The last test then
 * builds the real reader with the variable set.
 */
#include "platform/desktop_system_theme.h"

#include <QTest>

using Scheme = platform::SystemTheme::Scheme;
// Test columns carry values through QMetaType, so both optional types are declared to it.
Q_DECLARE_METATYPE(std::optional<quint32>)
Q_DECLARE_METATYPE(std::optional<Scheme>)

class TestSystemTheme : public QObject
{
    Q_OBJECT

private slots:
    void appsUseLightTheme_data()
    {
        QTest::addColumn<std::optional<quint32>>("value");
        QTest::addColumn<std::optional<Scheme>>("expected");
        QTest::newRow("0 is dark") << std::optional<quint32>(0) << std::optional<Scheme>(Scheme::dark);
        QTest::newRow("1 is light") << std::optional<quint32>(1) << std::optional<Scheme>(Scheme::light);
        QTest::newRow("other is light") << std::optional<quint32>(7) << std::optional<Scheme>(Scheme::light);
        QTest::newRow("missing leaves it") << std::optional<quint32>() << std::optional<Scheme>();
    }

    void appsUseLightTheme()
    {
        QFETCH(std::optional<quint32>, value);
        QFETCH(std::optional<Scheme>, expected);
        QCOMPARE(platform::SystemTheme::fromAppsUseLightTheme(value), expected);
    }

    void portal()
    {
        QCOMPARE(platform::SystemTheme::fromPortalColorScheme(0), Scheme::light);
        QCOMPARE(platform::SystemTheme::fromPortalColorScheme(1), Scheme::dark);
        // Of the three numbers tried, only 1 means dark; 0 and 2 both give light.
        QCOMPARE(platform::SystemTheme::fromPortalColorScheme(2), Scheme::light);
    }

    void environment()
    {
        QCOMPARE(platform::SystemTheme::fromEnvironment("dark"), std::optional<Scheme>(Scheme::dark));
        // Spaces around the word and its capitals do not count.
        QCOMPARE(platform::SystemTheme::fromEnvironment(" Light "), std::optional<Scheme>(Scheme::light));
        QCOMPARE(platform::SystemTheme::fromEnvironment(""), std::optional<Scheme>());
        QCOMPARE(platform::SystemTheme::fromEnvironment("auto"), std::optional<Scheme>());
    }

    void environmentPinsTheDesktopReader()
    {
        // The variable is set before the reader is built, so the expected scheme does not depend
        // on the desktop running the test.
        qputenv("HALVORA_COLOR_SCHEME", "dark");
        platform::DesktopSystemTheme dark;
        QCOMPARE(dark.scheme(), Scheme::dark);
        qputenv("HALVORA_COLOR_SCHEME", "LIGHT");
        platform::DesktopSystemTheme light;
        QCOMPARE(light.scheme(), Scheme::light);
        qunsetenv("HALVORA_COLOR_SCHEME");
    }
};

QTEST_GUILESS_MAIN(TestSystemTheme)
#include "test_system_theme.moc"
