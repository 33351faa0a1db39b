/*
 * Checks the frames around desktop content: pages with header and insets, columns, grids and
 * wrapping rows, and the dialogs and side panels opened over a window. The layout tests compare
 * geometry derived from blocks of known height and buttons of known size, often one pixel either
 * side of a switch. The dialog tests attach `DesktopDialogService` to an overlay host and a
 * navigation service, launch `showDialog` or `showSidePanel` as a task, and then close the popup
 * in different ways. The task's optional value tells whether the popup was answered or merely
 * closed. Attaching has to come before showing; without it the task ends at once with no value.
 */
#include "core/navigation_service.h"
#include "core/overlay_host.h"
#include "core/service_locator.h"
#include "services/shell/desktop_dialog_service.h"
#include "support/overlay_window.h"
#include "support/run_sync.h"
#include "support/shell_window.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/common/desktop_columns.h"
#include "ui/widgets/common/desktop_dialog_frame.h"
#include "ui/widgets/common/desktop_grid.h"
#include "ui/widgets/common/desktop_page.h"
#include "ui/widgets/common/desktop_page_header.h"
#include "ui/widgets/common/desktop_side_panel.h"
#include "ui/widgets/common/desktop_surface_footer.h"
#include "ui/widgets/common/desktop_surface_header.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/wrap_row.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using testing_support::OverlayWindow;
using testing_support::spinUntil;
using testing_support::start;

namespace {

// A block of a fixed height, as wide as it is given.
QWidget *block(int height, const QString &name = {})
{
    auto *widget = new QWidget;
    widget->setObjectName(name);
    // A fixed height lets the tests work out positions and total heights as plain sums, without
    // depending on fonts.
    widget->setFixedHeight(height);
    return widget;
}

// The fixed 120 by 40 makes the width of an action row predictable, whatever the label or the
// platform style.
QPushButton *action(const QString &label)
{
    auto *button = new QPushButton(label);
    button->setFixedSize(120, 40);
    return button;
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class TestDesktopPageFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(AppFonts::loadAll(), QStringList()); }
    // Runs after each test function, so navigation registered in the locator by one test is not
    // found by the next.
    void cleanup() { core::locator().reset(); }

