/*
 * Builds the desktop editor's cards, header, fields, reorderable list and buttons on their own,
 * drives them with simulated keys and mouse events, and compares the geometry, text, state and
 * callbacks that result. Fonts are loaded once before the other slots, since several checks depend
 * on exact line heights and styles. Each test makes its own widgets and keeps its own counters or
 * lists, which the callbacks capture by reference, so no state passes from one test to the next.
 * Where a size or position is read after a layout change, the pending events are usually run
 * first.
 */
#include "support/run_sync.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/desktop_ai_hint.h"
#include "ui/widgets/common/desktop_collapsible_card.h"
#include "ui/widgets/common/desktop_danger_button.h"
#include "ui/widgets/common/desktop_drag_handle.h"
#include "ui/widgets/common/desktop_editor_card.h"
#include "ui/widgets/common/desktop_editor_header.h"
#include "ui/widgets/common/desktop_editor_message.h"
#include "ui/widgets/common/desktop_field.h"
#include "ui/widgets/common/desktop_field_grid.h"
#include "ui/widgets/common/desktop_icon_button.h"
#include "ui/widgets/common/desktop_reorderable_list.h"
#include "ui/widgets/common/desktop_section_title.h"
#include "ui/widgets/common/desktop_setting_row.h"
#include "ui/widgets/common/desktop_text_field.h"
#include "ui/widgets/common/text_line.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Runs the events already queued, so that layouts and posted resizes have taken effect before
// geometry is read.
void settle()
{
    // Handling one event can post another, as when a child's layout change asks its parent for a
    // new layout, so one pass may not be enough.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Fixes only a minimum height and leaves the width free, so the width a test reads is the one the
// grid gave. The widget is returned without a parent.
QWidget *cell(int height)
{
    auto *widget = new QWidget;
    widget->setMinimumHeight(height);
    return widget;
}

// The fixed 100 by 36 size keeps the header's break between its two arrangements from depending on
// how wide a label is drawn.
QPushButton *action(const QString &label)
{
    auto *button = new QPushButton(label);
    button->setFixedSize(100, 36);
    return button;
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which then runs once for
// each row.
class TestDesktopEditorParts : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot first and skips the remaining tests if it fails, so a font problem
    // shows here and not as a wrong height further on.
    void initTestCase() { QCOMPARE(AppFonts::loadAll(), QStringList()); }

    // The same key is sent from three places: a card with a save callback, a card without one, and
    // a field outside both cards. Only the first may raise the count, so it is still 1 at the end.
    void ctrlSSavesOnlyInsideACardThatSaves()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        int saved = 0;
        auto *inside = new QLineEdit;
        auto *elsewhere = new QLineEdit;
        auto *otherInside = new QLineEdit;
        column->addWidget(new DesktopEditorCard({inside}, [&saved] { ++saved; }));
        column->addWidget(new DesktopEditorCard({otherInside}));
        column->addWidget(elsewhere);
        window.show();
        // setFocus takes effect only in the active window, and the shortcut depends on which field
        // has the focus.
        QVERIFY(QTest::qWaitForWindowActive(&window));

        inside->setFocus();
        QTest::keyClick(inside, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(saved, 1);
        otherInside->setFocus();
        QTest::keyClick(otherInside, Qt::Key_S, Qt::ControlModifier);
        elsewhere->setFocus();
        QTest::keyClick(elsewhere, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(saved, 1);
    }

    // The two rows sit on either side of the limit: 459 still stacks the actions under the title,
    // and 460 is the first width that puts them beside it.
    void theHeaderPutsItsActionsBesideFromFourHundredSixty_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("beside");
        QTest::newRow("459") << 459 << false;
        QTest::newRow("460") << 460 << true;
    }
    void theHeaderPutsItsActionsBesideFromFourHundredSixty()
    {
        QFETCH(int, width);
        QFETCH(bool, beside);
        DesktopEditorHeader header(QStringLiteral("Plantilla"), QStringLiteral("Nota SOAP"),
                                   {action(QStringLiteral("Duplicar")), action(QStringLiteral("Guardar"))});
        // The height depends on the arrangement, so it is asked for at this very width.
        header.resize(width, header.heightForWidth(width));
        header.show();
        settle();
        QCOMPARE(header.actionsBesideAt(width), beside);
        QWidget *actions = header.actionsRow();
        if (beside) {
            // QRect::right() is x plus width minus 1, so a row flush with the right edge of a 460
            // wide header ends at 459.
            QCOMPARE(actions->geometry().right(), width - 1);
            // Beside means the row starts above the title's lower edge. The title's position is
            // mapped to the header because y() alone is relative to the title's own parent.
            QVERIFY(actions->y() < header.titleLine()->mapTo(&header, QPoint(0, 0)).y() + header.titleLine()->height());
        } else {
            QCOMPARE(actions->x(), 0);
            // Stacked, the row starts at the left edge and leaves at least 12 pixels under the
            // title.
            QVERIFY(actions->y() >= header.titleLine()->mapTo(&header, QPoint(0, 0)).y() + header.titleLine()->height() + 12);
        }
        QCOMPARE(header.titleLine()->maxLines(), 2);

        // Without actions there is no row at all, so callers must expect null, and even a very
        // wide header does not report them as beside.
        DesktopEditorHeader bare(QStringLiteral("Marco"), QStringLiteral("TCC"));
        QVERIFY(!bare.actionsRow());
        QVERIFY(!bare.actionsBesideAt(1000));
    }

    // At 480, the minimum for two columns, the cells pair up; one pixel less puts each on its own
    // row at full width.
    void fieldGridRowsFollowTheMinimumWidth()
    {
        QList<QWidget *> cells{cell(40), cell(60), cell(50)};
        // Two columns, 12 between columns, 10 between rows, two columns from 480 on, and no
        // flexes, which gives equal shares.
        DesktopFieldGrid grid({cells, 2, 12, 10, 480, {}});
        grid.resize(480, grid.heightForWidth(480));
        grid.show();
        settle();
        // Two rows: two cells, then the third beside an empty half.
        QCOMPARE(cells[0]->width(), (480 - 12) / 2);
        QCOMPARE(cells[1]->x(), cells[0]->width() + 12);
        // A row is as tall as its tallest cell: the first holds 40 and 60, so the third cell
        // starts at 60 + 10 = 70. It keeps the half width of 234 though nothing stands beside it.
        QCOMPARE(cells[2]->y(), 60 + 10);
        QCOMPARE(cells[2]->width(), cells[0]->width());
        QCOMPARE(grid.heightForWidth(480), 60 + 10 + 50);

        grid.resize(479, grid.heightForWidth(479));
        settle();
        for (QWidget *c : cells)
            QCOMPARE(c->width(), 479);
        QCOMPARE(cells[1]->y(), 40 + 10);
        // In one column all heights and both gaps add up: 40 + 10 + 60 + 10 + 50 = 170, against
        // 120 in two columns.
        QCOMPARE(grid.heightForWidth(479), 40 + 10 + 60 + 10 + 50);
    }

    // The gap comes off before the split: 612 - 12 = 600, shared 2 to 1, gives 400 and 200.
    void flexesShareTheRow()
    {
        QList<QWidget *> cells{cell(40), cell(40)};
        DesktopFieldGrid grid({cells, 2, 12, 10, 360, {2, 1}});
        grid.resize(612, grid.heightForWidth(612));
        grid.show();
        settle();
        QCOMPARE(cells[0]->width(), 400);
        QCOMPARE(cells[1]->width(), 200);
    }

    void aReadOnlyFieldShowsTheBackgroundAndReportsNothing()
    {
        int changes = 0;
        DesktopTextField field({QStringLiteral("Texto fijo"), [&changes](const QString &) { ++changes; }, {}, 1, 1, true});
        field.resize(300, field.sizeHint().height());
        field.show();
        auto *line = qobject_cast<QLineEdit *>(field.editor());
        QVERIFY(line);
        QVERIFY(line->isReadOnly());
        // The keys go straight to the line edit, so its read-only state is what stops them, not a
        // lack of focus.
        QTest::keyClicks(line, QStringLiteral("x"));
        QCOMPARE(changes, 0);
        QCOMPARE(field.text(), QStringLiteral("Texto fijo"));
        QImage image(field.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // DrawChildren alone leaves out the window background, so a spot the field does not paint
        // itself would stay transparent in the image.
        field.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // Six pixels from the right edge at half height lies in the side padding, clear of the
        // text and of the rounded corners.
        QCOMPARE(image.pixelColor(field.width() - 6, field.height() / 2), AppPalette::current().background);
    }

    void anEditableFieldReportsTheWholeText()
    {
        QStringList seen;
        DesktopTextField field({QStringLiteral("Ana"), [&seen](const QString &text) { seen << text; },
                                QStringLiteral("Nombre"), 1, 1, false, false, {}, QStringLiteral("Nombre del paciente")});
        field.show();
        QCOMPARE(field.editor()->accessibleName(), QStringLiteral("Nombre del paciente"));
        // One line of 22 plus a padding of 11 above and 11 below.
        QCOMPARE(field.height(), 22 + 22);
        QCOMPARE(field.contentPadding(), QMargins(14, 11, 14, 11));
        auto *line = qobject_cast<QLineEdit *>(field.editor());
        line->setFocus();
        // Puts the cursor after the text with nothing selected, so the key appends and does not
        // replace.
        line->end(false);
        QTest::keyClicks(line, QStringLiteral("s"));
        // Exactly one entry: the initial text is not reported, and the callback gets the whole
        // text, not the typed letter.
        QCOMPARE(seen, QStringList{"Anas"});
        QVERIFY(field.capitalizesSentences());
        QCOMPARE(field.inputKind(), DesktopTextField::InputKind::text);
        QCOMPARE(field.textStyle(), AppTextStyles::sans(500, 15, 22));
    }

    // Compact decides the radius and tightens the padding, several lines change the vertical
    // padding from 11 to 10, and of these rows only the number keyboard turns capitalizing off.
    void fieldKinds_data()
    {
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<int>("keyboard"); // -1: none
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("capitalizes");
        QTest::addColumn<QMargins>("padding");
        QTest::addColumn<double>("radius");
        QTest::newRow("one line") << 1 << false << -1 << int(DesktopTextField::InputKind::text) << true
                                  << QMargins(14, 11, 14, 11) << 12.0;
        QTest::newRow("several lines") << 4 << false << -1 << int(DesktopTextField::InputKind::multiline) << true
                                       << QMargins(14, 10, 14, 10) << 12.0;
        QTest::newRow("compact") << 1 << true << -1 << int(DesktopTextField::InputKind::text) << true
                                 << QMargins(12, 9, 12, 9) << 10.0;
        QTest::newRow("number") << 1 << true << int(AppTextArea::KeyboardType::number)
                                << int(DesktopTextField::InputKind::number) << false << QMargins(12, 9, 12, 9) << 10.0;
        QTest::newRow("email") << 1 << false << int(AppTextArea::KeyboardType::emailAddress)
                               << int(DesktopTextField::InputKind::emailAddress) << true << QMargins(14, 11, 14, 11) << 12.0;
    }
    void fieldKinds()
    {
        QFETCH(int, maxLines);
        QFETCH(bool, compact);
        QFETCH(int, keyboard);
        QFETCH(int, kind);
        QFETCH(bool, capitalizes);
        QFETCH(QMargins, padding);
        QFETCH(double, radius);
        DesktopTextField::Params params;
        params.maxLines = maxLines;
        params.minLines = 1;
        params.compact = compact;
        // -1 is no keyboard value, so that row leaves the parameter as the field's default.
        if (keyboard >= 0)
            params.keyboardType = AppTextArea::KeyboardType(keyboard);
        DesktopTextField field(params);
        QCOMPARE(int(field.inputKind()), kind);
        QCOMPARE(field.capitalizesSentences(), capitalizes);
        QCOMPARE(field.contentPadding(), padding);
        QCOMPARE(field.radius(), radius);
        QCOMPARE(field.isMultiLine(), maxLines != 1);
        QCOMPARE(field.textStyle(), compact ? AppDesktopText::body() : AppTextStyles::sans(500, 15, 22));
    }

    // The height follows the line count between 2 and 4: 2 * 22 + 20 = 64 when empty, and 4 * 22 +
    // 20 = 108 with six lines typed. The callback still gets all six, joined by newlines.
    void aMultiLineFieldGrowsBetweenItsLineCounts()
    {
        QString last;
        DesktopTextField field({QString(), [&last](const QString &text) { last = text; }, {}, 2, 4});
        field.resize(320, field.sizeHint().height());
        field.show();
        settle();
        QCOMPARE(field.visibleLines(), 2);
        QCOMPARE(field.height(), 2 * 22 + 20);
        auto *edit = qobject_cast<QTextEdit *>(field.editor());
        QVERIFY(edit);
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("uno"));
        for (const char *line : {"dos", "tres", "cuatro", "cinco", "seis"}) {
            QTest::keyClick(edit, Qt::Key_Return);
            QTest::keyClicks(edit, QString::fromLatin1(line));
        }
        settle();
        QCOMPARE(field.visibleLines(), 4);
        QCOMPARE(field.height(), 4 * 22 + 20);
        QCOMPARE(last, QStringLiteral("uno\ndos\ntres\ncuatro\ncinco\nseis"));
    }

    void draggingTheFirstBelowTheLastReportsZeroAndTwo()
    {
        QList<QPair<int, int>> moves;
        QStringList order{"a", "b", "c"};
        QHash<QString, int> built;
        // Declared before it is built because the move callback below captures it by reference and
        // calls rebuild on it.
        DesktopReorderableList *list = nullptr;
        list = new DesktopReorderableList(
            {3, [&order](int i) { return order[i]; },
             [&order, &built](int index, QWidget *existing) -> QWidget * {
                 // On a rebuild the list passes the widget it already has. It is kept, and only
                 // its handle learns the new index; the count in built shows whether an item was
                 // made twice.
                 if (existing) {
                     existing->findChild<DesktopDragHandle *>()->setIndex(index);
                     return existing;
                 }
                 ++built[order[index]];
                 auto *item = new QWidget;
                 item->setObjectName(order[index]);
                 item->setMinimumHeight(60);
                 auto *handle = new DesktopDragHandle(index, item);
                 handle->move(4, 20);
                 return item;
             },
             [&](int from, int to) {
                 // The list only reports the move. Its owner must change the order first and
                 // rebuild afterwards, because the builder reads order by index.
                 moves.append({from, to});
                 order.move(from, to);
                 list->rebuild();
             },
             12});
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        column->addWidget(list);
        column->addStretch(1);
        window.resize(400, 400);
        window.show();
        settle();
        // Three items of 60 with two gaps of 12 make 204, so items start at 0, 72 and 144.
        QCOMPARE(list->height(), 3 * 60 + 2 * 12);
        QWidget *first = list->itemAt(0);
        QCOMPARE(list->itemAt(1)->y(), 72);

        auto *handle = first->findChild<DesktopDragHandle *>();
        QCOMPARE(handle->toolTip(), QStringLiteral("Arrastrar para reordenar"));
        QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(list->isDragging());
        QVERIFY(first->graphicsEffect());
        // Down past the last item's middle.
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5 + 170), handle->mapToGlobal(QPointF(5, 5 + 170)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers the move before it returns, with the left button marked as held. The
        // handle sits at y 20, so the pointer goes from 25 to 195 in the list, past the last
        // item's middle at 174.
        QApplication::sendEvent(handle, &move);
        QCOMPARE(list->dropIndex(), 2);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(5, 5 + 170));
        // The second number is the place the item ends up in, not a gap between items, which is
        // what QList::move expects: a, b, c with move(0, 2) becomes b, c, a.
        QCOMPARE(moves, (QList<QPair<int, int>>{{0, 2}}));
        QCOMPARE(order, (QStringList{"b", "c", "a"}));
        // The same widgets, now in the new order.
        QCOMPARE(list->itemAt(2), first);
        QVERIFY(!first->graphicsEffect());
        QCOMPARE(built.value("a"), 1);
        QCOMPARE(list->itemAt(0)->objectName(), QStringLiteral("b"));
        QCOMPARE(first->y(), 2 * 72);

        // The keyboard moves an item one place.
        auto *lastHandle = list->itemAt(2)->findChild<DesktopDragHandle *>();
        // This is the item first built at index 0 and now last, so reporting 2 to 1 shows that the
        // new order is in use.
        QTest::keyClick(lastHandle, Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(moves.last(), (QPair<int, int>{2, 1}));
        QCOMPARE(order, (QStringList{"b", "a", "c"}));
    }

    // The summary line shows only while the card is closed and has a summary: hidden at first
    // because the text is empty, shown once it is set, hidden again when the card opens.
    void aCollapsedCardShowsItsSummaryUntilOpened()
    {
        bool toggled = false;
        auto *body = new QLineEdit;
        DesktopCollapsibleCard card({3, QStringLiteral("Motivo de consulta"), {}, QString(), false,
                                     [&toggled] { toggled = true; }, body, new DesktopDragHandle(2)});
        card.resize(500, card.sizeHint().height());
        card.show();
        settle();
        QVERIFY(card.summaryLine()->isHidden());
        QVERIFY(!card.body()->isVisible());
        QCOMPARE(card.turn(), 0.0);
        QVERIFY(card.dragHandle());

        card.setSummary(QStringLiteral("Qué trae a la persona a consulta"));
        QVERIFY(!card.summaryLine()->isHidden());
        QTest::mouseClick(card.header(), Qt::LeftButton, {}, QPoint(200, 20));
        QVERIFY(toggled);
        // The click is checked through the callback alone; the owner then opens the card with
        // setExpanded.
        card.setExpanded(true);
        settle();
        QVERIFY(card.summaryLine()->isHidden());
        QVERIFY(card.body()->isVisible());
        QCOMPARE(card.turn(), 1.0);
        QCOMPARE(card.header()->accessibleChecked(), std::optional<bool>(true));
        QCOMPARE(card.titleLine()->displayText(), QStringLiteral("Motivo de consulta"));
    }

    void buttonsWithoutAnActionFadeAndIgnoreClicks()
    {
        int pressed = 0;
        DesktopIconButton icon({AppIcon(char16_t(0xE18E)), QStringLiteral("Eliminar"), {}});
        DesktopDangerButton danger({QStringLiteral("Eliminar plantilla"), {}});
        // The casts give both buttons one pointer type, which the braced list needs in order to be
        // deduced.
        for (TapSurface *button : {static_cast<TapSurface *>(&icon), static_cast<TapSurface *>(&danger)}) {
            QVERIFY(button->looksDisabled());
            QCOMPARE(button->paintOpacity(), 0.4);
            QVERIFY(!button->tap());
            // Falls back to 36 by 36 for a button whose size hint is invalid, so the click lands
            // inside it.
            button->resize(button->sizeHint().isValid() ? button->sizeHint() : QSize(36, 36));
            button->show();
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
        }
        // Giving the button an action later is enough to bring back full opacity and clicks.
        icon.setOnPressed([&pressed] { ++pressed; });
        QVERIFY(!icon.looksDisabled());
        QCOMPARE(icon.paintOpacity(), 1.0);
        QTest::mouseClick(&icon, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(pressed, 1);
        QCOMPARE(icon.size(), QSize(36, 36));
        QCOMPARE(icon.toolTip(), QStringLiteral("Eliminar"));
        QCOMPARE(danger.sizeHint().height(), 40);
        // No icon was passed in, so this is the default one of the parameters.
        QCOMPARE(int(danger.params().icon.codePoint()), 0xE18E);
    }

    void theSmallerParts()
    {
        DesktopField field(QStringLiteral("Nombre"), new QLineEdit, new TextLine(QStringLiteral("Visible para el paciente"), AppDesktopText::meta()));
        QCOMPARE(field.labelLine()->style(), AppDesktopText::metaStrong());
        DesktopEditorMessage message(QStringLiteral("Falta el nombre de la sección"));
        QCOMPARE(message.line()->color().role(), PaletteRole::danger);
        QCOMPARE(message.accessibleName(), QStringLiteral("Falta el nombre de la sección"));
        DesktopAiHint hint(QStringLiteral("Halvora lee el nombre y la explicación de cada sección para decidir qué "
                                          "escribir en ella. Cuanto más concreta la explicación, mejor la nota."));
        QCOMPARE(hint.line()->style().lineHeight(), 19.0);
        QCOMPARE(hint.line()->style().size(), 13.0);
        DesktopSectionTitle title(QStringLiteral("Preguntas"), QStringLiteral("6"));
        // One text line for the title and one for the count.
        QCOMPARE(title.findChildren<TextLine *>().size(), 2);
        DesktopSettingRow row(QStringLiteral("Formulario público"), QStringLiteral("Se usa en tu enlace"), new QWidget);
        QCOMPARE(row.layout()->contentsMargins(), QMargins(0, 14, 0, 14));
    }
};

QTEST_MAIN(TestDesktopEditorParts)
#include "test_desktop_editor_parts.moc"
