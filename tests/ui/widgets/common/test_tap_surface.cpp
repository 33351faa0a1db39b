#include "ui/widgets/common/tap_surface.h"

#include "support/geometry_check.h"
#include "support/widget_render.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/common/app_button.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QVBoxLayout>

using testing_support::ScreenTheme;

namespace {

double contrast(const QColor &a, const QColor &b)
{
    const double la = AppTheme::relativeLuminance(a);
    const double lb = AppTheme::relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A page in `background` with two buttons, the first one primary-filled.
struct Page {
    explicit Page(QColor background, AppButtonVariant variant = AppButtonVariant::primary)
    {
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, background);
        window.setPalette(palette);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(16);
        AppButton::Params params;
        params.label = QStringLiteral("Ingresar");
        params.onPressed = [] {};
        params.variant = variant;
        first = new AppButton(params);
        params.label = QStringLiteral("Cancelar");
        params.variant = AppButtonVariant::secondary;
        second = new AppButton(params);
        column->addWidget(first);
        column->addWidget(second);
        column->addStretch(1);
        testing_support::showScreen(&window, QSize(320, 200));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    // Focus as the Tab key gives it (the window gives its first element the
    // focus when it is activated; that focus shows no ring).
    void tabTo(QWidget *target)
    {
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        target->setFocus(Qt::TabFocusReason);
    }

    // What is painted just left of the first button, at its middle:
    // `distance` pixels out.
    QColor outside(int distance)
    {
        QCoreApplication::processEvents();
        const QImage image = window.grab().toImage();
        const QPoint edge = first->geometry().topLeft() + QPoint(-distance, first->height() / 2);
        return image.pixelColor(edge);
    }

    QWidget window;
    AppButton *first = nullptr;
    AppButton *second = nullptr;
};

} // namespace

class TestTapSurface : public QObject
{
    Q_OBJECT

private slots:
    // The ring sits outside the shape with a gap of the page between: the
    // ring stands out from the page, and the gap from the button's fill,
    // whatever the fill, in both themes.
    void theFocusRingStandsOutFromFillAndPage_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("variant");
        QTest::newRow("light, primary") << false << int(AppButtonVariant::primary);
        QTest::newRow("dark, primary") << true << int(AppButtonVariant::primary);
        QTest::newRow("light, secondary") << false << int(AppButtonVariant::secondary);
        QTest::newRow("dark, secondary") << true << int(AppButtonVariant::secondary);
    }

    void theFocusRingStandsOutFromFillAndPage()
    {
        QFETCH(bool, dark);
        QFETCH(int, variant);
        ScreenTheme theme(dark);
        const QColor page = AppPalette::current().background;
        Page p(page, AppButtonVariant(variant));
        const QColor fill = p.first->grab().toImage().pixelColor(p.first->width() / 2, 2);

        // Focus from the mouse shows no ring.
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        p.first->setFocus(Qt::MouseFocusReason);
        QVERIFY(!p.first->showsFocusRing());
        QCOMPARE(p.outside(3), page);

        p.tabTo(p.first);
        QVERIFY(p.first->showsFocusRing());
        const QColor ring = p.outside(int(TapSurface::kFocusRingGap + TapSurface::kFocusRingWidth) - 1);
        const QColor gap = p.outside(1);
        QVERIFY2(contrast(ring, page) >= 3.0, qPrintable(QStringLiteral("ring %1 on page %2: %3")
                                                             .arg(ring.name(), page.name())
                                                             .arg(contrast(ring, page))));
        QVERIFY(testing_support::near(gap, page));
        QVERIFY2(contrast(gap, fill) >= 3.0 || contrast(ring, fill) >= 3.0,
                 qPrintable(QStringLiteral("fill %1 is lost between gap %2 and ring %3")
                                .arg(fill.name(), gap.name(), ring.name())));

        // The ring moves with the focus and goes with it.
        QTest::keyClick(&p.window, Qt::Key_Tab);
        QTRY_VERIFY(p.second->showsFocusRing());
        QVERIFY(!p.first->showsFocusRing());
        QCOMPARE(p.outside(3), page);
    }

    // On the lock's primary-coloured cover the ring takes the colour drawn on
    // primary, in both themes.
    void onAPrimaryPageTheRingTakesOnPrimary_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void onAPrimaryPageTheRingTakesOnPrimary()
    {
        QFETCH(bool, dark);
        ScreenTheme theme(dark);
        const QColor page = AppPalette::current().primary;
        Page p(page, AppButtonVariant::secondary);
        p.first->setFocusRingColor(PaletteRole::onPrimary);
        p.tabTo(p.first);
        const QColor ring = p.outside(3);
        QVERIFY2(contrast(ring, page) >= 3.0, qPrintable(ring.name()));
        QVERIFY(testing_support::near(ring, AppPalette::current().onPrimary, 8));
    }

    // The ring goes round the element wherever its parent moves it.
    void theRingFollowsTheElement()
    {
        ScreenTheme theme(false);
        Page p(AppPalette::current().background);
        p.tabTo(p.first);
        QCoreApplication::processEvents();
        auto *ring = p.window.findChild<QWidget *>(QStringLiteral("focus-ring"));
        QVERIFY(ring && ring->isVisible());
        QVERIFY(ring->geometry().contains(p.first->geometry()));
        static_cast<QVBoxLayout *>(p.window.layout())->setContentsMargins(40, 60, 40, 24);
        QCoreApplication::processEvents();
        QVERIFY(ring->geometry().contains(p.first->geometry()));
        p.first->hide();
        QCoreApplication::processEvents();
        QVERIFY(!ring->isVisible());
    }
};

QTEST_MAIN(TestTapSurface)
#include "test_tap_surface.moc"
