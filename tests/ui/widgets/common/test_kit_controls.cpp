// The kit's select box, menu, checkbox and date picker: what a person sees
// and does with each, in both themes.

#include "support/geometry_check.h"
#include "support/widget_render.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/agenda/month_calendar.h"
#include "ui/widgets/common/app_check_box.h"
#include "ui/widgets/common/app_date_picker.h"
#include "ui/widgets/common/app_menu.h"
#include "ui/widgets/common/app_select.h"
#include "ui/widgets/common/desktop_text_field.h"
#include "ui/widgets/common/select_chip.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/tap_surface.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QTest>

using testing_support::near;
using testing_support::RenderHost;
using testing_support::ScreenTheme;

namespace {

// Shared data table for the themed tests. The column name has to stay "dark" and its type bool,
// because each test body reads it back with QFETCH(bool, dark); the two rows make such a body run
// twice, once per theme.
void addThemes()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// Gives the theme's suffix for saved pictures, so the light and dark runs of one test write under
// different names, such as kit-menu-light and kit-menu-dark.
QString themeName(bool dark)
{
    return dark ? QStringLiteral("dark") : QStringLiteral("light");
}

} // namespace

// Qt Test calls the private slots one by one, and a slot ending in _data fills the table for the
// slot of the same name without that ending. Tests keep no members: what a test needs is built
// inside it, so one can be added or moved without touching the others.
class TestKitControls : public QObject
{
    Q_OBJECT

private slots:
    void selectLooksLikeAFieldAndDropsItsListBelow_data() { addThemes(); }
    // Goes through the closed field first and the open list second, on the same select. The order
    // matters: the border colours depend on focus, and the row chosen by the keys depends on the
    // index set just before the list opens.
    void selectLooksLikeAFieldAndDropsItsListBelow()
    {
        QFETCH(bool, dark);
        ScreenTheme theme(dark);
        const AppPalette &p = AppPalette::current();
        auto *select = new AppSelect;
        select->setObjectName(QStringLiteral("kit-select"));
        select->setPlaceholderText(QStringLiteral("Elegí una hora"));
        for (int hour = 8; hour <= 20; ++hour)
            select->addItem(QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0')), hour);
        // With no current index the field has only its placeholder to show, which the text check
        // further down relies on. The thirteen hours stay in the list.
        select->setCurrentIndex(-1);
        RenderHost host(select, p.background, 16);
        host.resize(320, 120);
        QCoreApplication::processEvents();
        QCOMPARE(select->height(), AppSelect::kHeight);
        // The field: surface inside, a borderStrong hairline, the placeholder muted.
        QVERIFY(QTest::qWaitForWindowActive(host.host()));
        // Activating the window can hand focus to the select, and a focused field has a primary
        // border. Focus is dropped first so that the resting border is what gets measured.
        select->clearFocus();
        QImage image = host.grab();
        // The probes use the select's own coordinates. Row 0 at mid-width is the top border, row 2
        // is already inside it, and the point 40 px from the right lies on the field's plain
        // surface.
        QVERIFY(near(image.pixelColor(select->width() / 2, 0), p.borderStrong));
        QVERIFY(near(image.pixelColor(select->width() / 2, 2), p.surface));
        QVERIFY(near(image.pixelColor(select->width() - 40, select->height() / 2), p.surface));
        QCOMPARE(select->shownText(), QStringLiteral("Elegí una hora"));
        // Keyboard focus: a 2 px primary border, as the text fields draw it.
        select->setFocus(Qt::TabFocusReason);
        // Confirms that focus really arrived, since the border probes that follow mean nothing
        // without it. Rows 0 and 1 must both be primary, which is how the 2 px thickness is
        // measured.
        QVERIFY(select->hasFocus());
        image = host.grab();
        QVERIFY(near(image.pixelColor(select->width() / 2, 0), p.primary));
        QVERIFY(near(image.pixelColor(select->width() / 2, 1), p.primary));
        QVERIFY(!testing_support::saveScreen(host.host(), QStringLiteral("kit-select-closed-") + themeName(dark))
                     .isEmpty());

        // The list opens just below the field, at least as wide, with at most
        // eight rows of the kit's height, and the keys choose.
        select->setCurrentIndex(2);
        // Index 2 is 10:00, as the hours start at 8 with index 0. The key test below counts from
        // this row.
        select->showPopup();
        // The view sits inside the popup's panel, so its parent is the window that opens and
        // closes. Visibility, position and width are read from that panel and not from the view.
        QWidget *panel = select->view()->parentWidget();
        QVERIFY(QTest::qWaitFor([&] { return panel->isVisible(); }));
        QCOMPARE(panel->objectName(), QStringLiteral("app-select-popup"));
        // The panel is a window of its own, so its geometry is in screen coordinates and the
        // field's lower left corner has to be mapped to them before comparing. The expected gap is
        // 4 px.
        const QPoint fieldBottom = select->mapToGlobal(QPoint(0, select->height()));
        QCOMPARE(panel->geometry().top(), fieldBottom.y() + 4);
        QCOMPARE(panel->geometry().left(), fieldBottom.x());
        QVERIFY(panel->width() >= select->width());
        QCOMPARE(select->view()->visualRect(select->model()->index(0, 0)).height(), AppSelect::kRowHeight);
        // Thirteen options are more than eight rows, so the limit is really exercised here. The
        // extra 40 px leave room for what the panel has around its rows.
        QVERIFY(panel->height() <= 8 * AppSelect::kRowHeight + 40);
        QVERIFY(!testing_support::saveScreen(panel, QStringLiteral("kit-select-open-") + themeName(dark)).isEmpty());
        int activated = -1;
        // QComboBox emits activated when the user makes a choice, not when code sets the index, so
        // this tells a choice by key from a programmatic change. The start value -1 is no row's
        // index.
        connect(select, &QComboBox::activated, this, [&activated](int index) { activated = index; });
        // Down moves from row 2 to row 3 and Return takes it: 8 + 3 gives 11:00, the text compared
        // at the end.
        QTest::keyClick(select->view(), Qt::Key_Down);
        QTest::keyClick(select->view(), Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return !panel->isVisible(); }));
        QCOMPARE(activated, 3);
        QCOMPARE(select->currentText(), QStringLiteral("11:00"));
    }

    // The field is fixed at 150 px, too narrow for the longest option, so the panel has to grow
    // wider than the field for the label to fit. Both states of that option are measured, because
    // a chosen row has bolder text and a check.
    void selectListShowsItsLongestOptionWholeBesideANarrowField()
    {
        ScreenTheme theme(false);
        const QString longest = QStringLiteral("Casillas (varias opciones a la vez)");
        auto *select = new AppSelect;
        select->addItem(QStringLiteral("Texto corto"));
        select->addItem(longest);
        select->addItem(QStringLiteral("Sí / No"));
        select->setFixedWidth(150);
        RenderHost host(select, AppPalette::current().background, 16);
        host.resize(400, 200);
        QCoreApplication::processEvents();
        // Chosen or not, the option's whole label fits its row (the row keeps
        // 10 px each side and, when chosen, its check).
        for (int chosen : {0, 1}) {
            select->setCurrentIndex(chosen);
            select->showPopup();
            QWidget *panel = select->view()->parentWidget();
            QVERIFY(QTest::qWaitFor([&] { return panel->isVisible(); }));
            QVERIFY(panel->width() >= select->width());
            // Row 1 holds the longest option in both rounds; only whether it is the chosen one
            // changes.
            const QRect row = select->view()->visualRect(select->model()->index(1, 0));
            const AppTextStyle style = AppTextStyles::body();
            // Measures the text in the weight the row draws it with. Measuring the regular weight
            // for a chosen row would understate the space needed.
            const double text = TextLine::advance(longest, chosen == 1 ? style.withWeight(700) : style);
            // Width the label cannot use: 10 + 10 = 20 px for a plain row, and 20 + 16 + 8 = 44 px
            // for the chosen one.
            const int taken = 20 + (chosen == 1 ? 16 + 8 : 0);
            QVERIFY2(row.width() - taken >= text,
                     qPrintable(QStringLiteral("row %1, text %2").arg(row.width()).arg(text)));
            // Growing to fit the text must not push the panel past the right end of the usable
            // screen.
            QVERIFY(panel->geometry().right() <= select->screen()->availableGeometry().right());
            if (chosen == 1)
                QVERIFY(!testing_support::saveScreen(panel, QStringLiteral("kit-select-open-wide")).isEmpty());
            // The list has to be fully closed before the next round, otherwise the wait for a
            // visible panel would be met at once by the old popup.
            select->hidePopup();
            QVERIFY(QTest::qWaitFor([&] { return !panel->isVisible(); }));
        }
    }

    void menuDrawsIconsDividerAndDangerEntriesAndNeverBlocks_data() { addThemes(); }
    // Covers the menu from opening to choice: it is placed under its anchor, painted with the
    // palette's colours, then driven by keys until one entry's action has run.
    void menuDrawsIconsDividerAndDangerEntriesAndNeverBlocks()
    {
        QFETCH(bool, dark);
        ScreenTheme theme(dark);
        const AppPalette &p = AppPalette::current();
        auto *anchor = new QWidget;
        anchor->setFixedSize(120, 40);
        RenderHost host(anchor, p.background, 16);
        host.resize(400, 300);
        // Each entry's action appends its own word here, so the list records which actions ran and
        // how often. It is declared before the menu because the actions hold a reference to it,
        // and locals are destroyed in reverse order.
        QStringList called;
        AppMenu menu(anchor);
        menu.setObjectName(QStringLiteral("kit-menu"));
        menu.addAction(AppIcon(LucideIcons::history), QStringLiteral("Versiones"), [&] { called << "versiones"; });
        menu.addAction(AppIcon(LucideIcons::pencil), QStringLiteral("Editar todo"), [&] { called << "editar"; });
        menu.addDivider();
        // The trailing true marks the entry as dangerous, which isDanger() confirms next. The
        // action is kept because its row is looked up again for the colour check.
        QAction *remove = menu.addAction(AppIcon(LucideIcons::trash2), QStringLiteral("Eliminar sesión"),
                                         [&] { called << "eliminar"; }, true);
        QVERIFY(AppMenu::isDanger(remove));
        menu.popup(anchor);
        // popup returns at once: the menu is open while this code runs on.
        QVERIFY(QTest::qWaitFor([&] { return menu.isVisible(); }));
        // Expected corner in screen coordinates: the anchor's left edge, 4 px below its bottom.
        // The menu's geometry is in the same coordinates, being a window.
        const QPoint below = anchor->mapToGlobal(QPoint(0, anchor->height() + 4));
        QCOMPARE(menu.geometry().topLeft(), below);
        QCOMPARE(menu.actionGeometry(menu.actions().first()).height(), AppMenu::kRowHeight);
        QVERIFY(menu.width() >= AppMenu::kMinimumWidth);

        // Painted: the panel in surface, the danger entry's text in danger,
        // the divider in border.
        const QImage image = menu.grab().toImage();
        // Aims at the strip of padding above the first entry, where no icon or label can cover the
        // panel's colour.
        QVERIFY(near(image.pixelColor(menu.width() / 2, AppMenu::kPadding / 2 + 1), p.surface));
        const QRect dangerRow = menu.actionGeometry(remove);
        // Where the strokes fall depends on the font, so the whole row is searched for one pixel
        // close to the danger colour. The tolerance of 12 allows for blended edges, and both loops
        // stop at the first match.
        bool dangerInk = false;
        for (int x = dangerRow.left(); x < dangerRow.right() && !dangerInk; ++x)
            for (int y = dangerRow.top(); y < dangerRow.bottom() && !dangerInk; ++y)
                dangerInk = near(image.pixelColor(x, y), p.danger, 12);
        QVERIFY2(dangerInk, "the destructive entry is drawn in the alert colour");
        const QRect divider = menu.actionGeometry(menu.actions().at(2));
        // A one-pixel line in a row of even height can fall on either side of the middle, so the
        // centre and the pixel below it are both accepted.
        QVERIFY(near(image.pixelColor(divider.center().x(), divider.center().y()), p.border, 8)
                || near(image.pixelColor(divider.center().x(), divider.center().y() + 1), p.border, 8));
        QVERIFY(!testing_support::saveScreen(&menu, QStringLiteral("kit-menu-") + themeName(dark)).isEmpty());

        // Keys: down to the second entry, Enter runs it and closes the menu.
        QTest::keyClick(&menu, Qt::Key_Down);
        QTest::keyClick(&menu, Qt::Key_Down);
        QTest::keyClick(&menu, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return !menu.isVisible(); }));
        // Comparing the whole list also proves that no other action ran and that this one ran only
        // once.
        QCOMPARE(called, QStringList{QStringLiteral("editar")});
    }

    void menuOpensRightAlignedUnderAnAnchorAtTheRight()
    {
        ScreenTheme theme(false);
        auto *anchor = new QWidget;
        anchor->setFixedSize(300, 40);
        RenderHost host(anchor, Qt::white, 16);
        host.resize(600, 300);
        AppMenu menu(anchor);
        menu.addAction(QStringLiteral("Copiar"), [] {});
        menu.popup(anchor, Qt::AlignRight);
        QVERIFY(QTest::qWaitFor([&] { return menu.isVisible(); }));
        // QRect::right() is the last column inside the rectangle, not the one after it. For the
        // 300 px anchor that is column 299, hence the width minus 1.
        QCOMPARE(menu.geometry().right(), anchor->mapToGlobal(QPoint(anchor->width() - 1, 0)).x());
        menu.close();
    }

    void checkBoxIsVisibleInBothThemesAndShowsTheRing_data() { addThemes(); }
    // Uses two boxes because focus has to travel: the first is clicked and must show no ring, then
    // Tab moves on to the second, which must show one.
    void checkBoxIsVisibleInBothThemesAndShowsTheRing()
    {
        QFETCH(bool, dark);
        ScreenTheme theme(dark);
        const AppPalette &p = AppPalette::current();
        auto *holder = new QWidget;
        auto *layout = new QHBoxLayout(holder);
        // Without margins the first box starts at the holder's left edge, so its own x coordinates
        // can be used directly on the picture.
        layout->setContentsMargins(0, 0, 0, 0);
        auto *first = new AppCheckBox(QStringLiteral("Procesar inmediato"));
        auto *second = new AppCheckBox;
        layout->addWidget(first);
        layout->addWidget(second);
        RenderHost host(holder, p.surface, 16);
        QVERIFY(QTest::qWaitForWindowActive(host.host()));
        QCoreApplication::processEvents();
        // A point on the left side of the square's outline, one pixel in from its outer edge and
        // at mid-height. The same point turns from outline to fill colour once the box is checked.
        const QPoint edge(AppCheckBox::kMargin + 1, first->height() / 2);
        // Unchecked: a 2 px borderStrong outline that stands out from the surface.
        QImage image = host.grab();
        QVERIFY(near(image.pixelColor(edge), p.borderStrong, 20));
        // Guards the check above: if the two palette colours were nearly equal, the outline would
        // match its colour and still be invisible on the surface.
        QVERIFY(!near(p.borderStrong, p.surface, 40));
        // Checked: filled with primary, a mark in onPrimary at the centre.
        QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(first->width() - 4, first->height() / 2));
        QVERIFY(first->isChecked()); // the label takes the click too
        image = host.grab();
        QVERIFY(near(image.pixelColor(edge), p.primary, 20));
        // Keyboard focus: the kit's ring around the square, none for a click.
        QVERIFY(!first->showsFocusRing());
        // Tab is sent to the first box, which holds the focus after the click, so the focus moves
        // on as it would for a person using the keyboard.
        QTest::keyClick(first, Qt::Key_Tab);
        QVERIFY(second->hasFocus());
        QVERIFY(second->showsFocusRing());
        const QImage ring = host.grab();
        // One pixel inside the second box's left edge, in the holder's coordinates, which is where
        // the ring runs rather than the square.
        const int x = second->x() + 1;
        QVERIFY(near(ring.pixelColor(x, second->y() + second->height() / 2), p.text, 30));
        QTest::keyClick(second, Qt::Key_Space);
        QVERIFY(second->isChecked());
        QVERIFY(!testing_support::saveScreen(host.host(), QStringLiteral("kit-checkbox-") + themeName(dark))
                     .isEmpty());
    }

    void datePickerOpensOnTheFieldsDateAndAnswersTheTappedDay_data() { addThemes(); }
    // Follows one calendar through three positions: the date it opens on, a year chosen in the
    // select, and the last month of the range. The steps build on each other, so the month left by
    // one is the start of the next.
    void datePickerOpensOnTheFieldsDateAndAnswersTheTappedDay()
    {
        QFETCH(bool, dark);
        ScreenTheme theme(dark);
        QList<QDate> picked;
        QWidget *body = AppDatePicker::createCalendar(QDate(1987, 3, 9), QDate(1900, 1, 1), QDate(2031, 1, 1),
                                                      [&picked](QDate date) { picked << date; });
        RenderHost host(body, AppPalette::current().surface, 24);
        host.resize(420, 480);
        QCoreApplication::processEvents();
        // The parts are found by object name, so renaming them in the picker makes these lookups
        // return null. The check below stops the test before any of them is used.
        auto *calendar = body->findChild<MonthCalendar *>(QStringLiteral("date-picker-calendar"));
        auto *month = body->findChild<AppSelect *>(QStringLiteral("date-picker-month"));
        auto *year = body->findChild<AppSelect *>(QStringLiteral("date-picker-year"));
        QVERIFY(calendar && month && year);
        // Opened on the field's date, that day chosen; every day of the month can be taken.
        QCOMPARE(calendar->params().month, QDate(1987, 3, 1));
        QCOMPARE(calendar->params().selectedDay, std::optional<int>(9));
        // All 31 days of March 1987 lie between the first and last allowed dates, so none may be
        // left out.
        QCOMPARE(calendar->params().enabledDays.size(), 31);
        QCOMPARE(month->currentText(), QStringLiteral("Marzo"));
        QCOMPARE(year->currentText(), QStringLiteral("1987"));
        // The selects read as the dialog's other fields do.
        DesktopTextField field(DesktopTextField::Params{.hint = QStringLiteral("Fecha")});
        // The text field is never shown; it only supplies the font that both selects are compared
        // with.
        for (const AppSelect *select : {month, year}) {
            QCOMPARE(select->font().pixelSize(), field.textStyle().font().pixelSize());
            QCOMPARE(select->font().weight(), field.textStyle().font().weight());
        }
        QVERIFY(!testing_support::saveScreen(host.host(), QStringLiteral("kit-date-picker-") + themeName(dark))
                     .isEmpty());
        // A year far back through the select, then a day.
        year->setCurrentIndex(year->findData(1950));
        // Setting the index from code does not emit activated, so the test emits it by hand to
        // stand for a person's choice.
        emit year->activated(year->currentIndex());
        // Only the year changes and March is kept. The chosen 9 belonged to March 1987, so no day
        // may be marked in 1950.
        QCOMPARE(calendar->params().month, QDate(1950, 3, 1));
        QVERIFY(!calendar->params().selectedDay);
        // Cells are counted from 0, so the one at 14 is the 15th.
        calendar->dayCells().at(14)->tap();
        // The list holds exactly one date, so changing the year reported nothing and only the tap
        // did.
        QCOMPARE(picked, QList<QDate>{QDate(1950, 3, 15)});
        // The arrows stop at the ends of the range.
        year->setCurrentIndex(year->findData(2031));
        emit year->activated(year->currentIndex());
        // March 2031 would be past the last allowed date, 1 January 2031, so the calendar falls
        // back to January. There the next arrow has no action and day 1 is the only one enabled.
        QCOMPARE(calendar->params().month, QDate(2031, 1, 1));
        QVERIFY(!calendar->nextButton()->hasAction());
        QCOMPARE(calendar->params().enabledDays, QSet<int>{1});
    }

    // A chip keeps its width when chosen, and its content stands in its
    // middle when a grid makes it wider (the numbers of a scale).
    void selectChipKeepsItsWidthAndCentresItsContent_data() { addThemes(); }
    void selectChipKeepsItsWidthAndCentresItsContent()
    {
        QFETCH(bool, dark);
        ScreenTheme theme(dark);
        SelectChip chip(SelectChip::Params{.label = QStringLiteral("7"), .onTap = [] {}});
        const QSize unchosen = chip.sizeHint();
        chip.setSelected(true);
        // The size asked for must not depend on the chosen state, or the chips beside it would
        // shift on every tap.
        QCOMPARE(chip.sizeHint(), unchosen);
        for (const bool selected : {false, true}) {
            chip.setSelected(selected);
            // Plays the part of a wide grid cell: the chip gets 120 px whatever it asks for, at
            // its own height.
            chip.resize(120, chip.sizeHint().height());
            const QImage image = chip.grab().toImage();
            // Sampled near the top at mid-width, above the digit, to learn the chip's fill in the
            // current theme and state.
            const QColor fill = image.pixelColor(60, 4);
            // Starts as an empty span, with left beyond right. If no pixel stands out it stays
            // that way, and the check after the loops fails instead of measuring nothing.
            int left = image.width();
            int right = -1;
            const int middle = image.height() / 2;
            for (int y = middle - 8; y <= middle + 8; ++y)
                for (int x = 24; x < image.width() - 24; ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // Compares lightness in either direction, so dark ink on a light fill and
                    // light ink on a dark fill both count. The 24 px skipped at each side keep the
                    // chip's ends out of the search.
                    if (qAbs(c.lightness() - fill.lightness()) > 40) {
                        left = qMin(left, x);
                        right = qMax(right, x);
                    }
                }
            QVERIFY2(right >= left, "nothing drawn inside the chip");
            // Content from 56 to 63, for example, has its middle at 119 / 2 = 59, one pixel from
            // the chip's 60 and within the 2 allowed.
            QVERIFY2(qAbs((left + right) / 2 - image.width() / 2) <= 2,
                     qPrintable(QStringLiteral("content from %1 to %2 in a chip %3 wide").arg(left).arg(right).arg(image.width())));
        }
    }

    // Moving from a five-week month to a six-week one and back leaves the
    // picker as tall as it was: the arrow under the pointer stays there, and
    // the dialog around it (centred) does not move. February 2026 has five
    // weeks, March 2026 six, April 2026 five.
    void datePickerKeepsItsArrowsAcrossMonthsOfFiveAndSixWeeks()
    {
        // No callback is given because no day is tapped here; only the arrow is used.
        QWidget *body = AppDatePicker::createCalendar(QDate(2026, 2, 10), QDate(2020, 1, 1), QDate(2030, 12, 31), {});
        RenderHost host(body, AppPalette::current().surface, 24);
        host.resize(420, 520);
        QCoreApplication::processEvents();
        auto *calendar = body->findChild<MonthCalendar *>(QStringLiteral("date-picker-calendar"));
        QVERIFY(calendar);
        QCOMPARE(calendar->params().month, QDate(2026, 2, 1));
        for (const QDate month : {QDate(2026, 3, 1), QDate(2026, 4, 1)}) {
            // Taken afresh in each round, before the arrow is used, so both changes are covered:
            // five weeks to six, then six back to five.
            const QRect before = testing_support::placeInWindow(calendar);
            QVERIFY_NO_FAULTS(testing_support::movesWhenChosenFaults(calendar->nextButton()));
            // Shows that the arrow was really pressed by the check above. Without this, a calendar
            // that never changed month would pass the comparison of places.
            QCOMPARE(calendar->params().month, month);
            QCOMPARE(testing_support::placeInWindow(calendar), before);
        }
    }
};

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestKitControls)
#include "test_kit_controls.moc"
