/*
 * Checks the small widgets and painters of the patient desk: initials, dashed borders, pills,
 * tags, segments, tabs and the search field. The first tests compare plain values, such as the
 * dash polygons, painted pixels and displayed texts. Widget behaviour is driven through tap() and
 * key clicks, with callbacks that write to local variables. The last test lays the kit out on one
 * page per theme, checks its geometry and saves an image of it.
 */
#include "support/geometry_check.h"
#include "ui/widgets/patients/dashed_border_painter.h"
#include "ui/widgets/patients/desk_card.h"
#include "ui/widgets/patients/desk_datum.h"
#include "ui/widgets/patients/desk_field_label.h"
#include "ui/widgets/patients/desk_initials.h"
#include "ui/widgets/patients/desk_note.h"
#include "ui/widgets/patients/desk_pill.h"
#include "ui/widgets/patients/desk_search_field.h"
#include "ui/widgets/patients/desk_segmented.h"
#include "ui/widgets/patients/desk_tabs.h"
#include "ui/widgets/patients/desk_tag.h"
#include "ui/widgets/patients/hito_list.h"
#include "ui/widgets/patients/patient_card.h"
#include "ui/theme/lucide_icons.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

class TestPatientsKit : public QObject
{
    Q_OBJECT

private slots:
    void initialsOf_data()
    {
        // At most two initials are expected, from the first two words that yield a letter, in
        // capitals, accented letters included: "ñandú ávila" gives "ÑÁ". Repeated or outer blanks
        // make no empty words, and a name of blanks alone gives an empty string.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("two words") << "Ana Sosa" << "AS";
        QTest::newRow("three words") << "martín josé pereira" << "MJ";
        QTest::newRow("one word") << "Ana" << "A";
        QTest::newRow("double blank") << "Ana  Sosa" << "AS";
        QTest::newRow("blanks around") << "  ñandú  ávila " << "ÑÁ";
        QTest::newRow("blank") << "   " << "";
        // Letters only: an emoji or a symbol before or in place of a word gives none.
        QTest::newRow("emoji after") << QStringLiteral("Martín 😀") << QStringLiteral("M");
        QTest::newRow("emoji first") << QStringLiteral("🌸 Valentina Rodríguez") << QStringLiteral("VR");
        // The emoji isn't a word of its own here, so the initial has to be the first letter inside
        // the word rather than its first character.
        QTest::newRow("emoji stuck to the name") << QStringLiteral("🌸Valentina Rodríguez") << QStringLiteral("VR");
        QTest::newRow("symbol first") << QStringLiteral("★ ana sosa") << QStringLiteral("AS");
    }

