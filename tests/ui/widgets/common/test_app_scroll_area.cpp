/*
 * Checks a scroll area as the user meets it: its bars, its background, the fades at its edges and
 * where the page scrolls when Tab moves the focus. Window builds a page with one field above the
 * area and one inside it; two tests lay out their own page, one with an area nested in another and
 * one with an area in a card. Bar and card colours are read from a picture of the whole window, so
 * that what shows through from behind counts too. In each test the theme is set before the widgets
 * are made.
 */
#include "ui/widgets/common/app_scroll_area.h"

#include "support/geometry_check.h"
#include "support/widget_render.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/text_line.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>
#include <QVBoxLayout>

using testing_support::ScreenTheme;

namespace {

// A window in the page colour with a field and a scroll area of tall content.
struct Window {
    // The default of 2000 is far taller than the 300 high window, so the vertical bar has
    // something to scroll; a value such as 10 makes content that fits.
    explicit Window(int contentHeight = 2000)
    {
        window.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&window);
        field = new QLineEdit;
        layout->addWidget(field);
        area = new AppScrollArea;
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        inner = new QLineEdit;
        column->addWidget(inner);
        column->addSpacing(contentHeight);
        area->setContent(content);
        layout->addWidget(area, 1);
        testing_support::showScreen(&window, QSize(400, 300));
        window.activateWindow();
        // QVERIFY returns from the constructor when it fails, so it comes last, after field, inner
        // and area are set. The focus test needs the window active, as QApplication::focusWidget
        // looks only at the active window.
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    QRect handle() const
    {
        QScrollBar *bar = area->verticalScrollBar();
        // QScrollBar's initStyleOption is protected, so the option is filled by hand from the
        // bar's current state, and the style works out the handle from range, position and page
        // step. The rectangle is in the bar's own coordinates, so callers map it to the window.
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        option.subControls = QStyle::SC_All;
        return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    }

    // Held by value: it deletes the field and the area, which its layout has made its children, so
    // the pointers below are valid only while it lives.
    QWidget window;
    QLineEdit *field = nullptr;
    QLineEdit *inner = nullptr;
    AppScrollArea *area = nullptr;
};

} // namespace