    void paddingGrowsFromAThousand_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<QMargins>("padding");
        // The side padding changes from 24 to 40 at exactly 1000; top and bottom stay the same on
        // both sides of the limit.
        QTest::newRow("999") << 999.0 << QMargins(24, 28, 24, 48);
        QTest::newRow("1000") << 1000.0 << QMargins(40, 28, 40, 48);
        QTest::newRow("600") << 600.0 << QMargins(24, 28, 24, 48);
    }
    void paddingGrowsFromAThousand()
    {
        QFETCH(double, width);
        QFETCH(QMargins, padding);
        QCOMPARE(DesktopPage::paddingFor(width), padding);
    }

    void aPageLaysItsContentInsideTheInsets()
    {
        auto *first = block(100, "first");
        // The blocks follow the header with a spacing of 24, there is no width cap, and the page
        // scrolls.
        DesktopPage page({new DesktopPageHeader({QStringLiteral("Agenda")}), {first, block(50)}, 24, std::nullopt, true});
        page.resize(1100, 700);
        page.show();
        settle();
        QCOMPARE(page.insets(), QMargins(40, 28, 40, 48));
        const QPoint topLeft = first->mapTo(&page, QPoint(0, 0));
        QCOMPARE(topLeft.x(), 40);
        // 1100 less 40 on either side leaves 1020. The content is short, so no scroll bar takes a
        // share of the width.
        QCOMPARE(first->width(), 1100 - 80);
        auto *title = page.findChild<TextLine *>(QStringLiteral("desktop-page-title"));
        QVERIFY(title->mapTo(&page, QPoint(0, 0)).y() >= 28);
        // Distance from the title's lower edge to the first block. This header has a title and
        // nothing else, so the title's edge is also where the header ends.
        QCOMPARE(topLeft.y() - title->mapTo(&page, QPoint(0, 0)).y() - title->height(), 24);
        QVERIFY(page.scrollArea());

        // Below 1000 a page already on screen must take the narrow padding, not just one created
        // at that size.
        page.resize(900, 700);
        settle();
        QCOMPARE(first->mapTo(&page, QPoint(0, 0)).x(), 24);
    }

    void aPageThatDoesNotScrollKeepsTwentyEightBelow()
    {
        DesktopPage page({nullptr, {block(10)}, 24, std::nullopt, false});
        page.resize(800, 600);
        page.show();
        settle();
        QVERIFY(!page.scrollArea());
        // The bottom inset is 28 here, where a scrolling page of the same width has 48.
        QCOMPARE(page.insets(), QMargins(24, 28, 24, 28));
    }

    void aWidthCapCentresTheColumn()
    {
        auto *content = block(80);
        DesktopPage page({nullptr, {content}, 24, 760.0, true});
        page.resize(1200, 600);
        page.show();
        settle();
        QCOMPARE(content->width(), 760);
        // Inside the padding there are 1120; the column takes 760, and half of the remaining 360
        // is 180. The column therefore starts at 40 + 180 = 220.
        QCOMPARE(content->mapTo(&page, QPoint(0, 0)).x(), 40 + (1200 - 80 - 760) / 2);
    }

    void breadcrumbsShowSeparatorsAndTheLastStrong()
    {
        int tapped = 0;
        // The second crumb has no action although it is not the last, so the loop below can tell
        // whether emphasis follows the position or the missing action.
        DesktopPageHeader header({QStringLiteral("Ana Pérez"), QStringLiteral("Paciente"), QStringLiteral("3 sesiones"),
                                  {{QStringLiteral("Pacientes"), [&tapped] { ++tapped; }},
                                   {QStringLiteral("Ana Pérez"), {}},
                                   {QStringLiteral("Nota"), {}}},
                                  nullptr,
                                  {}});
        header.resize(900, header.heightForWidth(900));
        header.show();
        settle();
        // Separators stand between crumbs, none after the last: three crumbs give two.
        QCOMPARE(header.findChildren<IconGlyph *>(QStringLiteral("desktop-breadcrumb-separator")).size(), 2);
        const auto crumbs = header.findChildren<TapSurface *>(QStringLiteral("desktop-breadcrumb"));
        QCOMPARE(crumbs.size(), 3);
        for (int i = 0; i < 3; ++i) {
            auto *label = crumbs[i]->findChild<TextLine *>();
            const bool last = i == 2;
            QCOMPARE(label->style().weight(), last ? 700 : 600);
            QCOMPARE(label->color().role(), last ? PaletteRole::text : PaletteRole::textMuted);
            QCOMPARE(label->style().size(), AppDesktopText::meta().size());
        }
        QVERIFY(crumbs[0]->hasAction());
        QVERIFY(!crumbs[1]->hasAction());
        QTest::mouseClick(crumbs[0], Qt::LeftButton, {}, crumbs[0]->rect().center());
        QCOMPARE(tapped, 1);
        QCOMPARE(header.findChild<TextLine *>(QStringLiteral("desktop-page-eyebrow"))->displayText(), QStringLiteral("PACIENTE"));
        // The title row stands 16 below the breadcrumbs.
        auto *title = header.findChild<TextLine *>(QStringLiteral("desktop-page-eyebrow"));
        // The eyebrow is the topmost line of the title row, so its y marks where that row begins.
        QCOMPARE(title->mapTo(&header, QPoint(0, 0)).y(), header.breadcrumbLine()->height() + 16);
    }

    void headerActionsMoveBelowTheTitleWhenNarrow()
    {
        DesktopPageHeader header({QStringLiteral("Plantillas de nota"), {}, {}, {}, nullptr,
                                  {action(QStringLiteral("Importar")), action(QStringLiteral("Nueva"))}});
        // Title block at least 280 wide, actions 250 wide, 16 between.
        QVERIFY(header.actionsBesideTitleAt(1000));
        // The title's width depends on the font, so it is measured; the limit is then computed
        // instead of being written as a number.
        const int titleWidth = header.titleLine()->sizeHint().width();
        // The actions need 120 + 10 + 120 = 250. A title narrower than 280 still counts as 280, so
        // the smallest possible limit is 280 + 16 + 250 = 546.
        const int needed = qMax(280, titleWidth) + 16 + 250;
        QVERIFY(header.actionsBesideTitleAt(needed));
        QVERIFY(!header.actionsBesideTitleAt(needed - 1));
        header.resize(needed - 1, header.heightForWidth(needed - 1));
        header.show();
        settle();
        QVERIFY(header.actionsRow()->y() >= header.titleLine()->height() + 16);
        // Widening the same header must bring the actions back beside the title, so the change
        // works in both directions.
        header.resize(1000, header.heightForWidth(1000));
        settle();
        // Spread to both ends, bottoms aligned.
        QCOMPARE(header.actionsRow()->geometry().right(), 999);
        QCOMPARE(header.actionsRow()->geometry().bottom(), header.height() - 1);
    }

    void columnsGoSideBySideFromTheirMinimums_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sideBySide");
        // 804 is the sum of both minimums and the gap: 460 + 320 + 24.
        QTest::newRow("804") << 804 << true;
        QTest::newRow("803") << 803 << false;
    }
    void columnsGoSideBySideFromTheirMinimums()
    {
        QFETCH(int, width);
        QFETCH(bool, sideBySide);
        auto *first = block(200);
        auto *second = block(120);
        DesktopColumns columns({first, second, 3, 2, 460, 320, 24});
        QCOMPARE(columns.sideBySideAt(width), sideBySide);
        columns.resize(width, columns.heightForWidth(width));
        columns.show();
        settle();
        if (sideBySide) {
            QCOMPARE(second->y(), 0);
            QCOMPARE(first->width() + 24 + second->width(), width);
            // The width left after the gap is shared 3 to 2. At 804 that is 780, giving 468 and
            // 312. The second column may thus fall below its 320: the minimums decide when the
            // columns stand side by side, not how wide they become.
            QCOMPARE(first->width(), int(std::lround((width - 24) * 3 / 5.0)));
            // Side by side the taller column sets the height; stacked, both heights and the gap
            // add up.
            QCOMPARE(columns.heightForWidth(width), 200);
        } else {
            QCOMPARE(first->width(), width);
            QCOMPARE(second->width(), width);
            QCOMPARE(second->y(), 200 + 24);
            QCOMPARE(columns.heightForWidth(width), 200 + 24 + 120);
        }
    }

    void gridColumnsFollowTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("611") << 611 << 1;
        // Two tiles of 300 and one gap of 12 need 612; three tiles and two gaps need 924.
        QTest::newRow("612") << 612 << 2;
        QTest::newRow("923") << 923 << 2;
        QTest::newRow("924") << 924 << 3;
        // Six tiles of 300 would fit here, but the maximum of three holds.
        QTest::newRow("2000") << 2000 << 3;
    }
    void gridColumnsFollowTheWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        // The column count comes from the width alone; a grid without tiles answers too.
        DesktopGrid grid({{}, 300, 3, 12});
        QCOMPARE(grid.columnsAt(width), columns);
    }

    void aShortLastRowKeepsTheTileWidth()
    {
        QList<QWidget *> tiles;
        // Five tiles in three columns leave two in the last row. The second tile is taller, so the
        // stretching of the first row can be seen.
        for (int i = 0; i < 5; ++i) {
            auto *tile = new QWidget;
            tile->setMinimumHeight(i == 1 ? 90 : 60);
            tiles.append(tile);
        }
        DesktopGrid grid({tiles, 300, 3, 12});
        grid.resize(936, grid.heightForWidth(936));
        grid.show();
        settle();
        QCOMPARE(grid.columnsAt(936), 3);
        const int tileWidth = tiles[0]->width();
        // 936 less two gaps of 12 is 912, and a third of that is 304. The two tiles of the last
        // row must keep this width instead of sharing the free space.
        QCOMPARE(tileWidth, 304);
        for (QWidget *tile : tiles)
            QCOMPARE(tile->width(), tileWidth);
        // The first row is as high as its tallest tile, every tile stretched to it.
        QCOMPARE(tiles[0]->height(), 90);
        QCOMPARE(tiles[2]->height(), 90);
        QCOMPARE(tiles[3]->y(), 90 + 12);
        // The fifth tile is the second in its row, so it starts at 304 + 12 = 316, directly under
        // the second tile of the first row.
        QCOMPARE(tiles[4]->x(), tileWidth + 12);
        QCOMPARE(grid.heightForWidth(936), 90 + 12 + 60);
    }

    void aDialogFrameKeepsInsideItsWindow()
    {
        OverlayWindow window(QSize(600, 800));
        auto *body = block(2000, QStringLiteral("long-body"));
        auto *frame = new DesktopDialogFrame({QStringLiteral("Cancelar turno"), {}, {}, body, {action("Sí")}, nullptr, 640});
        const int id = window.host->open(frame, {QStringLiteral("desktop-dialog"), QStringLiteral("desktop-dialog"),
                                                 core::OverlayPlacement::Center, true, 520});
        settle();
        QVERIFY(window.host->isOpen(id));
        // The requested 640 does not fit in a window of 600, so the frame shrinks to 552. In a
        // window of 1200 it gets its full 640.
        QCOMPARE(frame->width(), 552);
        // The limit is 90 % of the window height, 720 of 800. The 2000 high body has to scroll
        // inside the frame instead of pushing it past that.
        QVERIFY(frame->height() <= 720);
        QVERIFY(frame->bodyScroll()->verticalScrollBar()->maximum() > 0);
        QCOMPARE(DesktopDialogFrame::widthIn(640, QSize(600, 800)), 552);
        QCOMPARE(DesktopDialogFrame::widthIn(640, QSize(1200, 800)), 640);
        QCOMPARE(DesktopDialogFrame::maxHeightIn(QSize(600, 800)), 720);
    }

    void footersOnlyWithActionsOrANote()
    {
        DesktopDialogFrame bare({QStringLiteral("Detalle"), {}, {}, block(40)});
        // With neither actions nor a note the footer is null, not an empty bar, so callers must
        // check before using it.
        QVERIFY(!bare.footer());
        QVERIFY(!bare.findChild<DesktopSurfaceFooter *>());
        DesktopDialogFrame noted({QStringLiteral("Detalle"), {}, {}, block(40), {},
                                  DesktopSurfaceFooter::footnoteText(QStringLiteral("Se guarda solo"))});
        QVERIFY(noted.footer());
        // A note alone is enough for a footer, and no button is added to go with it.
        QVERIFY(noted.footer()->findChildren<QPushButton *>().isEmpty());
        auto *note = noted.footer()->findChild<TextLine *>();
        QCOMPARE(note->style().weight(), 600);
        DesktopSidePanel panel({QStringLiteral("Turno"), {}, {}, block(40)});
        QVERIFY(!panel.footer());
        DesktopSidePanel withActions({QStringLiteral("Turno"), {}, {}, block(40), {action("Guardar")}});
        QVERIFY(withActions.footer());
    }

    void theCloseButtonClosesTheTopRouteWhenNoActionIsGiven()
    {
        // The application's navigation, as the frames find it.
        auto *navigation = new core::NavigationService;
        // The frame is created without a close action, so its close button has to find the
        // navigation through the locator. It must be the same object that the overlay host and the
        // dialog service use, or the wrong route would be closed.
        core::locator().replace<core::NavigationService>(navigation);
        QWidget window;
        window.resize(1000, 800);
        auto *stack = new QStackedWidget(&window);
        navigation->setPageFactory([](const QString &path, const QVariant &) -> QWidget * {
            auto *page = new QWidget;
            page->setObjectName(path);
            return page;
        });
        navigation->attach(stack);
        // Gives the stack a base page. The end of the test checks that this page survives a close
        // with nothing open above it.
        navigation->clearStackAndShow(QStringLiteral("/home"));
        auto *host = new core::OverlayHost(&window, navigation);
        window.show();
        DesktopDialogService dialogs;
        dialogs.attach(host, navigation);
        auto result = start(dialogs.showDialog(new DesktopDialogFrame({QStringLiteral("Detalle"), {}, {}, block(40)})));
        settle();
        auto *close = host->findChild<TapSurface *>(QStringLiteral("desktop-surface-close"));
        QVERIFY(close);
        QCOMPARE(close->toolTip(), QStringLiteral("Cerrar"));
        QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
        QVERIFY(spinUntil([&] { return result->done; }));
        // Closing by the button ends the task normally, with an empty optional: the caller learns
        // that no answer was given.
        QVERIFY(!result->value->has_value());

        // Nothing left to close: the button does nothing.
        DesktopDialogFrame loose({QStringLiteral("Suelto"), {}, {}, block(10)});
        // The tap still reports that it was handled, though this frame was never opened as a
        // popup. The button must not fall back to removing the page underneath.
        QVERIFY(loose.header()->closeButton()->tap());
        QCOMPARE(navigation->pageStack(), QStringList{"/home"});
    }

    // A body that grows (a field appears, an error line) makes the dialog
    // taller while the window has room; one that shrinks gives the room back;
    // only beyond 90 % of the window does the body scroll.
    void aDialogFollowsItsBodyUpToTheWindow()
    {
        OverlayWindow window(QSize(1000, 800));
        DesktopDialogService dialogs;
        dialogs.attach(window.host, &window.navigation);
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        // Without spacing or margins, showing the hidden block adds exactly its own 200 to the
        // body.
        column->setSpacing(0);
        column->addWidget(block(60));
        QWidget *more = block(200, QStringLiteral("more"));
        // A hidden widget takes no room in the layout, so the dialog opens at the height of the
        // first block alone.
        more->hide();
        column->addWidget(more);
        auto *frame = new DesktopDialogFrame({QStringLiteral("No molestar"), {}, {}, body, {action("Guardar")}});
        auto result = start(dialogs.showDialog(frame));
        settle();
        // Header and footer heights depend on fonts and style, so the starting height is measured,
        // and later heights are compared with it.
        const int closed = frame->height();
        QCOMPARE(frame->bodyScroll()->verticalScrollBar()->maximum(), 0);

        more->show();
        // The new height arrives through the event loop after the body's layout has changed, so it
        // is awaited. Comparing right after `show()` would still see the old height.
        QVERIFY(spinUntil([&] { return frame->height() == closed + 200; }));
        QCOMPARE(frame->bodyScroll()->verticalScrollBar()->maximum(), 0);
        // Growing must keep the dialog centred vertically, not merely extend it downwards.
        QCOMPARE(frame->parentWidget()->geometry().center().y(), window.host->rect().center().y());

        more->hide();
        QVERIFY(spinUntil([&] { return frame->height() == closed; }));

        // Past the limit the dialog stops at 90 % of the window and the body scrolls.
        more->setFixedHeight(1200);
        more->show();
        QVERIFY(spinUntil([&] { return frame->height() == DesktopDialogFrame::maxHeightIn(window.host->size()); }));
        QVERIFY(frame->bodyScroll()->verticalScrollBar()->maximum() > 0);
        // Closes and then waits, so the pending task finishes while the service and the window
        // still exist.
        dialogs.close();
        QVERIFY(spinUntil([&] { return result->done; }));
    }

    void theDialogServiceOpensDialogsAndPanels()
    {
        OverlayWindow window(QSize(480, 800));
        DesktopDialogService dialogs;
        // Before there is a window: nothing shown, no value.
        auto early = start(dialogs.showDialog(block(50)));
        QVERIFY(spinUntil([&] { return early->done; }));
        QVERIFY(!early->value->has_value());

        dialogs.attach(window.host, &window.navigation);
        auto *content = block(100, QStringLiteral("panel-content"));
        auto panel = start(dialogs.showSidePanel(content));
        settle();
        QVERIFY(window.popupEvents.contains(QStringLiteral("push desktop-side-panel")));
        QCOMPARE(window.navigation.popupCount(), 1);
        QWidget *frame = window.host->findChild<QWidget *>(QStringLiteral("desktop-side-panel"));
        QVERIFY(frame);
        // The panel is 520 wide where there is room; a window of 480 gives it the full width
        // instead.
        QCOMPARE(frame->width(), 480);
        QCOMPARE(frame->height(), 800);
        // The value given to `pop` travels through the navigation to the task that awaits the
        // panel.
        QVERIFY(dialogs.pop(QStringLiteral("guardado")));
        QVERIFY(spinUntil([&] { return panel->done; }));
        QCOMPARE(panel->value->value().toString(), QStringLiteral("guardado"));

        // A click beside the dialog closes it without a value.
        auto dialog = start(dialogs.showDialog(block(100)));
        settle();
        QWidget *scrim = nullptr;
        // The panel's scrim lingers until its deferred delete: take the shown one.
        for (QWidget *candidate : window.host->findChildren<QWidget *>(QStringLiteral("overlay-scrim")))
            if (candidate->isVisible())
                scrim = candidate;
        QVERIFY(scrim);
        // A point in the corner of the window, clear of the centred dialog, so the click lands on
        // the scrim.
        QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(spinUntil([&] { return dialog->done; }));
        QVERIFY(!dialog->value->has_value());
        QVERIFY(window.popupEvents.contains(QStringLiteral("push desktop-dialog")));
    }

    // The service and the window may go while a caller awaits its dialog: the
    // caller still hears exactly one answer.
    void aDialogAnswersAfterItsServiceOrWindowIsGone_data()
    {
        QTest::addColumn<bool>("windowGoes");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("service gone, dialog answered") << false << QVariant(QStringLiteral("guardado"));
        // When the window goes there is nobody left to answer, so the expected result is an
        // invalid QVariant.
        QTest::newRow("service and window gone") << true << QVariant();
    }

    void aDialogAnswersAfterItsServiceOrWindowIsGone()
    {
        QFETCH(bool, windowGoes);
        QFETCH(QVariant, expected);
        OverlayWindow window(QSize(1000, 800));
        // Held by pointer, so the service can be destroyed in the middle of the test while the
        // caller is still waiting.
        auto dialogs = std::make_unique<DesktopDialogService>();
        dialogs->attach(window.host, &window.navigation);
        auto answer = start(dialogs->showDialog(block(100)));
        settle();
        // The task is suspended in a call made on this object. From here on it may depend only on
        // what outlives the service.
        dialogs.reset();
        // With the window still there, the navigation's `back` delivers the answer without the
        // service. Otherwise destroying the window has to end the wait by itself.
        if (windowGoes)
            window.window.reset();
        else
            QVERIFY(window.navigation.back(expected));
        QVERIFY(spinUntil([&] { return answer->done; }));
        QVERIFY(!answer->error);
        // An empty optional becomes an invalid QVariant, so one comparison serves both rows.
        QCOMPARE(answer->value->value_or(QVariant()), expected);
    }

    void aWideSidePanelStopsAtTheWindow()
    {
        OverlayWindow window(QSize(1200, 800));
        DesktopDialogService dialogs;
        dialogs.attach(window.host, &window.navigation);
        start(dialogs.showSidePanel(block(100)));
        settle();
        QCOMPARE(window.host->findChild<QWidget *>(QStringLiteral("desktop-side-panel"))->width(), 520);
        // The panel sits against the right edge: 1200 - 520 = 680.
        QCOMPARE(window.host->findChild<QWidget *>(QStringLiteral("desktop-side-panel"))->x(), 1200 - 520);
        dialogs.close();
        settle();
        // Closing must also take the popup off the navigation's count, not just remove the widget.
        QCOMPARE(window.navigation.popupCount(), 0);
    }

    void ctrlKWaitsWhileADesktopDialogIsOpen()
    {
        testing_support::ShellWindow ui(1200);
        ui.show(QStringLiteral("/agenda-view"));
        DesktopDialogService dialogs;
        dialogs.attach(ui.host, &ui.navigation);
        auto dialog = start(dialogs.showDialog(block(100)));
        settle();
        // The shell knows of the dialog through the navigation it shares with the service, which
        // is why `attach` is given `ui.navigation`.
        QVERIFY(ui.shell->model()->hasPopupOnTop());
        // False means the shell leaves the key alone while the dialog is on top.
        QVERIFY(!ui.shell->model()->onKey(Qt::Key_K, Qt::ControlModifier, true));
        dialogs.close();
        QVERIFY(spinUntil([&] { return dialog->done; }));
        // Once the dialog has closed the shell accepts the same key again, so the refusal was tied
        // to the popup.
        QVERIFY(ui.shell->model()->wouldTakeKey(Qt::Key_K, Qt::ControlModifier));
    }

    void wrapRowsContinueOnANewRun()
    {
        WrapRow row({{block(20), block(30), block(20)}, 6, 2, Qt::AlignVCenter});
        for (QWidget *item : row.items())
            item->setFixedWidth(100);
        // Three items of 100 and two gaps of 6 make 312. One pixel less sends the third item to a
        // second run.
        QCOMPARE(row.naturalWidth(), 312);
        QCOMPARE(row.runCountAt(312), 1);
        QCOMPARE(row.runCountAt(311), 2);
        QCOMPARE(row.heightForWidth(312), 30);
        // 206 holds exactly two items and one gap. The first run is as high as its taller item,
        // 30, then come 2 between the runs and 20 for the last item: 52.
        QCOMPARE(row.heightForWidth(206), 30 + 2 + 20);
    }
};

QTEST_MAIN(TestDesktopPageFrame)
#include "test_desktop_page_frame.moc"
