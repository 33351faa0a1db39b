// The compact page scaffold: screen, title bar, top bar and bottom bar.
#include "support/geometry_check.h"
#include "support/run_sync.h"
#include "support/widget_render.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/app_scroll_area.h"
#include "ui/widgets/common/app_top_bar.h"
#include "ui/widgets/common/circle_icon_button.h"
#include "ui/widgets/common/collapsing_title_bar.h"
#include "ui/widgets/common/sticky_bottom_bar.h"
#include "ui/widgets/common/text_line.h"

#include "core/completion.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// A plain child of known height and free width, so the width a test reads back is the one the
// column gave it. It has no parent yet; the screen's column adopts it when it arrives through the
// params.
QWidget *block(int height)
{
    auto *w = new QWidget;
    w->setFixedHeight(height);
    return w;
}

// Height of one line of the expanded title: the 22 line height of the 18 size, scaled up to size
// 26, which gives about 31.78. The title bar heights below are built from it.
constexpr double kTitleLine = 22 * (26.0 / 18.0);

// A task with nothing to wait for. The bare co_return is what makes this function a coroutine, so
// it can hand back a Task.
core::Task<> finished()
{
    co_return;
}

// Stays suspended until the test completes `done`. The completion is taken by value so the
// coroutine's frame holds its own handle while it waits; the bool it delivers is discarded.
core::Task<> until(core::Completion<bool> done)
{
    co_await done.result();
}

} // namespace