class TestAppScrollArea : public QObject
{
    Q_OBJECT

private slots:
    // The bar is thin, has no arrows and draws its handle in the border
    // colour over the page, in both themes.
    void barsAreThinArrowlessAndFromThePalette_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void barsAreThinArrowlessAndFromThePalette()
    {
        QFETCH(bool, dark);
        ScreenTheme theme(dark);
        Window w;
        QScrollBar *bar = w.area->verticalScrollBar();
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->width(), AppTheme::kScrollBarThickness);
        // No arrow boxes: at the top the handle starts at the bar's end.
        bar->setValue(bar->minimum());
        const QRect handle = w.handle();
        // An arrow button would push the handle down by its own length; only the inset is allowed
        // here.
        QVERIFY2(handle.top() <= AppTheme::kScrollBarInset, qPrintable(QString::number(handle.top())));
        const QImage image = w.window.grab().toImage();
        const AppPalette &palette = AppPalette::current();
        const QColor page = palette.background;
        // The handle is drawn half-transparent, so the expected colour is borderStrong mixed
        // evenly with the page behind it.
        const QColor drawn = image.pixelColor(bar->mapTo(&w.window, handle.center()));
        QVERIFY2(testing_support::near(drawn, testing_support::blend(page, palette.borderStrong, 0.5), 3),
                 qPrintable(drawn.name()));
        // Beside the handle, the page shows through: no track, no outline.
        const QColor below = image.pixelColor(bar->mapTo(&w.window, QPoint(0, bar->height() - 2)));
        QVERIFY2(testing_support::near(below, page, 2), qPrintable(below.name()));
    }

    void theAreaTakesNoFocusOfItsOwn()
    {
        ScreenTheme theme(false);
        Window w;
        QCOMPARE(w.area->focusPolicy(), Qt::NoFocus);
        w.field->setFocus(Qt::TabFocusReason);
        // One Tab has to lead from the outer field to the inner one; an area that took focus would
        // stop it in between.
        QTest::keyClick(w.field, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.inner);
    }

    // A tall list that scrolls in a panel of the page, reached by Tab: the
    // page brings the panel's view of the list into the window, not the
    // whole list (whose middle lies far below, near the page's end).
    void tabIntoAListInAPanelKeepsThePanelsViewInSight()
    {
        ScreenTheme theme(false);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *page = new AppScrollArea;
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        // The 500 above puts the panel below the 400 high window at scroll 0, and the 1500 after
        // it leaves room to scroll too far.
        column->addSpacing(500);
        auto *field = new QLineEdit;
        column->addWidget(field);
        auto *panel = new AppScrollArea;
        panel->setFixedHeight(200);
        auto *list = new QWidget;
        list->setFocusPolicy(Qt::TabFocus);
        list->setMinimumHeight(3000);
        panel->setContent(list);
        column->addWidget(panel);
        column->addSpacing(1500);
        page->setContent(content);
        layout->addWidget(page);
        testing_support::showScreen(&window, QSize(400, 400));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus(Qt::MouseFocusReason);
        // Giving the field focus may already have scrolled the page, so it is put back to the top
        // and the panel starts out of sight.
        page->verticalScrollBar()->setValue(0);

        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), list);
        // Both viewports are mapped to the window, as their own coordinates can't be compared. The
        // panel's 200 fits into the page's 400, so its view can be contained whole.
        const QRect view(page->viewport()->mapTo(&window, QPoint(0, 0)), page->viewport()->size());
        const QRect panelView(panel->viewport()->mapTo(&window, QPoint(0, 0)), panel->viewport()->size());
        QVERIFY2(view.contains(panelView), qPrintable(QStringLiteral("the panel's view at %1..%2, the page's %3..%4")
                                                          .arg(panelView.top()).arg(panelView.bottom())
                                                          .arg(view.top()).arg(view.bottom())));
        QVERIFY(page->verticalScrollBar()->value() < page->verticalScrollBar()->maximum());
    }

    void onAFixedDarkPanelTheHandleIsLight()
    {
        ScreenTheme theme(false);
        Window w;
        const QColor panel(0x13, 0x22, 0x1C);
        w.area->setFixedBackground(panel);
        QCoreApplication::processEvents();
        // (200, 150) is empty content, clear of the inner field and the bar, so the colour must
        // match exactly.
        QCOMPARE(w.area->viewport()->grab().toImage().pixelColor(200, 150), panel);
        const QImage bar = w.window.grab().toImage();
        const QPoint handle = w.area->verticalScrollBar()->mapTo(&w.window, w.handle().center());
        QVERIFY2(AppTheme::relativeLuminance(bar.pixelColor(handle)) > AppTheme::relativeLuminance(panel) + 0.05,
                 qPrintable(bar.pixelColor(handle).name()));
    }

    // A list scrolling inside a rounded card shows the card's surface behind
    // its rows, never a grey square of the window's colour, however the
    // content was placed (pictures: scroll-content-in-card-<theme>).
    void contentInACardShowsTheCardsSurface_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("placedByQt");
        for (const bool dark : {false, true}) {
            QTest::addRow("%s, setContent", dark ? "dark" : "light") << dark << false;
            QTest::addRow("%s, setWidget", dark ? "dark" : "light") << dark << true;
        }
    }

    void contentInACardShowsTheCardsSurface()
    {
        QFETCH(bool, dark);
        QFETCH(bool, placedByQt);
        ScreenTheme theme(dark);
        QWidget window;
        window.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(24, 24, 24, 24);
        auto *area = new AppScrollArea;
        auto *content = new QWidget;
        auto *rows = new QVBoxLayout(content);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(32);
        for (int i = 1; i <= 12; ++i)
            rows->addWidget(new TextLine(QStringLiteral("Fragmento %1 de la transcripción").arg(i), AppTextStyles::body()));
        // Qt's setWidget turns on autoFillBackground for the widget it is given, which by itself
        // would paint the window's colour over the card. Both ways of placing the content must end
        // with the same look.
        if (placedByQt)
            area->setWidget(content);
        else
            area->setContent(content);
        area->setWidgetResizable(true);
        auto *card = new AppCard({.child = area});
        layout->addWidget(card);
        testing_support::showScreen(&window, QSize(420, 360));
        QVERIFY_GEOMETRY(&window);

        const AppPalette &palette = AppPalette::current();
        // If the two colours were equal, the pixel check below would pass whichever of them was
        // drawn.
        QVERIFY(palette.surface != palette.background);
        const QImage picture = window.grab().toImage();
        // Right of the rows' texts, inside the content, inside the card.
        const QPoint inside = content->mapTo(&window, QPoint(content->width() - 24, content->height() / 4));
        QVERIFY(card->geometry().contains(inside));
        // The picture has devicePixelRatio pixels per logical unit: at a ratio of 2, point (100,
        // 50) is pixel (200, 100).
        const QColor seen = picture.pixelColor(inside * picture.devicePixelRatio());
        QVERIFY2(seen == palette.surface,
                 qPrintable(QStringLiteral("%1 inside the card, its surface %2, the window %3")
                                .arg(seen.name(), palette.surface.name(), palette.background.name())));
        // An empty result counts as a failed save. The suffix keeps the two placements from
        // sharing one picture name within a theme.
        QVERIFY(!testing_support::saveScreen(&window, QStringLiteral("scroll-content-in-card-%1%2")
                                                          .arg(theme.name(), placedByQt ? QStringLiteral("-set-widget")
                                                                                         : QString()))
                     .isEmpty());
    }

    // Where no bar shows, the edges fade while more lies beyond them.
    void edgeFadesShowWhereMoreLies()
    {
        ScreenTheme theme(false);
        Window w;
        w.area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        w.area->setEdgeFades(PaletteRole::background);
        QCoreApplication::processEvents();
        auto *top = w.area->findChild<QWidget *>(QStringLiteral("scroll-fade-top"));
        auto *bottom = w.area->findChild<QWidget *>(QStringLiteral("scroll-fade-bottom"));
        QVERIFY(top && bottom);
        QVERIFY(!top->isVisible());
        QVERIFY(bottom->isVisible());
        QCOMPARE(bottom->geometry().bottom(), w.area->viewport()->geometry().bottom());
        QScrollBar *bar = w.area->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        // No events are processed after setValue, so the fades have to follow the scroll bar at
        // once.
        QVERIFY(top->isVisible() && bottom->isVisible());
        bar->setValue(bar->maximum());
        QVERIFY(top->isVisible());
        QVERIFY(!bottom->isVisible());

        // A spacing of 10 fits into the area, so nothing lies below and the lower fade must be
        // hidden even at the top.
        Window shortOne(10);
        shortOne.area->setEdgeFades(PaletteRole::background);
        QCoreApplication::processEvents();
        QVERIFY(!shortOne.area->findChild<QWidget *>(QStringLiteral("scroll-fade-bottom"))->isVisible());
    }
};

QTEST_MAIN(TestAppScrollArea)
#include "test_app_scroll_area.moc"
