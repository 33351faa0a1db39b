/*
 * Checks a button widget from three sides: the values it reports, pixels of its rendered picture,
 * and what clicks and keys do. Settings go in as one braced parameter list or through a short form
 * with label and action, and the setters change a live button. Having an action or not decides
 * much else: without one the button is disabled, drawn at half opacity and takes no focus. Pixel
 * tests put the button in a RenderHost on kPage, so that transparent and faded parts can be told
 * from painted ones.
 */
#include "support/widget_render.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/icon_glyph.h"

#include <QAccessible>
#include <QGraphicsOpacityEffect>
#include <QSignalSpy>
#include <QTest>

using testing_support::blend;
using testing_support::near;
using testing_support::RenderHost;

Q_DECLARE_METATYPE(AppButtonVariant)
Q_DECLARE_METATYPE(AppButtonSize)

namespace {

const QColor kPage(0x80, 0x40, 0xC0); // a colour no role has

} // namespace

class TestAppButton : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(AppFonts::loadAll(), QStringList());
        AppPalette::setCurrent(AppPalette::light());
    }

    void variantColours_data()
    {
        QTest::addColumn<AppButtonVariant>("variant");
        QTest::addColumn<QColor>("background"); // invalid: transparent
        QTest::addColumn<QColor>("border");     // invalid: none
        const AppPalette &p = AppPalette::light();
        QTest::newRow("primary") << AppButtonVariant::primary << p.primary << QColor();
        QTest::newRow("secondary") << AppButtonVariant::secondary << p.surface << p.borderStrong;
        QTest::newRow("ai") << AppButtonVariant::ai << p.aiSoft << QColor();
        QTest::newRow("record") << AppButtonVariant::record << p.record << QColor();
        QTest::newRow("text") << AppButtonVariant::text << QColor() << QColor();
    }

    void variantColours()
    {
        QFETCH(AppButtonVariant, variant);
        QFETCH(QColor, background);
        QFETCH(QColor, border);
        // The braces hold, in order, label, action, icon, leading widget, variant, size, explicit
        // height and full width; what is left out keeps its default. The empty lambda matters:
        // without an action the button would be faded and its colours mixed with the page.
        auto *button = new AppButton({QStringLiteral("Guardar"), [] {}, {}, nullptr, variant});
        RenderHost host(button, kPage);
        const QImage image = host.grab();
        const int midY = image.height() / 2;
        // Inside, left of the label (16 px padding region starts at 0).
        const QColor inside = image.pixelColor(5, midY);
        // A variant without a fill shows the page, and one without a border has the same colour at
        // its edge as inside. For the text variant both come out as kPage.
        const QColor expectedInside = background.isValid() ? background : kPage;
        QVERIFY2(near(inside, expectedInside), qPrintable(inside.name()));
        // Mid-height keeps this pixel on the straight part of the left edge, away from the rounded
        // corners.
        const QColor edge = image.pixelColor(0, midY);
        const QColor expectedEdge = border.isValid() ? border : expectedInside;
        QVERIFY2(near(edge, expectedEdge, 3), qPrintable(edge.name()));
    }

    void sizes_data()
    {
        QTest::addColumn<AppButtonSize>("size");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("radius");
        QTest::addColumn<int>("padding");
        QTest::addColumn<int>("iconSize");
        QTest::newRow("regular") << AppButtonSize::regular << 54 << 16 << 20 << 20;
        QTest::newRow("medium") << AppButtonSize::medium << 44 << 12 << 16 << 18;
        QTest::newRow("small") << AppButtonSize::small << 40 << 12 << 16 << 18;
    }

    void sizes()
    {
        QFETCH(AppButtonSize, size);
        QFETCH(int, height);
        QFETCH(int, radius);
        QFETCH(int, padding);
        QFETCH(int, iconSize);
        QCOMPARE(buttonHeight(size), height);
        QCOMPARE(buttonRadius(size), radius);
        AppButton button({QStringLiteral("Ok"), [] {}, LucideIcons::check, nullptr, AppButtonVariant::primary, size});
        QCOMPARE(button.sizeHint().height(), height);
        QCOMPARE(button.horizontalPadding(), double(padding));
        QCOMPARE(button.iconSize(), double(iconSize));
        // An explicit height wins over the size's.
        button.setParams({QStringLiteral("Ok"), [] {}, {}, nullptr, AppButtonVariant::primary, size, 48.0});
        // The size alone would still give 54, 44 or 40 here; the seventh parameter makes it 48 for
        // each of them.
        QCOMPARE(button.sizeHint().height(), 48);
    }

    void clickCallsOnPressed()
    {
        int pressed = 0;
        auto *button = new AppButton(QStringLiteral("Guardar"), [&pressed] { ++pressed; });
        RenderHost host(button, kPage);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(pressed, 1);
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(pressed, 2);
        // A press that leaves the button before release is no click.
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
        // The event names no button as its cause but the left one as held, which is how a drag
        // looks. It is sent straight to the button, with the global point mapped from the same
        // local one.
        QMouseEvent move(QEvent::MouseMove, QPointF(-40, -40), button->mapToGlobal(QPointF(-40, -40)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(button, &move);
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(-40, -40));
        QCOMPARE(pressed, 2);
    }

    void withoutOnPressedIsDisabledAtHalfOpacity()
    {
        auto *button = new AppButton({QStringLiteral("Guardar"), {}, {}, nullptr, AppButtonVariant::primary});
        RenderHost host(button, kPage);
        QVERIFY(button->looksDisabled());
        QCOMPARE(button->paintOpacity(), 0.5);
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        // The spy counts the signal itself, so the test shows that taps stop before tapped is
        // emitted, not just that there is no action to call.
        QSignalSpy tapped(button, &TapSurface::tapped);
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(tapped.count(), 0);
        QVERIFY(!button->tap());

        const QImage image = host.grab();
        const QColor fill = image.pixelColor(5, image.height() / 2);
        // Half of primary over the page, so each channel should lie midway between the two
        // colours.
        const QColor expected = blend(kPage, AppPalette::light().primary, 0.5);
        QVERIFY2(near(fill, expected), qPrintable(fill.name() + " vs " + expected.name()));

        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::Button);
        QVERIFY(accessible->state().disabled);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Guardar"));

        // Giving it an action enables it in place.
        int pressed = 0;
        button->setOnPressed([&pressed] { ++pressed; });
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(pressed, 1);
        // The interface fetched before the change is asked again, so its state has to follow the
        // button and not stay as it was when first read.
        QVERIFY(!accessible->state().disabled);
        const QColor enabled = host.grab().pixelColor(5, image.height() / 2);
        QVERIFY(near(enabled, AppPalette::light().primary));
    }

    void disabledLeadingElementIsFaded()
    {
        auto *glyph = new IconGlyph(LucideIcons::loader);
        AppButton button({QStringLiteral("Enviando"), {}, {}, glyph});
        // The button becomes the glyph's parent and so deletes it; the test must not.
        QCOMPARE(glyph->parentWidget(), &button);
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(glyph->graphicsEffect());
        QVERIFY(effect);
        QCOMPARE(effect->opacity(), 0.5);
        // The leading element takes the icon size and content colour.
        QCOMPARE(glyph->effectiveSize(), 20.0);
        QCOMPARE(glyph->effectiveColor(), ThemeColor(PaletteRole::onPrimary));
        button.setOnPressed([] {});
        // Once the button is enabled the effect is taken off altogether, not just set to full
        // opacity.
        QVERIFY(!glyph->graphicsEffect());
    }

    void fullWidthTakesTheWidthWithEightOfPadding_data()
    {
        QTest::addColumn<AppButtonSize>("size");
        QTest::newRow("regular") << AppButtonSize::regular;
        QTest::newRow("small") << AppButtonSize::small;
    }

    void fullWidthTakesTheWidthWithEightOfPadding()
    {
        QFETCH(AppButtonSize, size);
        auto *button = new AppButton(
            {QStringLiteral("Continuar"), [] {}, {}, nullptr, AppButtonVariant::primary, size, std::nullopt, true});
        // With 0 as the last argument the button gets the whole width of the host, so 500 can be
        // compared directly.
        RenderHost host(button, kPage, 0);
        host.resize(500, 100);
        QCoreApplication::processEvents();
        QCOMPARE(button->width(), 500);
        // 8 takes the place of the 20 and 16 that sizes() expects for these two sizes.
        QCOMPARE(button->horizontalPadding(), 8.0);
        QCOMPARE(button->contentScale(), 1.0);
    }

    void longLabelIsScaledDownNotCut()
    {
        auto *button = new AppButton({QStringLiteral("Una etiqueta muy larga que no entra en el botón"), [] {}, {}, nullptr,
                                      AppButtonVariant::primary, AppButtonSize::regular, std::nullopt, true});
        RenderHost host(button, kPage, 0);
        host.resize(160, 80);
        QCoreApplication::processEvents();
        QCOMPARE(button->width(), 160);
        // The width is fixed at 160, so the label has to give way. The lower bound catches a scale
        // that collapses toward zero.
        QVERIFY(button->contentScale() < 1.0);
        QVERIFY(button->contentScale() > 0.2);
        // Short labels are never enlarged.
        button->setLabel(QStringLiteral("Ok"));
        // No events are processed after setLabel, so the scale has to be right as soon as it is
        // asked for.
        QCOMPARE(button->contentScale(), 1.0);
    }

    void aNewActionAloneRepaintsNothing()
    {
        auto *button = new AppButton(QStringLiteral("Pausar"), [] {});
        RenderHost host(button, kPage);
        testing_support::PaintCounter painted(button);
        host.grab();
        // Throws away the paints caused by showing and grabbing, so that the next take counts only
        // what setOnPressed causes.
        painted.take();
        // A screen refreshing many times a second hands the same button a new action each time.
        for (int i = 0; i < 5; ++i)
            button->setOnPressed([] {});
        QCOMPARE(painted.take(), 0);
        int pressed = 0;
        button->setOnPressed([&pressed] { ++pressed; });
        // Skipping the repaint must not skip the action: the last one set is the one called.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(pressed, 1);
        // The click may have painted a pressed look, so the count is emptied again before the
        // label changes.
        painted.take();
        button->setLabel(QStringLiteral("Reanudar"));
        QVERIFY(painted.take() > 0);
        QCOMPARE(button->accessibleName(), QStringLiteral("Reanudar"));
    }

    void updatesInPlace()
    {
        AppButton button(QStringLiteral("Uno"), [] {});
        const QSize before = button.sizeHint();
        button.setLabel(QStringLiteral("Una etiqueta más larga"));
        QVERIFY(button.sizeHint().width() > before.width());
        QCOMPARE(button.accessibleName(), QStringLiteral("Una etiqueta más larga"));
        button.setVariant(AppButtonVariant::secondary);
        QCOMPARE(button.params().variant, AppButtonVariant::secondary);
    }
};

QTEST_MAIN(TestAppButton)
#include "test_app_button.moc"
