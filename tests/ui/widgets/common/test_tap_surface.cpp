#include "ui/widgets/common/tap_surface.h"

#include "support/geometry_check.h"
#include "support/widget_render.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/common/app_button.h"

#include <QApplication>
#include <QImage>
#include <QScrollArea>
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

    // The first row of a scrolling list sits at the very top of the list's
    // content: the ring still shows whole there, running just inside the
    // row on the sides where the content ends (it used to lose its top edge).
    void theFirstRowOfAListShowsTheWholeRing_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void theFirstRowOfAListShowsTheWholeRing()
    {
        QFETCH(bool, dark);
        ScreenTheme theme(dark);
        QWidget window;
        auto *outer = new QVBoxLayout(&window);
        outer->setContentsMargins(0, 0, 0, 0);
        auto *scroll = new QScrollArea(&window);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        auto *content = new QWidget;
        auto *rows = new QVBoxLayout(content);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        QList<TapSurface *> list;
        for (int i = 0; i < 3; ++i) {
            auto *row = new TapSurface(TapSurface::WithoutAction::inert);
            row->setAction([] {});
            row->setFixedHeight(56);
            rows->addWidget(row);
            list << row;
        }
        rows->addStretch(1);
        scroll->setWidget(content);
        outer->addWidget(scroll);
        testing_support::showScreen(&window, QSize(360, 260));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        list.first()->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QVERIFY(list.first()->showsFocusRing());
        const QImage image = window.grab().toImage();
        const QColor ring = AppPalette::current().text;
        const QPoint top = list.first()->mapTo(&window, QPoint(list.first()->width() / 2, 0));
        bool topEdge = false;
        for (int y = top.y(); y < top.y() + 4; ++y)
            topEdge = topEdge || testing_support::near(image.pixelColor(top.x(), y), ring, 24);
        QVERIFY2(topEdge, "the ring's top edge is missing");
        // The bottom edge, where there is room, stays outside the row.
        const QPoint below = list.first()->mapTo(&window, QPoint(list.first()->width() / 2, list.first()->height() + 2));
        bool bottomEdge = false;
        for (int y = below.y() - 1; y < below.y() + 3; ++y)
            bottomEdge = bottomEdge || testing_support::near(image.pixelColor(below.x(), y), ring, 24);
        QVERIFY2(bottomEdge, "the ring's bottom edge is missing");
    }

    // An element laid over the words of a paragraph keeps its ring inside
    // its own shape: the words around it stay clear.
    void aRingInsideLeavesTheSurroundingsClear()
    {
        ScreenTheme theme(false);
        Page p(AppPalette::current().background, AppButtonVariant::secondary);
        p.first->setFocusRingInside(true);
        p.tabTo(p.first);
        QCoreApplication::processEvents();
        QVERIFY(p.first->showsFocusRing());
        QVERIFY(testing_support::near(p.outside(3), AppPalette::current().background, 8));
        const QImage image = p.window.grab().toImage();
        const QPoint edge = p.first->geometry().topLeft() + QPoint(1, p.first->height() / 2);
        QVERIFY2(testing_support::near(image.pixelColor(edge), AppPalette::current().text, 40),
                 qPrintable(image.pixelColor(edge).name()));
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
