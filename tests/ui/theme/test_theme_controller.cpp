/*
 * Drives the theme controller with a fake system theme and watches what reaches the application:
 * the current palette, the QApplication palette, font, style and style sheet. A scheme change on
 * the fake goes to the controller, which either switches at once or runs an animation, depending
 * on an environment variable. The current palette and that variable are shared by the whole
 * process, so the tests set them before they rely on them.
 */
#include "fakes/fake_system_theme.h"
#include "ui/theme/theme_controller.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QVariantAnimation>

using Scheme = platform::SystemTheme::Scheme;

class TestThemeController : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and puts the shared palette back to light, because a test may end with
    // the dark one in place.
    void init() { AppPalette::setCurrent(AppPalette::light()); }

    void installFollowsTheSystemAtStart()
    {
        // The fake is declared before the controller that receives its address, so it is destroyed
        // after it.
        FakeSystemTheme system(Scheme::dark);
        ThemeController controller(&system);
        controller.install();
        QVERIFY(controller.isDark());
        QVERIFY(AppPalette::current() == AppPalette::dark());
        QCOMPARE(QApplication::palette().color(QPalette::Window), AppPalette::dark().background);
        QCOMPARE(QApplication::font().family(), QStringLiteral("Figtree"));
        QVERIFY(qApp->styleSheet().contains(QStringLiteral("rgba(127, 203, 174, 255)")));
        // With a style sheet in place Qt wraps the style; underneath it is Fusion.
        qApp->setStyleSheet(QString());
        QCOMPARE(qApp->style()->name().toLower(), QStringLiteral("fusion"));
    }

    void switchesWithoutAnimationWhenMotionIsOff()
    {
        // Set before the scheme changes, so the switch below must be complete by the time
        // setScheme returns; nothing here waits.
        qputenv("HALVORA_NO_ANIMATIONS", "1");
        FakeSystemTheme system(Scheme::light);
        ThemeController controller(&system);
        controller.install();
        QSignalSpy themeSpy(&controller, &ThemeController::themeChanged);
        system.setScheme(Scheme::dark);
        QCOMPARE(themeSpy.count(), 1);
        // The signal's argument tells whether the new theme is dark.
        QCOMPARE(themeSpy.at(0).at(0).toBool(), true);
        QVERIFY(!controller.isAnimating());
        QVERIFY(AppPalette::current() == AppPalette::dark());
        QCOMPARE(QApplication::palette().color(QPalette::Base), AppPalette::dark().surface);

        system.setScheme(Scheme::light);
        QVERIFY(AppPalette::current() == AppPalette::light());
    }

    void switchAnimatesOver200ms()
    {
        qputenv("HALVORA_NO_ANIMATIONS", "0");
        FakeSystemTheme system(Scheme::light);
        ThemeController controller(&system);
        controller.install();
        QSignalSpy paletteSpy(&controller, &ThemeController::paletteChanged);

        system.setScheme(Scheme::dark);
        // isDark() already reports the target while the colours are still on their way.
        QVERIFY(controller.isDark());
        QVERIFY(controller.isAnimating());
        auto *animation = controller.findChild<QVariantAnimation *>();
        QVERIFY(animation);
        QCOMPARE(animation->duration(), 200);

        // Drive the animation by hand: deterministic, no waiting.
        animation->setCurrentTime(100);
        // 100 of 200 ms is the midpoint, so the shown palette must equal a 0.5 blend; easing that
        // does not pass through one half there would fail.
        const AppPalette half = AppPalette::light().lerp(&AppPalette::dark(), 0.5);
        QVERIFY(AppPalette::current() == half);
        QCOMPARE(QApplication::palette().color(QPalette::Window), half.background);
        QVERIFY(paletteSpy.count() >= 1);

        // A switch back mid-way starts from what is on screen.
        system.setScheme(Scheme::light);
        // Holds the new animation at its first frame. It must still show the half blend; starting
        // from the full dark palette would make the colours jump.
        animation->setCurrentTime(0);
        QVERIFY(AppPalette::current() == half);
        animation->setCurrentTime(200);
        QVERIFY(AppPalette::current() == AppPalette::light());
        // Reaching the full duration ends the animation by itself.
        QVERIFY(!controller.isAnimating());
        qputenv("HALVORA_NO_ANIMATIONS", "1");
    }

    void sameSchemeAgainChangesNothing()
    {
        FakeSystemTheme system(Scheme::light);
        ThemeController controller(&system);
        QSignalSpy themeSpy(&controller, &ThemeController::themeChanged);
        // Emitted by hand, so the notice arrives although the scheme is still light; the
        // controller has to compare before it announces a change.
        emit system.schemeChanged(Scheme::light);
        QCOMPARE(themeSpy.count(), 0);
    }
};

QTEST_MAIN(TestThemeController)
#include "test_theme_controller.moc"
