/*
 * Checks the list-and-editor screen of the desktop UI and the small widgets that stand in its
 * list: tiles, tags, badges, labels, notes, the add button, the back button and the placeholder.
 * Layout tests give a widget a width, show it, run the event loop through `settle` and compare
 * geometry worked out from fixed heights. Scrolling tests build a `Screen`, pass a tile and a
 * selection to `selectAndReveal`, and watch the page's scroll bar. Selections are coroutine tasks
 * launched with `start`, so their effects are awaited with `spinUntil` before anything is
 * compared.
 */
#include "core/completion.h"
#include "support/run_sync.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/common/desktop_back_button.h"
#include "ui/widgets/common/desktop_editor_placeholder.h"
#include "ui/widgets/common/desktop_list_add_button.h"
#include "ui/widgets/common/desktop_list_badges.h"
#include "ui/widgets/common/desktop_list_card.h"
#include "ui/widgets/common/desktop_list_detail.h"
#include "ui/widgets/common/desktop_list_icon.h"
#include "ui/widgets/common/desktop_list_label.h"
#include "ui/widgets/common/desktop_list_note.h"
#include "ui/widgets/common/desktop_list_tile.h"
#include "ui/widgets/common/desktop_tag.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/text_line.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using testing_support::spinUntil;
using testing_support::start;

namespace {

// A fixed number of passes, so that events queued while handling earlier ones also get their turn.
// It does not wait for a condition; a result that may take longer needs `spinUntil`.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The gate is taken by value, so the coroutine frame holds its own handle while it is suspended,
// even after the lambda that created the task has returned.
core::Task<> waitFor(core::Completion<bool> gate)
{
    co_await gate.result();
}

core::Task<> failing()
{
    throw std::runtime_error("no se pudo guardar");
    // Not reached, but it makes the function a coroutine. Without it the exception would leave the
    // plain call instead of being raised inside the task.
    co_return;
}

// A list-detail screen in a scrolling page: a tall list, an editor with a field.
struct Screen {
    // Builds and shows the whole page, so a test can read geometry as soon as the constructor
    // returns. The width decides the arrangement: 1000 gives two panes, 700 gives one column.
    explicit Screen(int width)
    {
        // Lets the content follow the viewport's width. Without it, resizing the scroll area would
        // not change the arrangement inside.
        scroll.setWidgetResizable(true);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        list = new DesktopListCard;
        list->setObjectName(QStringLiteral("list"));
        // Eight tiles of at least 80 make a list of at least 640, taller than the 600 high view.
        // In one column the editor therefore starts out of sight, and side by side the page still
        // has somewhere to scroll.
        for (int i = 0; i < 8; ++i) {
            auto *tile = new DesktopListTile({QStringLiteral("Plantilla %1").arg(i + 1), i == 0, {}, nullptr, {}, {}});
            tile->setMinimumHeight(80);
            list->addChild(tile);
        }
        editor = new QWidget;
        auto *editorLayout = new QVBoxLayout(editor);
        field = new QLineEdit(editor);
        editorLayout->addWidget(field);
        editor->setMinimumHeight(500);
        listDetail = new DesktopListDetail({list, editor});
        column->addWidget(listDetail);
        // Takes up spare height, so the list-detail keeps its own height instead of being
        // stretched.
        column->addStretch(1);
        // The scroll area takes ownership of the content and of everything laid out in it.
        scroll.setWidget(content);
        scroll.resize(width, 600);
        scroll.show();
        settle();
    }

    // Held by value: destroying the `Screen` destroys the whole widget tree. The pointers below
    // are borrowed and dangle after that.
    QScrollArea scroll;
    DesktopListCard *list = nullptr;
    QWidget *editor = nullptr;
    QLineEdit *field = nullptr;
    DesktopListDetail *listDetail = nullptr;
};

} // namespace

class TestDesktopListDetail : public QObject
{
    Q_OBJECT

private slots:
    // Text widths and heights depend on the fonts, so the list returned must be empty. If this
    // fails, Qt Test does not run the test functions.
    void initTestCase() { QCOMPARE(AppFonts::loadAll(), QStringList()); }