    void initialsOf()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(PatientCard::initialsOf(name), initials);
    }

    // The dashes are cut at the contour's end: none starts at or past it, the
    // last may be shorter, and together they cover exactly the dash periods.
    void dashesStopAtTheContoursEnd_data()
    {
        QTest::addColumn<double>("dash");
        QTest::addColumn<double>("gap");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("lastLength");
        // A 20 x 20 box with a stroke of 1: a contour of 76.
        QTest::newRow("ends in a gap") << 10.0 << 10.0 << 4 << 10.0;
        // One period is 10 + 5 = 15, and five of them reach 75 of the 76. The sixth dash starts
        // there and has 1 left. In the row above, the period of 20 starts its fourth dash at 60
        // and ends it at 70, so the contour closes in a gap.
        QTest::newRow("ends in a cut dash") << 10.0 << 5.0 << 6 << 1.0;
        // 76 / 4 = 19 whole periods, the last dash running from 72 to 75. A twentieth would start
        // exactly at 76 and must not appear.
        QTest::newRow("whole periods") << 3.0 << 1.0 << 19 << 3.0;
    }

    void dashesStopAtTheContoursEnd()
    {
        QFETCH(double, dash);
        QFETCH(double, gap);
        QFETCH(int, count);
        QFETCH(double, lastLength);
        // The outline runs along the middle of the stroke, half a point inside the box: 4 sides of
        // 19 make the 76, starting at (0.5, 0.5).
        const DashedBorderPainter painter(PaletteRole::borderStrong, 0, 1, dash, gap);
        const QList<QPolygonF> dashes = DashedBorderPainter::dashes(painter.outline(QSizeF(20, 20)), dash, gap);
        QCOMPARE(dashes.size(), count);
        // Adds up the pieces between the points, because a dash that turns a corner has more than
        // two of them; the straight distance between its ends would come out too short.
        const auto length = [](const QPolygonF &piece) {
            double total = 0;
            for (int i = 1; i < piece.size(); ++i)
                total += QLineF(piece[i - 1], piece[i]).length();
            return total;
        };
        // The last dash is left out, as it is the one that may be cut. The small tolerance absorbs
        // rounding in the sums.
        for (int i = 0; i + 1 < dashes.size(); ++i)
            QVERIFY(std::abs(length(dashes[i]) - dash) < 1e-6);
        // The check that follows concerns the cut dash, where lastLength is 1 and dash is 10: it
        // must finish at the starting point, since the contour is closed. In the other two rows
        // the last dash is whole and a gap comes after it, so the second half of the condition
        // lets them pass.
        QVERIFY(std::abs(length(dashes.last()) - lastLength) < 1e-6);
        // The last dash ends on the contour's start, never beyond it.
        QVERIFY(QLineF(dashes.last().last(), QPointF(0.5, 0.5)).length() < 1e-6 || lastLength == dash);
    }

    void noDashIsPaintedPastTheContoursEnd()
    {
        // Dashes at 0-10, 20-30, 40-50 and 60-70 of 76: the left edge's top
        // six points (70 to 76) stay empty.
        QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and the checks for alpha 0 need a cleared one.
        image.fill(Qt::transparent);
        {
            // The painter lives in its own block so that it has finished with the image before the
            // pixels are read.
            QPainter p(&image);
            DashedBorderPainter(PaletteRole::text, 0, 1, 10, 10).paint(p, QSizeF(20, 20));
        }
        // The contour runs right, down, left and then up this edge, from 57 at the bottom to 76 at
        // the top. Position 70 lies at y = 6.5, so rows 2 to 5 are inside the final gap. Rows 0
        // and 1 are skipped because the first dash begins in that corner.
        for (int y = 2; y <= 5; ++y)
            QCOMPARE(qAlpha(image.pixel(0, y)), 0);
        // The dash from 60 to 70 covers y = 16.5 up to 6.5. The rows next to its ends are left
        // out, as they may be partly covered.
        for (int y = 8; y <= 15; ++y)
            QVERIFY(qAlpha(image.pixel(0, y)) > 0);
        // On the top edge the first dash ends at x = 10.5, so pixel 5 is painted and pixel 15 lies
        // in the gap.
        QVERIFY(qAlpha(image.pixel(5, 0)) > 0);
        QCOMPARE(qAlpha(image.pixel(15, 0)), 0);
    }

    void repaintWhenTheLookChanges()
    {
        const DashedBorderPainter a(PaletteRole::text, 8, 1, 4, 3);
        // A change of dash and gap alone, 5 and 1 instead of 4 and 3, doesn't ask for a repaint. A
        // change of the palette role or of either of the next two numbers does.
        QVERIFY(!DashedBorderPainter(PaletteRole::text, 8, 1, 5, 1).shouldRepaint(a));
        QVERIFY(DashedBorderPainter(PaletteRole::border, 8, 1, 4, 3).shouldRepaint(a));
        QVERIFY(DashedBorderPainter(PaletteRole::text, 9, 1, 4, 3).shouldRepaint(a));
        QVERIFY(DashedBorderPainter(PaletteRole::text, 8, 2, 4, 3).shouldRepaint(a));
    }

    void pillsTagsSegmentsAndTabs()
    {
        int taps = 0;
        // A count of 0 is still written, while a pill built without a count shows its label alone.
        // The two cases must stay distinct.
        DeskPill zero(QStringLiteral("Sin cuenta"), false, [&taps] { ++taps; }, 0);
        QCOMPARE(zero.displayText(), QStringLiteral("Sin cuenta · 0"));
        DeskPill plain(QStringLiteral("Todos"), true, {});
        QCOMPARE(plain.displayText(), QStringLiteral("Todos"));
        QCOMPARE(plain.accessibleChecked(), std::optional<bool>(true));
        zero.tap();
        QCOMPARE(taps, 1);
        QCOMPARE(DeskTag(QStringLiteral("sin cuenta"), DeskTagTone::outline).displayText(), QStringLiteral("SIN CUENTA"));

        QList<QVariant> changes;
        // The selection 3 matches neither value, so no segment starts out checked.
        DeskSegmented segmented({{1, QStringLiteral("Uno")}, {2, QStringLiteral("Dos")}}, 3,
                                [&changes](const QVariant &v) { changes << v; });
        for (TapSurface *segment : segmented.segments())
            QCOMPARE(segment->accessibleChecked(), std::optional<bool>(false));
        // The argument is the segment's value, not its position: 2 selects the second segment, at
        // index 1. This call and the tap on the same segment together must produce a single
        // report.
        segmented.setSelected(2);
        QCOMPARE(segmented.segments()[1]->accessibleChecked(), std::optional<bool>(true));
        segmented.segments()[1]->tap();
        QCOMPARE(changes, QList<QVariant>({2}));

        QList<int> selected;
        // Index 5 is outside the three tabs and leaves them all unchecked. With two names for
        // three tabs, the third must get an empty object name, not read past the list.
        DeskTabs tabs({QStringLiteral("Línea de tiempo"), QStringLiteral("Admisión"), QStringLiteral("Datos")}, 5,
                      [&selected](int i) { selected << i; },
                      {QStringLiteral("patient-tab-timeline"), QStringLiteral("patient-tab-admision")});
        for (TapSurface *tab : tabs.tabs())
            QCOMPARE(tab->accessibleChecked(), std::optional<bool>(false));
        QCOMPARE(tabs.tabs()[1]->objectName(), QStringLiteral("patient-tab-admision"));
        QVERIFY(tabs.tabs()[2]->objectName().isEmpty());
        tabs.tabs()[2]->tap();
        QCOMPARE(selected, QList<int>({2}));

        QStringList typed;
        DeskSearchField search(QStringLiteral("Buscar paciente"), [&typed](const QString &t) { typed << t; }, 280);
        // The callback runs for each key with the whole text so far, so nothing is held back until
        // typing ends.
        QTest::keyClicks(search.editor(), QStringLiteral("an"));
        QCOMPARE(typed, QStringList({QStringLiteral("a"), QStringLiteral("an")}));
        QCOMPARE(search.sizeHint(), QSize(280, 40));
    }

    // The kit together, in both themes, for a look and the geometry check.
    void theKitLaidOut()
    {
        for (const bool dark : {false, true}) {
            // Made before the page and so destroyed after it, which keeps the theme in force for
            // the page's whole life. Each pass of the loop builds both afresh.
            testing_support::ScreenTheme theme(dark);
            QWidget page;
            auto *column = new QVBoxLayout(&page);
            column->setContentsMargins(24, 24, 24, 24);
            column->setSpacing(12);
            // The row has no parent yet; its widgets get the page as their parent once addLayout
            // attaches the row to the column.
            auto *row = new QHBoxLayout;
            row->addWidget(new DeskInitials(QStringLiteral("AS"), 36, false, 12));
            row->addWidget(new DeskInitials(QStringLiteral("JM"), 36, true, 12));
            // Empty initials belong in the picture too, since initialsOf returns an empty string
            // for a blank name.
            row->addWidget(new DeskInitials(QString(), 36, true, 12));
            for (DeskTagTone tone : {DeskTagTone::primary, DeskTagTone::ai, DeskTagTone::warn, DeskTagTone::neutral,
                                     DeskTagTone::outline})
                row->addWidget(new DeskTag(QStringLiteral("Hoy"), tone));
            row->addWidget(new DeskPill(QStringLiteral("Todos"), true, {}, 24));
            row->addWidget(new DeskPill(QStringLiteral("Sin cuenta"), false, {}, 3));
            row->addStretch(1);
            column->addLayout(row);
            // Aligned left so that it keeps its own width; without an alignment the column would
            // stretch it across the page.
            column->addWidget(new DeskSegmented({{0, QStringLiteral("SOAP")}, {1, QStringLiteral("DAP")}}, 1, {}), 0,
                              Qt::AlignLeft);
            column->addWidget(new DeskTabs({QStringLiteral("Línea de tiempo"), QStringLiteral("Admisión")}, 0, {}));
            column->addWidget(new DeskFieldLabel(QStringLiteral("Teléfono")));
            column->addWidget(new DeskSearchField(QStringLiteral("Buscar paciente"), {}, 280), 0, Qt::AlignLeft);
            column->addWidget(new DeskNote(new TextLine(QStringLiteral("Una nota neutral."), AppTextStyles::body()), LucideIcons::info));
            column->addWidget(new DeskNote(new TextLine(QStringLiteral("Una nota destacada."), AppTextStyles::body()), LucideIcons::info,
                                           DeskNoteTone::accent));
            column->addWidget(new DeskCard(new DeskDatum(QStringLiteral("Sesiones"), QStringLiteral("12")), QMargins(16, 16, 16, 16)));
            column->addWidget(new HitoList({QStringLiteral("Retomó la actividad física."), QStringLiteral("Primera semana sin ataques de pánico.")}));
            PatientCard::Params card;
            card.name = QStringLiteral("Ana Sosa");
            card.lastSession = QStringLiteral("Última sesión · Lun 9 mar");
            card.style = QStringLiteral("DAP");
            card.milestones = {QStringLiteral("Pudo decir que no a una tarea extra.")};
            card.hasAccount = false;
            card.onSendLink = [] {};
            column->addWidget(new PatientCard(card));
            // Takes up the height that is left, so the widgets above aren't pulled apart.
            column->addStretch(1);
            testing_support::showScreen(&page, QSize(900, 1000));
            QVERIFY_GEOMETRY(&page);
            // The theme is part of the name, so the second pass doesn't overwrite the first one's
            // image.
            testing_support::saveScreen(&page, QStringLiteral("patients-kit-") + (dark ? QStringLiteral("dark") : QStringLiteral("light")));
        }
    }
};

QTEST_MAIN(TestPatientsKit)
#include "test_patients_kit.moc"
