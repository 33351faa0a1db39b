/*
 * Checks that the light and dark themes carry the right palette and hand it on correctly to a
 * QPalette and a style sheet. The colour roles are compared by running one test body for both
 * themes, while the style sheet is searched for literal rgba text. The last tests cover the choice
 * between light and dark overlay icons and the brightness limit that separates light from dark
 * colours.
 */
#include "ui/theme/app_theme.h"

#include <QTest>

class TestAppTheme : public QObject
{
    Q_OBJECT

private slots:
    void themesCarryTheirPalette()
    {
        QVERIFY(AppTheme::light().palette() == AppPalette::light());
        QVERIFY(AppTheme::dark().palette() == AppPalette::dark());
        QVERIFY(!AppTheme::light().isDark());
        QVERIFY(AppTheme::dark().isDark());
        // Compares addresses, not values: repeated calls must return the same object, so
        // references to a theme can be kept.
        QCOMPARE(&AppTheme::light(), &AppTheme::light());
    }

    void qtPaletteUsesRoles_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void qtPaletteUsesRoles()
    {
        QFETCH(bool, dark);
        const AppTheme &theme = dark ? AppTheme::dark() : AppTheme::light();
        const AppPalette &p = theme.palette();
        const QPalette qp = theme.qtPalette();
        // Compared against the theme's own palette rather than literal colours, so a changed
        // colour value needs no edit here, but a role mapped to another field fails.
        QCOMPARE(qp.color(QPalette::Window), p.background);
        QCOMPARE(qp.color(QPalette::Base), p.surface);
        QCOMPARE(qp.color(QPalette::Text), p.text);
        QCOMPARE(qp.color(QPalette::WindowText), p.text);
        QCOMPARE(qp.color(QPalette::PlaceholderText), p.textMuted);
        QCOMPARE(qp.color(QPalette::Highlight), p.primarySoft);
        QCOMPARE(qp.color(QPalette::Link), p.primary);
        QCOMPARE(qp.color(QPalette::Midlight), p.border);
        QCOMPARE(qp.color(QPalette::Mid), p.borderStrong);
    }

    void styleSheetDecoratesFields()
    {
        const QString sheet = AppTheme::light().styleSheet();
        // Enabled border borderStrong, focus primary 2 px, error danger, radius 10.
        QVERIFY(sheet.contains(QStringLiteral("border: 1px solid rgba(120, 135, 127, 255)")));
        // These literals are the light palette's colours written out, so a palette change has to
        // be repeated here, in this exact spacing and with alpha 255.
        QVERIFY(sheet.contains(QStringLiteral("border: 2px solid rgba(29, 90, 71, 255)")));
        QVERIFY(sheet.contains(QStringLiteral("border-color: rgba(163, 38, 28, 255)")));
        QVERIFY(sheet.contains(QStringLiteral("border-radius: 10px")));
        QVERIFY(AppTheme::dark().styleSheet().contains(QStringLiteral("rgba(127, 203, 174, 255)")));
    }

    // lightIcons is true where the background is dark. The primaries swap sides between themes:
    // the light theme's is a dark green that needs light icons, the dark theme's a pale green that
    // needs dark ones.
    void overlayFor_data()
    {
        QTest::addColumn<QColor>("background");
        QTest::addColumn<bool>("lightIcons");
        QTest::newRow("light primary") << AppPalette::light().primary << true;
        QTest::newRow("light background") << AppPalette::light().background << false;
        QTest::newRow("dark background") << AppPalette::dark().background << true;
        QTest::newRow("dark primary") << AppPalette::dark().primary << false;
        QTest::newRow("white") << QColor(Qt::white) << false;
        QTest::newRow("black") << QColor(Qt::black) << true;
    }

    void overlayFor()
    {
        QFETCH(QColor, background);
        QFETCH(bool, lightIcons);
        // Comparing two booleans tests both directions: a row with false fails if the light
        // overlay is returned.
        QCOMPARE(AppTheme::overlayFor(background) == AppTheme::Overlay::light, lightIcons);
    }

    void brightnessThreshold()
    {
        // (L + 0.05)^2 > 0.15 <=> L > 0.33730; mid grey 0x9C (L 0.3325) is
        // still dark, 0x9E (L 0.3419) light.
        QVERIFY(!AppTheme::isLightColor(QColor(0x9C, 0x9C, 0x9C)));
        // Worked through, 0x9E gives (0.3419 + 0.05)^2 = 0.1536, just above 0.15, and 0x9C gives
        // (0.3325 + 0.05)^2 = 0.1463, just below.
        QVERIFY(AppTheme::isLightColor(QColor(0x9E, 0x9E, 0x9E)));
    }
};

// No GUI application is needed, since colours, a QPalette and a string are plain values; a test
// that creates a widget or resolves a font would need another main.
QTEST_GUILESS_MAIN(TestAppTheme)
#include "test_app_theme.moc"