    void thePanesStandSideBySideFromEightHundredForty_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("oneColumn");
        QTest::newRow("840") << 840 << false;
        QTest::newRow("839") << 839 << true;
        QTest::newRow("1200") << 1200 << false;
    }
    void thePanesStandSideBySideFromEightHundredForty()
    {
        QFETCH(int, width);
        QFETCH(bool, oneColumn);
        DesktopListDetail layout({new QWidget, new QWidget});
        // Before it has been given a size, the layout reports side by side.
        QVERIFY(!layout.isOneColumn());
        QCOMPARE(layout.oneColumnAt(width), oneColumn);
        // A fractional width just under the limit must not be rounded up to 840.
        QVERIFY(layout.oneColumnAt(839.9));
        // Different heights tell the two sums apart: stacked they give 200 + 20 + 300 = 520, side
        // by side the taller pane alone gives 300.
        layout.listPane()->setMinimumHeight(200);
        layout.detailPane()->setMinimumHeight(300);
        layout.resize(width, layout.heightForWidth(width));
        layout.show();
        settle();
        QCOMPARE(layout.isOneColumn(), oneColumn);
        QCOMPARE(layout.listPane()->objectName(), QStringLiteral("desktop-list"));
        QCOMPARE(layout.detailPane()->objectName(), QStringLiteral("desktop-detail"));
        if (oneColumn) {
            QCOMPARE(layout.listPane()->width(), width);
            QCOMPARE(layout.detailPane()->y(), 200 + 20);
            QCOMPARE(layout.heightForWidth(width), 200 + 20 + 300);
        } else {
            QCOMPARE(layout.listPane()->width(), 300);
            // The list is 300 wide and the gap 20, so the detail starts at 320. At a width of 840
            // that leaves it 520.
            QCOMPARE(layout.detailPane()->x(), 320);
            QCOMPARE(layout.detailPane()->width(), width - 320);
            QCOMPARE(layout.heightForWidth(width), 300);
        }
    }

    void typingSurvivesAChangeOfArrangement()
    {
        Screen screen(1000);
        // A QPointer turns null when its widget is deleted, so the check in the loop notices an
        // editor that was rebuilt rather than moved.
        QPointer<QLineEdit> field = screen.field;
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("Motivo de consulta"));
        field->setCursorPosition(6);
        // From 1000 the widths go to one column, back to two panes and to one column again, so
        // both directions are crossed.
        for (const int width : {839, 1000, 700}) {
            screen.scroll.resize(width, 600);
            settle();
            QVERIFY(field);
            QCOMPARE(field->text(), QStringLiteral("Motivo de consulta"));
            QCOMPARE(field->cursorPosition(), 6);
            QCOMPARE(screen.listDetail->detail(), screen.editor);
        }
    }

    void choosingATileInOneColumnBringsTheEditorIntoView()
    {
        Screen screen(700);
        QVERIFY(screen.listDetail->isOneColumn());
        QScrollBar *bar = screen.scroll.verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        auto *tile = screen.list->findChildren<DesktopListTile *>().first();
        int selected = 0;
        start(DesktopListDetail::selectAndReveal(tile, DesktopListDetail::now([&selected] { ++selected; })));
        // Measured in the coordinates of the scrolled content, so the value stays the same when
        // the bar moves.
        const int detailTop = screen.listDetail->detailPane()->mapTo(screen.scroll.widget(), QPoint(0, 0)).y();
        QVERIFY(spinUntil([&] { return bar->value() > 0; }));
        QCOMPARE(selected, 1);
        // As far as the page lets it: the editor's top at the top of the view.
        QCOMPARE(bar->value(), qMin(detailTop, bar->maximum()));
    }

    void choosingATileSideBySideDoesNotScroll()
    {
        Screen screen(1000);
        QVERIFY(!screen.listDetail->isOneColumn());
        auto *tile = screen.list->findChildren<DesktopListTile *>().last();
        auto done = start(DesktopListDetail::selectAndReveal(tile, DesktopListDetail::now([] {})));
        // Waits for the task to end and then settles, so a scroll queued at the very end would
        // still be noticed.
        QVERIFY(spinUntil([&] { return done->done; }));
        settle();
        QCOMPARE(screen.scroll.verticalScrollBar()->value(), 0);
    }

    void theScrollWaitsForTheSelectionAndSkipsAClosedScreen()
    {
        auto screen = std::make_unique<Screen>(700);
        QScrollBar *bar = screen->scroll.verticalScrollBar();
        auto *tile = screen->list->findChildren<DesktopListTile *>().first();
        core::Completion<bool> confirm;
        // The selection stays pending until the test completes `confirm`, which makes the moment
        // before the scroll observable.
        auto selection = start(DesktopListDetail::selectAndReveal(tile, [confirm] { return waitFor(confirm); }));
        settle();
        QCOMPARE(bar->value(), 0);
        confirm.complete(true);
        QVERIFY(spinUntil([&] { return bar->value() > 0; }));

        // The screen closes while the therapist is asked: nothing is revealed.
        bar->setValue(0);
        core::Completion<bool> second;
        QPointer<DesktopListTile> gone = screen->list->findChildren<DesktopListTile *>().first();
        auto late = start(DesktopListDetail::selectAndReveal(gone.data(), [second] { return waitFor(second); }));
        // Destroys the tile while the task is suspended. When the gate opens, the task has to
        // notice that the tile is gone, finish and report no error.
        screen.reset();
        QVERIFY(!gone);
        second.complete(true);
        QVERIFY(spinUntil([&] { return late->done; }));
        QVERIFY(!late->error);
    }

    void aFailingSelectionRevealsNothingAndFailsOn()
    {
        Screen screen(700);
        auto *tile = screen.list->findChildren<DesktopListTile *>().first();
        auto selection = start(DesktopListDetail::selectAndReveal(tile, [] { return failing(); }));
        QVERIFY(spinUntil([&] { return selection->done; }));
        // The exception of the selection must reach the caller through the task; it is not
        // swallowed on the way.
        QVERIFY(selection->error);
        settle();
        QCOMPARE(screen.scroll.verticalScrollBar()->value(), 0);
    }

    void aRevealOutsideAListDetailDoesNothing()
    {
        QWidget alone;
        DesktopListDetail::revealDetail(&alone);
        DesktopListDetail::revealDetail(nullptr);
        // Reaching this line is the result: neither a widget without a list-detail around it nor a
        // null pointer may crash.
        QVERIFY(true);
    }

    void tilesShowSubtitlesOfAtMostTwoLines()
    {
        DesktopListTile plain({QStringLiteral("Sin subtítulo"), false, DesktopListDetail::now([] {}), nullptr, {}, {}});
        // `isHidden` is asked because the tile itself is not shown; `isVisible` would be false
        // whatever the subtitle did.
        QVERIFY(plain.subtitleLine()->isHidden());
        // Some 440 characters, far more than two lines of a 320 wide tile can hold, so the text
        // has to be elided.
        const QString longText = QStringLiteral("Una explicación larga ").repeated(20);
        DesktopListTile tile({QStringLiteral("Con subtítulo"), true, DesktopListDetail::now([] {}),
                              new DesktopListIcon({AppIcon(char16_t(0xE0CC))}), {new DesktopTag({QStringLiteral("Propia")})},
                              longText});
        tile.resize(320, tile.heightForWidth(320));
        tile.show();
        settle();
        QVERIFY(!tile.subtitleLine()->isHidden());
        QCOMPARE(tile.subtitleLine()->maxLines(), 2);
        QVERIFY(tile.subtitleLine()->isElided());
        QCOMPARE(tile.accessibleChecked(), std::optional<bool>(true));
        // On the selected tile the icon box turns `surface`.
        auto *icon = tile.findChild<DesktopListIcon *>();
        QCOMPARE(icon->effectiveBackground(), ThemeColor(PaletteRole::surface));
        // The same icon object must recolour when the selection changes; the tile is not rebuilt.
        tile.setSelected(false);
        QCOMPARE(icon->effectiveBackground(), ThemeColor(PaletteRole::primarySoft));
        QCOMPARE(icon->effectiveIconColor(), ThemeColor(PaletteRole::primary));
    }

    void tappingATileSelects()
    {
        int chosen = 0;
        DesktopListTile tile({QStringLiteral("Formulario adultos"), false, DesktopListDetail::now([&chosen] { ++chosen; }),
                              nullptr, {}, {}});
        tile.resize(300, 60);
        tile.show();
        QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(spinUntil([&] { return chosen == 1; }));
    }

    void tagsAndBadgesDefaultToThePrimaryColours()
    {
        DesktopTag tag({QStringLiteral("Predeterminado")});
        QCOMPARE(tag.displayText(), QStringLiteral("PREDETERMINADO"));
        QVERIFY(!tag.params().borderColor);
        tag.resize(tag.sizeHint());
        // The sample point lies just inside the left edge at half height, clear of the text and
        // the corners. With no border colour set, the fill itself must show there.
        const QImage image = tag.grab().toImage();
        QCOMPARE(image.pixelColor(1, image.height() / 2), AppPalette::current().primarySoft);

        DesktopListBadges badges({{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}});
        // Three boxes of 22 and two gaps of 3 make 72 by 22.
        QCOMPARE(badges.sizeHint(), QSize(3 * 22 + 2 * 3, 22));
        badges.resize(badges.sizeHint());
        // Starting from a transparent image and drawing without the window background keeps
        // unpainted pixels at alpha 0. A plain grab could fill the gap.
        QImage painted(badges.size(), QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::transparent);
        badges.render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);
        // The middle of the first box, near its top edge and above the digit. The second sample,
        // at x 23, falls in the gap that covers 22 to 24.
        QCOMPARE(painted.pixelColor(11, 2), AppPalette::current().primarySoft);
        // The gap between boxes is left bare.
        QCOMPARE(painted.pixelColor(23, 11).alpha(), 0);
    }

    void listSideElements()
    {
        int added = 0;
        DesktopListCard card({new DesktopListLabel(QStringLiteral("Propias")),
                              new DesktopListNote(QStringLiteral("Todavía no creaste plantillas.")),
                              new DesktopListAddButton(QStringLiteral("Nueva plantilla"),
                                                       DesktopListDetail::now([&added] { ++added; }))});
        card.resize(300, card.sizeHint().height());
        card.show();
        settle();
        QCOMPARE(card.findChild<DesktopListLabel *>()->line()->displayText(), QStringLiteral("PROPIAS"));
        auto *add = card.findChild<DesktopListAddButton *>();
        QCOMPARE(add->card()->height(), 44);
        QVERIFY(add->card()->params().dashed);
        QCOMPARE(add->card()->accessibleName(), QStringLiteral("Nueva plantilla"));
        QCOMPARE(add->card()->y(), 8);
        QTest::mouseClick(add->card(), Qt::LeftButton, {}, add->card()->rect().center());
        QVERIFY(spinUntil([&] { return added == 1; }));

        int back = 0;
        DesktopBackButton button([&back] { ++back; });
        QCOMPARE(button.size(), QSize(40, 40));
        QCOMPARE(button.toolTip(), QStringLiteral("Volver"));
        // The callback runs within `tap`, so the counter is compared without spinning the event
        // loop.
        QVERIFY(button.tap());
        QCOMPARE(back, 1);

        DesktopEditorPlaceholder placeholder;
        QCOMPARE(placeholder.height(), 420);
    }
};

// The class is declared in a .cpp file, so its generated meta-object code has to be included
// below.
QTEST_MAIN(TestDesktopListDetail)
#include "test_desktop_list_detail.moc"