// Each test builds its widgets, shows or resizes them where geometry or visibility matters, and
// reads the result back. Where layout has to settle first, events are processed before measuring.
// QRect's right() and bottom() lie one pixel inside the edge, hence the + 1 wherever an edge is
// compared.
class TestPageScaffold : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other slots. The title bar tests measure wrapped text, so
    // a font that failed to load would shift their numbers; the returned list must be empty.
    void initTestCase()
    {
        QCOMPARE(AppFonts::loadAll(), QStringList());
        AppPalette::setCurrent(AppPalette::light());
    }

    // Qt Test pairs this with the slot of the same name without _data and runs that slot once per
    // row. The last child needs 112 below it to scroll clear of the floating button, and 24
    // otherwise.
    void bottomPaddingDependsOnFloatingButton_data()
    {
        QTest::addColumn<bool>("floating");
        QTest::addColumn<int>("bottom");
        QTest::newRow("with floating button") << true << 112;
        QTest::newRow("without") << false << 24;
    }

    void bottomPaddingDependsOnFloatingButton()
    {
        QFETCH(bool, floating);
        QFETCH(int, bottom);
        AppScreen::Params params;
        params.children = {block(40), block(40)};
        // Without this the pointer keeps its default, which is how the screen learns that there is
        // no floating button.
        if (floating)
            params.floatingButton = new CircleIconButton({LucideIcons::plus, QStringLiteral("Nueva"), [] {}});
        AppScreen screen(params);
        screen.resize(400, 700);
        screen.show();
        QCoreApplication::processEvents();
        QCOMPARE(screen.column()->layout()->contentsMargins().bottom(), bottom);
        QCOMPARE(screen.column()->layout()->contentsMargins().top(), 32);
        if (floating) {
            QWidget *button = params.floatingButton;
            // The button floats 16 from the right and 24 from the bottom of the content area, so
            // at a width of 400 its right edge is at 384.
            QCOMPARE(button->geometry().right() + 1, screen.width() - 16);
            QCOMPARE(button->geometry().bottom() + 1, screen.contentArea()->height() - 24);
        }
    }

    // The column is capped at 760 and pads 16 on both sides: 760 - 32 = 728 for the child in a
    // wide window, 400 - 32 = 368 in a narrow one.
    void contentIsAtMost760WideAndCentred_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("scrollWidth");
        QTest::addColumn<int>("childWidth");
        QTest::newRow("1200") << 1200 << 760 << 728;
        QTest::newRow("400") << 400 << 400 << 368;
    }

    void contentIsAtMost760WideAndCentred()
    {
        QFETCH(int, window);
        QFETCH(int, scrollWidth);
        QFETCH(int, childWidth);
        QWidget *child = block(30);
        AppScreen screen({.children = {child}});
        screen.resize(window, 800);
        screen.show();
        QCoreApplication::processEvents();
        // The area spans the window; the column inside is centred and capped.
        // The scroll bar's gutter stays beside it, or takes the column's right
        // padding on a narrow window, so the content stands centred either way.
        const int gutter = static_cast<AppScrollArea *>(screen.scrollArea())->gutterWidth();
        // With a gutter of zero the width check below could not tell a reserved gutter from a
        // missing one.
        QVERIFY(gutter > 0);
        QCOMPARE(screen.scrollArea()->geometry(), QRect(0, 0, window, 800));
        // At 1200 the gutter fits beside the column and the viewport keeps its 760. At 400 the
        // viewport gives up the gutter's width.
        QCOMPARE(screen.scrollArea()->viewport()->width(), qMin(scrollWidth, window - gutter));
        // Starts at (1200 - 760) / 2 = 220 in the wide window and at 0 in the narrow one.
        QCOMPARE(screen.scrollArea()->viewport()->x(), (window - scrollWidth) / 2);
        QCOMPARE(child->width(), childWidth);
        // Mapped to the screen, because the child's own x is relative to the column. The expected
        // values are 236 at 1200 and 16 at 400.
        QCOMPARE(child->mapTo(&screen, QPoint(0, 0)).x(), (window - childWidth) / 2);
    }

    // A long page's bar runs along the window's right edge, not beside the
    // column in the middle of a wide window, and the column keeps its place.
    void theBarSitsAtTheWindowEdge_data()
    {
        QTest::addColumn<int>("window");
        QTest::newRow("1200") << 1200;
        QTest::newRow("500") << 500;
    }

    void theBarSitsAtTheWindowEdge()
    {
        QFETCH(int, window);
        testing_support::ScreenTheme theme(false);
        // Taller than the 800 window, so the page has something to scroll and the bar must show.
        QWidget *child = block(2000);
        AppScreen screen({.children = {child}});
        screen.resize(window, 800);
        screen.show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QScrollBar *bar = screen.scrollArea()->verticalScrollBar();
        QVERIFY(bar->isVisible());
        // The point at x = width() is the bar's right edge; mapped to the screen it must fall
        // exactly on the window's edge.
        QCOMPARE(bar->mapTo(&screen, QPoint(bar->width(), 0)).x(), window);
        QVERIFY(bar->width() <= 12);
        // The bar takes its width from the column when the window is narrow: at 500 with a bar of
        // 12 the column would be 488. At 1200 the cap of 760 applies.
        const int column = qMin(window - bar->width(), 760);
        QCOMPARE(screen.scrollArea()->viewport()->width(), column);
        // Exact centring is checked where a bar's width fits on both sides of the column. 1200
        // passes this test; 500 does not and skips the check.
        if (window > 760 + 2 * bar->width())
            QCOMPARE(screen.scrollArea()->viewport()->x(), (window - 760) / 2);
    }

    // A page that does not scroll has nothing to collapse a title bar against and no pull to
    // refresh, so both params are accepted but have no effect.
    void notScrollableIgnoresTitleBarAndRefresh()
    {
        bool refreshed = false;
        AppScreen::Params params;
        params.children = {block(30)};
        params.scrollable = false;
        params.titleBar = new CollapsingTitleBar({QStringLiteral("Título")});
        params.onRefresh = [&refreshed] {
            refreshed = true;
            return finished();
        };
        AppScreen screen(params);
        screen.resize(400, 600);
        screen.show();
        QVERIFY(!screen.scrollArea());
        // refresh() reports whether a run was started. Here it must return false without calling
        // the callback, which `refreshed` confirms.
        QVERIFY(!screen.refresh());
        QVERIFY(!refreshed);
        // Either outcome is accepted: the bar is not in the screen's tree, or it is there but
        // hidden.
        QVERIFY(!screen.findChild<CollapsingTitleBar *>() || !screen.findChild<CollapsingTitleBar *>()->isVisible());
    }

    void refreshShowsTheIndicatorUntilDone()
    {
        // Left pending on purpose: the refresh stays in progress until the test completes it, so
        // the running state can be inspected.
        core::Completion<bool> done;
        int calls = 0;
        AppScreen::Params params;
        params.children = {block(30)};
        params.onRefresh = [&done, &calls] {
            ++calls;
            return until(done);
        };
        AppScreen screen(params);
        screen.resize(400, 600);
        screen.show();
        QVERIFY(screen.refresh());
        QVERIFY(screen.isRefreshing());
        QVERIFY(screen.refreshIndicator()->isVisible());
        // A second request while one runs does nothing.
        QVERIFY(!screen.refresh());
        QCOMPARE(calls, 1);
        done.complete(true);
        // The waiting coroutine may resume through the event loop, so the test spins until the
        // screen has noticed the end instead of checking at once.
        QVERIFY(testing_support::spinUntil([&screen] { return !screen.isRefreshing(); }));
        QVERIFY(!screen.refreshIndicator()->isVisible());
        // F5 stands in for the pull.
        screen.activateWindow();
        screen.setFocus();
        QTest::keyClick(&screen, Qt::Key_F5);
        // The count going from 1 to 2 also shows that a finished run releases the guard that
        // turned away the second request above.
        QCOMPARE(calls, 2);
    }

    void updatesChildrenInPlace()
    {
        QWidget *keep = block(10);
        // A QPointer turns null when its widget is destroyed, which lets the test see the deletion
        // without touching a dangling pointer.
        QPointer<QWidget> drop = block(10);
        AppScreen screen({.children = {keep, drop}});
        QWidget *added = block(10);
        AppScreen::Params next;
        // `keep` is in both lists and must survive as the same widget, moving from index 0 to 1;
        // `drop` is missing here and must go.
        next.children = {added, keep};
        screen.setParams(next);
        // Widgets released with deleteLater() wait for the event loop, which is not running here.
        // Sending the deferred deletes by hand makes them happen before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!drop);
        QCOMPARE(keep->parentWidget(), screen.column());
        QCOMPARE(screen.column()->layout()->indexOf(added), 0);
        QCOMPARE(screen.column()->layout()->indexOf(keep), 1);
    }

    void bottomBarAndNavigationStackUnderTheContent()
    {
        auto *bar = new StickyBottomBar({{new AppButton(QStringLiteral("Guardar"), [] {})}, 16});
        QWidget *navigation = block(64);
        AppScreen::Params params;
        params.children = {block(40)};
        params.bottomBar = bar;
        params.bottomNavigation = navigation;
        AppScreen screen(params);
        screen.resize(400, 700);
        screen.show();
        QCoreApplication::processEvents();
        // Counted from the bottom up: the navigation is 64 tall and ends at 700, so it starts at
        // 636. The bar ends there, and the content area ends where the bar starts.
        QCOMPARE(navigation->geometry().bottom() + 1, 700);
        QCOMPARE(bar->geometry().bottom() + 1, navigation->y());
        QCOMPARE(screen.contentArea()->geometry().bottom() + 1, bar->y());
    }

    // A page that builds its save anew with each change, then the fields
    // above it anew too: Tab still goes down the fields, then to the save,
    // then to the navigation, as the screen reads.
    void tabGoesAsTheScreenReadsWhateverWasBuiltLast()
    {
        QWidget window;
        auto *outer = new QVBoxLayout(&window);
        auto *top = new QLineEdit;
        top->setObjectName(QStringLiteral("top"));
        // An empty holder inside the sticky bar. The save button goes in after the screen is built
        // and shown, as on a page that rebuilds its action.
        auto *slot = new QWidget;
        auto *slotLayout = new QVBoxLayout(slot);
        auto *navigation = new AppButton(QStringLiteral("Hoy"), [] {});
        navigation->setObjectName(QStringLiteral("nav"));
        AppScreen::Params params;
        params.children = {top};
        params.bottomBar = new StickyBottomBar({{slot}, 16});
        params.bottomNavigation = navigation;
        auto *screen = new AppScreen(params);
        outer->addWidget(screen);
        window.resize(400, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The save first, then a field below the first one.
        auto *save = new AppButton(QStringLiteral("Guardar"), [] {});
        save->setObjectName(QStringLiteral("save"));
        slotLayout->addWidget(save);
        auto *reason = new QLineEdit;
        reason->setObjectName(QStringLiteral("reason"));
        // Starts from a copy of the current params, so the bottom bar and the navigation stay the
        // same widgets and just the list of children changes.
        AppScreen::Params next = screen->params();
        next.children = {top, reason};
        screen->setParams(next);
        // The new field must be visible before Tab is pressed, since Qt skips hidden widgets when
        // it moves focus.
        QTRY_VERIFY(reason->isVisible());
        QCoreApplication::processEvents();

        // Qt appends a new widget to the end of the focus chain, so creation order alone would
        // give save before reason. Starting from the first field, three Tabs must follow the
        // reading order instead.
        top->setFocus(Qt::TabFocusReason);
        QStringList stops;
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            stops << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
        }
        QCOMPARE(stops, QStringList({QStringLiteral("reason"), QStringLiteral("save"), QStringLiteral("nav")}));
    }

    void drawerOpensOverAScrimAndClosesFromIt()
    {
        QWidget *drawer = block(10);
        AppScreen::Params params;
        params.children = {block(40)};
        params.drawer = drawer;
        AppScreen screen(params);
        screen.resize(400, 700);
        screen.show();
        QVERIFY(!screen.isDrawerOpen());
        screen.openDrawer();
        QVERIFY(screen.isDrawerOpen());
        // The drawer sets its own height in this test but no width; the 304 comes from the screen.
        QCOMPARE(drawer->width(), 304);
        auto *scrim = screen.findChild<QWidget *>(QStringLiteral("app-screen-drawer-scrim"));
        QVERIFY(scrim && scrim->isVisible());
        // The click is at x = 380, to the right of the 304 wide drawer, where the scrim is
        // uncovered in the 400 wide screen.
        QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(380, 300));
        QVERIFY(!screen.isDrawerOpen());
        QVERIFY(!scrim->isVisible());
    }

    // The expanded height is the title's lines plus 80 and 16, about 127.78 for one line, and 24
    // more for each non-empty line under it. Two such lines give about 175.78. The values are
    // fractional, so they are compared with a tolerance.
    void titleBarHeights()
    {
        CollapsingTitleBar bar({QStringLiteral("Pacientes")});
        bar.resize(400, 100);
        const double base = kTitleLine + 80 + 16;
        QVERIFY(qAbs(bar.expandedHeight() - base) < 1e-9);
        bar.setParams({QStringLiteral("Pacientes"), QStringLiteral("12 activos")});
        QVERIFY(qAbs(bar.expandedHeight() - (base + 24)) < 1e-9);
        bar.setParams({QStringLiteral("Pacientes"), QStringLiteral("12 activos"), QStringLiteral("2 en pausa")});
        QVERIFY(qAbs(bar.expandedHeight() - (base + 48)) < 1e-9);
        // An empty line does not count.
        bar.setParams({QStringLiteral("Pacientes"), QString(), QStringLiteral("2 en pausa")});
        QVERIFY(qAbs(bar.expandedHeight() - (base + 24)) < 1e-9);

        const QString longTitle = QStringLiteral("Un título muy largo que ocupa más de una línea en una pantalla angosta");
        bar.setParams({longTitle});
        // The room for the title is 400 less 16 on both sides. Dividing that 368 by the
        // enlargement 26/18 gives about 254.8, the width at the unenlarged size where the text
        // breaks as the expanded title does. The 3 caps the count.
        const int lines = CollapsingTitleBar::lineCount(longTitle, CollapsingTitleBar::titleStyle(), (400 - 32) / (26.0 / 18.0), 3);
        // Makes sure the text really wraps; on one line the height check below would repeat the
        // simple case.
        QVERIFY(lines >= 2);
        QVERIFY(qAbs(bar.expandedHeight() - (lines * kTitleLine + 80 + 16)) < 1e-9);
        // A width of zero, as before any layout, counts as one line and not as the maximum.
        QCOMPARE(CollapsingTitleBar::lineCount(longTitle, CollapsingTitleBar::titleStyle(), 0, 3), 1);
        // At 30 wide the text needs far more than three lines, so the cap decides.
        QCOMPARE(CollapsingTitleBar::lineCount(longTitle, CollapsingTitleBar::titleStyle(), 30, 3), 3);
    }

    void titleBarCollapsesWithScroll()
    {
        auto *bar = new CollapsingTitleBar({QStringLiteral("Agenda"), QStringLiteral("Lunes 3 de mayo"), QString(),
                                            [] {}, QString(), nullptr, QStringLiteral("agenda-title"),
                                            QStringLiteral("agenda-subtitle")});
        AppScreen::Params params;
        params.titleBar = bar;
        params.children = {block(40)};
        AppScreen screen(params);
        screen.resize(400, 700);
        screen.show();
        QCoreApplication::processEvents();
        TextLine *title = screen.findChild<TextLine *>(QStringLiteral("agenda-title"));
        QVERIFY(title);
        QVERIFY(screen.findChild<TextLine *>(QStringLiteral("agenda-subtitle")));
        QCOMPARE(bar->collapseFraction(), 0.0);
        QCOMPARE(title->style().size(), 26.0);
        QCOMPARE(title->x(), 16);
        // Widget heights are whole pixels, so the fractional height is rounded up: about 151.78
        // with one subtitle becomes 152.
        QCOMPARE(bar->height(), int(std::ceil(bar->expandedHeight())));

        // The distance from expanded to the collapsed height of 72, rounded up: 151.78 - 72 =
        // 79.78 becomes 80. Rounding down would stop just short of a full collapse.
        const int travel = int(std::ceil(bar->expandedHeight() - 72));
        screen.scrollArea()->verticalScrollBar()->setValue(travel);
        QCoreApplication::processEvents();
        // setValue() clamps to the maximum. With a child 40 tall, the column must be made tall
        // enough for the whole collapse to be reachable; the message prints the sizes involved if
        // it is not.
        QVERIFY2(screen.scrollArea()->verticalScrollBar()->value() == travel,
                 qPrintable(QStringLiteral("max %1 column %2 viewport %3").arg(screen.scrollArea()->verticalScrollBar()->maximum()).arg(screen.column()->height()).arg(screen.scrollArea()->viewport()->height()) + QStringLiteral(" min %1 exp %2").arg(screen.column()->minimumHeight()).arg(bar->expandedHeight())));
        QCOMPARE(bar->collapseFraction(), 1.0);
        QCOMPARE(bar->height(), 72);
        QCOMPARE(title->style().size(), 18.0);
        // With a back button the collapsed title starts 76 in.
        QCOMPARE(title->x(), 76);
        QVERIFY(bar->backButton()->isVisible());
        QCOMPARE(bar->backButton()->accessibleName(), QStringLiteral("Volver"));
    }

    // The inset is the larger of 148 and what the trailing end needs: 16 + width + 12. A width of
    // 48 needs 76, so 148 holds and the title ends at 272; 176 needs 204, so it ends at 216.
    void collapsedTitleClearsTheTrailingEnd_data()
    {
        QTest::addColumn<int>("trailingWidth");
        QTest::addColumn<int>("titleRight");
        // An icon button keeps the usual 148 inset; a wider end (a delete
        // button beside a status chip) pushes the title in by its width.
        QTest::newRow("icon button") << 48 << 420 - 148;
        QTest::newRow("button and chip") << 176 << 420 - 16 - 176 - 12;
    }

    void collapsedTitleClearsTheTrailingEnd()
    {
        QFETCH(int, trailingWidth);
        QFETCH(int, titleRight);
        // Laid out as the note's end is, so its size hint is its row's.
        QWidget *chip = block(40);
        chip->setFixedWidth(trailingWidth);
        auto *trailing = new QWidget;
        auto *row = new QHBoxLayout(trailing);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(chip);
        auto *bar = new CollapsingTitleBar({QStringLiteral("Insomnio y autoexigencia en el trabajo"), QString(),
                                            QString(), [] {}, QString(), trailing, QStringLiteral("wide-title")});
        AppScreen::Params params;
        params.titleBar = bar;
        params.children = {block(2000)};
        AppScreen screen(params);
        screen.resize(420, 800);
        screen.show();
        QCoreApplication::processEvents();
        // Far past the collapse distance, with a child tall enough to allow it. The fraction must
        // stop at 1 instead of growing with the scroll.
        screen.scrollArea()->verticalScrollBar()->setValue(600);
        QCoreApplication::processEvents();
        QCOMPARE(bar->collapseFraction(), 1.0);
        TextLine *title = screen.findChild<TextLine *>(QStringLiteral("wide-title"));
        QVERIFY(title);
        QCOMPARE(title->geometry().right() + 1, titleRight);
        QVERIFY(title->geometry().right() < trailing->geometry().left());
    }

    // The end of the bar shows one thing: a trailing widget hides the label, and the label
    // returns, in upper case, once the params no longer carry a widget. An empty label hides the
    // line again.
    void titleBarTrailingWinsOverLabel()
    {
        CollapsingTitleBar bar({QStringLiteral("Notas"), QString(), QString(), {}, QStringLiteral("borrador"),
                                new CircleIconButton({LucideIcons::settings, QStringLiteral("Ajustes"), [] {}})});
        bar.resize(400, 200);
        bar.show();
        QVERIFY(!bar.trailingLabelLine()->isVisible());
        bar.setParams({QStringLiteral("Notas"), QString(), QString(), {}, QStringLiteral("borrador")});
        QVERIFY(bar.trailingLabelLine()->isVisible());
        QCOMPARE(bar.trailingLabelLine()->displayText(), QStringLiteral("BORRADOR"));
        // The empty fourth param means there is no back action, and so no back button.
        QVERIFY(!bar.backButton()->isVisible());
        bar.setParams({QStringLiteral("Notas"), QString(), QString(), {}, QString()});
        QVERIFY(!bar.trailingLabelLine()->isVisible());
    }

    void stickyBottomBar()
    {
        auto *bar = new StickyBottomBar({{new AppButton(QStringLiteral("Guardar"), [] {}),
                                          new AppButton(QStringLiteral("Cancelar"), [] {})},
                                         14});
        AppScreen::Params params;
        params.children = {block(40)};
        params.bottomBar = bar;
        AppScreen screen(params);
        screen.resize(400, 600);
        screen.show();
        QCoreApplication::processEvents();
        QCOMPARE(bar->bottomPadding(), 24.0);
        // The top margin is the 14 passed in the params; the sides are 16 and the bottom is the
        // padding checked above.
        QCOMPARE(bar->layout()->contentsMargins(), QMargins(16, 14, 16, 24));
        QCOMPARE(bar->layout()->spacing(), 12);
        bar->setBottomInset(34);
        // The inset is not added to the usual 24, which would give 58: the padding becomes the
        // inset plus 8, 34 + 8 = 42.
        QCOMPARE(bar->bottomPadding(), 42.0);
        // The bar sits at the bottom, below the content, and casts its shadow upwards.
        QCOMPARE(bar->geometry().bottom() + 1, screen.height());
        // A widget cannot paint outside its own rectangle, so the shadow above the bar is a
        // separate widget whose lower edge meets the bar's top.
        QWidget *shadow = bar->shadowWidget();
        QVERIFY(shadow);
        QVERIFY(shadow->isVisible());
        QCOMPARE(shadow->geometry().bottom() + 1, bar->y());
    }

    void topBar()
    {
        int backs = 0;
        AppTopBar bar({[&backs] { ++backs; }, LucideIcons::arrowLeft, QStringLiteral("Volver"), QStringLiteral("Paso 1")});
        bar.show();
        QCOMPARE(bar.leadingButton()->accessibleName(), QStringLiteral("Volver"));
        // tap() triggers the button's action directly and reports that it ran, so the count can be
        // checked on the next line without processing events.
        QVERIFY(bar.leadingButton()->tap());
        QCOMPARE(backs, 1);
        QVERIFY(bar.eyebrowLine()->isVisible());
        QCOMPARE(bar.eyebrowLine()->displayText(), QStringLiteral("PASO 1"));
        bar.setParams({[] {}, LucideIcons::arrowLeft, QStringLiteral("Volver"), QStringLiteral("Paso 1"),
                       new AppButton(QStringLiteral("Listo"), [] {})});
        // The eyebrow text is still in the params; it is the trailing button that hides the line.
        QVERIFY(!bar.eyebrowLine()->isVisible());
    }
};

QTEST_MAIN(TestPageScaffold)
#include "test_page_scaffold.moc"
