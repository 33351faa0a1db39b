/*
 * Checks CircleIconButton in two ways: the badge logic through its getters, for a table of counts
 * and dots, and the drawing and the tap through a hosted button. The getters work on a button that
 * is not shown, so the badge cases need no image. Positions are worked out from the 48 px size of
 * the widget, measured from the top and the right.
 */
#include "support/widget_render.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/circle_icon_button.h"

#include <QAccessible>
#include <QTest>

using testing_support::blend;
using testing_support::near;
using testing_support::RenderHost;

// Lets std::optional<int> travel in a test column, so that "no count" and "a count of 0" stay two
// different inputs.
Q_DECLARE_METATYPE(std::optional<int>)

class TestCircleIconButton : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(AppFonts::loadAll(), QStringList());
        AppPalette::setCurrent(AppPalette::light());
    }

    // A count above zero becomes text and hides the dot. With no count or with 0 the dot flag
    // decides, so 0 with the flag gives a dot and 0 without it gives nothing. 99 and 100 sit on
    // either side of the limit where the text turns into "99+".
    void badge_data()
    {
        QTest::addColumn<std::optional<int>>("count");
        QTest::addColumn<bool>("dot");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("showsDot");
        QTest::newRow("nothing") << std::optional<int>() << false << QString() << false;
        QTest::newRow("dot only") << std::optional<int>() << true << QString() << true;
        QTest::newRow("0 with dot") << std::optional<int>(0) << true << QString() << true;
        QTest::newRow("0 without dot") << std::optional<int>(0) << false << QString() << false;
        QTest::newRow("1") << std::optional<int>(1) << false << QStringLiteral("1") << false;
        QTest::newRow("count wins over dot") << std::optional<int>(3) << true << QStringLiteral("3") << false;
        QTest::newRow("99") << std::optional<int>(99) << false << QStringLiteral("99") << false;
        QTest::newRow("100") << std::optional<int>(100) << false << QStringLiteral("99+") << false;
        QTest::newRow("1500") << std::optional<int>(1500) << true << QStringLiteral("99+") << false;
    }

    void badge()
    {
        QFETCH(std::optional<int>, count);
        QFETCH(bool, dot);
        QFETCH(QString, text);
        QFETCH(bool, showsDot);
        CircleIconButton button({LucideIcons::bell, QStringLiteral("Avisos"), [] {}, dot, count});
        QCOMPARE(button.badgeText(), text);
        QCOMPARE(button.showsDot(), showsDot);
        // The rectangle is a QRectF, whose right() is left plus width. A right edge of 46 is
        // therefore exactly 2 px from the side of a 48 px button.
        const QRectF badge = button.badgeRect();
        if (showsDot) {
            // 10 x 10, 8 from the top and 9 from the right.
            QCOMPARE(badge, QRectF(48 - 9 - 10, 8, 10, 10));
        } else if (!text.isEmpty()) {
            // At least 18 x 18, 2 from the top and the right.
            QVERIFY(badge.width() >= 18);
            QVERIFY(badge.height() >= 18);
            QCOMPARE(badge.top(), 2.0);
            QCOMPARE(badge.right(), 46.0);
        } else {
            // Neither text nor dot: the badge must take up no room at all.
            QVERIFY(badge.isEmpty());
        }
    }

    void drawsRoundSurfaceWithBadge()
    {
        const QColor page(0x80, 0x40, 0xC0);
        // No count is given, so the flag alone brings up the dot.
        auto *button = new CircleIconButton({LucideIcons::bell, QStringLiteral("Avisos"), [] {}, true});
        RenderHost host(button, page);
        const QImage image = host.grab();
        QCOMPARE(image.size(), QSize(48, 48));
        // Corner outside the circle shows the page; the edge of the circle is
        // inside it at the left middle.
        QVERIFY(near(image.pixelColor(1, 1), page));
        // The circle's left side at half height, clear of the icon in the middle. The dot covers x
        // 29 to 39 and y 8 to 18, so the next sample, (34, 13), is its centre.
        QVERIFY(near(image.pixelColor(6, 24), AppPalette::light().surface));
        // The dot is `record`.
        QVERIFY(near(image.pixelColor(48 - 9 - 5, 8 + 5), AppPalette::light().record, 4));
    }

    void tapAndDisabled()
    {
        int taps = 0;
        auto *button = new CircleIconButton({LucideIcons::arrowLeft, QStringLiteral("Volver"), [&taps] { ++taps; }});
        RenderHost host(button, Qt::white);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(taps, 1);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
        QCOMPARE(accessible->role(), QAccessible::Button);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Volver"));

        // An empty callback disables the button in place: the click is ignored and the opacity
        // drops to a half.
        button->setOnTap({});
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(taps, 1);
        QCOMPARE(button->paintOpacity(), 0.5);
        // The same fill point as in the drawing case. At opacity 0.5 it must be an equal mix of
        // the white page and the surface colour, which shows that the fading reaches the pixels
        // and not just the getter.
        const QColor fill = host.grab().pixelColor(6, 24);
        QVERIFY2(near(fill, blend(Qt::white, AppPalette::light().surface, 0.5)), qPrintable(fill.name()));
    }
};

QTEST_MAIN(TestCircleIconButton)
#include "test_circle_icon_button.moc"
