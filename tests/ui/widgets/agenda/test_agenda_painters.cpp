/*
 * Tests the agenda's layout arithmetic and its custom painting. Items are plain minute ranges:
 * assignLanes writes a lane and a lane count into them, and placement turns those into a
 * rectangle, so lanes must be assigned before a rectangle is asked for. The painters are checked
 * twice over, through the geometry they compute or their repaint rule and through pixels drawn
 * into an off-screen image. The last test reads the calendar and the slot card through their
 * accessible names and taps.
 */
#include "models/agenda/date_block.h"
#include "models/shared/reservation_dto.h"
#include "ui/views/agenda/agenda/agenda_rows.h"
#include "ui/views/agenda/agenda/agenda_session.h"
#include "ui/views/agenda/agenda/agenda_time_grid.h"
#include "ui/widgets/agenda/dashed_rrect_painter.h"
#include "ui/widgets/agenda/hatch_painter.h"
#include "ui/widgets/agenda/month_calendar.h"
#include "ui/widgets/agenda/time_slot_card.h"
#include "ui/widgets/common/tap_surface.h"

#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QTest>

#include <cmath>

namespace {

using Kind = AgendaGridItem::Kind;

// Start and end are minutes since midnight, so 600 is 10:00. Lane fields are left at their
// defaults until assignLanes fills them in.
AgendaGridItem item(int start, int end, Kind kind = Kind::session)
{
    AgendaGridItem out;
    out.start = start;
    out.end = end;
    out.kind = kind;
    return out;
}

QImage canvas(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents. Clearing it to transparent lets the tests read alpha 0
    // as "nothing was painted here".
    image.fill(Qt::transparent);
    return image;
}

} // namespace

class TestAgendaPainters : public QObject
{
    Q_OBJECT

private slots:
    void lanes_data()
    {
        QTest::addColumn<QList<AgendaGridItem>>("items");
        QTest::addColumn<QString>("lanes"); // lane/laneCount per item
        QTest::newRow("overlap") << QList<AgendaGridItem>{item(600, 660), item(630, 690)} << "0/2 1/2";
        // The first item ends at 660 just as the third starts, so lane 0 is free again. The second
        // still runs until 690, which keeps all three in one cluster with a shared count of 2.
        QTest::newRow("freed at 11:00, cluster goes on")
            << QList<AgendaGridItem>{item(600, 660), item(630, 690), item(660, 720)} << "0/2 1/2 0/2";
        // At 690 both earlier items have ended, so the third opens a cluster of its own and gets
        // the full width, 0/1.
        QTest::newRow("new cluster at 11:30")
            << QList<AgendaGridItem>{item(600, 660), item(630, 690), item(690, 750)} << "0/2 1/2 0/1";
        // An end equal to the next start is no overlap, so these are two clusters of one lane
        // each.
        QTest::newRow("back to back") << QList<AgendaGridItem>{item(540, 600), item(600, 660)} << "0/1 0/1";
        // All four overlap between 630 and 650, so no lane can be reused and the count is 4.
        QTest::newRow("four deep")
            << QList<AgendaGridItem>{item(600, 720), item(610, 700), item(620, 680), item(630, 650)} << "0/4 1/4 2/4 3/4";
    }

    void lanes()
    {
        QFETCH(QList<AgendaGridItem>, items);
        QFETCH(QString, lanes);
        // Works in place on the fetched list, which is a local copy; the loop below then reads the
        // lanes in the order the items were given.
        AgendaTimeGrid::assignLanes(items);
        QStringList out;
        for (const AgendaGridItem &i : items)
            out << QStringLiteral("%1/%2").arg(i.lane).arg(i.laneCount);
        QCOMPARE(out.join(QLatin1Char(' ')), lanes);
    }

    void placement()
    {
        const double w = 208;
        QList<AgendaGridItem> pair{item(600, 660), item(630, 690)};
        AgendaTimeGrid::assignLanes(pair);
        // Of 208 pixels 8 are kept free, which leaves two lanes of 100. A box sharing the width
        // gives up 2 more and is 98 wide; the second starts at 100 + 4 = 104.
        QCOMPARE(AgendaTimeGrid::placement(pair, 0, w, 8, 13).width(), (w - 8) / 2 - 2);
        QCOMPARE(AgendaTimeGrid::placement(pair, 1, w, 8, 13).left(), (w - 8) / 2 + 4);
        QList<AgendaGridItem> single{item(540, 600), item(600, 660)};
        AgendaTimeGrid::assignLanes(single);
        // An item alone in its cluster does not pay the 2 pixels between lanes: 208 - 8 = 200.
        QCOMPARE(AgendaTimeGrid::placement(single, 0, w, 8, 13).width(), w - 8);
        // A 15-minute box grows to 52 with room below; followed 30 minutes later, 24.
        QList<AgendaGridItem> alone{item(600, 615)};
        AgendaTimeGrid::assignLanes(alone);
        // The last two arguments are the first hour and the number of hours, so this column covers
        // 08:00 to 21:00 at 56 pixels an hour.
        const QRectF grown = AgendaTimeGrid::placement(alone, 0, w, 8, 13);
        QCOMPARE(grown.height(), 52.0);
        // 10:00 is two hours below the top: 2 × 56 = 112, plus an inset of 2.
        QCOMPARE(grown.top(), 2.0 * 56 + 2);
        QList<AgendaGridItem> followed{item(600, 615), item(630, 690)};
        AgendaTimeGrid::assignLanes(followed);
        // The next item begins 30 minutes later, which is 28 pixels. Less 2 at the top and 2 at
        // the bottom, 24 remain, so growing never covers the follower.
        QCOMPARE(AgendaTimeGrid::placement(followed, 0, w, 8, 13).height(), 24.0);
        // At the bottom edge a box is never shorter than 20.
        QList<AgendaGridItem> late{item(1255, 1259)};
        AgendaTimeGrid::assignLanes(late);
        // 20:55 lies about 723 pixels down a column of 728, so there is no room below for even the
        // minimum height.
        QCOMPARE(AgendaTimeGrid::placement(late, 0, w, 8, 13).height(), 20.0);
        // ... and it stays whole inside the column, rising as far as it must.
        QCOMPARE(AgendaTimeGrid::placement(late, 0, w, 8, 13).bottom(), 13.0 * 56 - 2);
        // The same limit holds for a full day: 20 minutes are under 19 pixels, and the box ends at
        // 24 × 56 - 2 = 1342.
        QList<AgendaGridItem> beforeMidnight{item(23 * 60 + 40, 24 * 60)};
        AgendaTimeGrid::assignLanes(beforeMidnight);
        QCOMPARE(AgendaTimeGrid::placement(beforeMidnight, 0, w, 0, 24).bottom(), 24.0 * 56 - 2);
    }

    // A day's items are what starts on it: the night before's session that
    // ends after midnight takes no place and no lane among them (its end is
    // marked above the hours), and a session at 00:15 has lane 0 alone.
    void theNightBeforeIsNoItemOfTheDay()
    {
        AgendaSession late;
        late.start = QStringLiteral("23:40");
        late.end = QStringLiteral("00:30");
        late.clientName = QStringLiteral("Noche");
        AgendaSession early;
        early.start = QStringLiteral("00:15");
        early.end = QStringLiteral("01:00");
        const QList<AgendaGridItem> items = AgendaTimeGrid::itemsOf(
            QList<models::DateBlock>(), QList<AgendaSession>{early}, QList<models::ReservationDto>(), 0, 24);
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.at(0).start, 15);
        QCOMPARE(items.at(0).lane, 0);
        QCOMPARE(items.at(0).laneCount, 1);
        // The night's own day holds it to the end of the day.
        const QList<AgendaGridItem> itsDay = AgendaTimeGrid::itemsOf(
            QList<models::DateBlock>(), QList<AgendaSession>{late}, QList<models::ReservationDto>(), 8, 16);
        QCOMPARE(itsDay.size(), 1);
        QCOMPARE(itsDay.at(0).start, 23 * 60 + 40);
        // The end 00:30 is earlier than the start, so it counts as the next day and is cut to 1440
        // here; the remaining 30 minutes come from endMinuteOnNextDay.
        QCOMPARE(itsDay.at(0).end, 24 * 60);
        // Ending just at midnight leaves nothing for the next day.
        AgendaSession atMidnight = late;
        atMidnight.end = QStringLiteral("00:00");
        QVERIFY(!endMinuteOnNextDay(atMidnight));
        QCOMPARE(endMinuteOnNextDay(late), std::optional<int>(30));
        // The spoken text names the weekday on which the session started, so it needs the date; 11
        // March 2026 is a Wednesday.
        late.date = QDate(2026, 3, 11);
        QCOMPARE(nightEndSpoken(late), QStringLiteral("Fin de la sesión del miércoles, de 23:40 a 00:30, Noche"));
    }

    void dashesStartEverySevenPixels()
    {
        const DashedRRectPainter painter(QColor(0x1D5A47), 10, 1.5);
        const QList<QPolygonF> dashes = painter.dashes(QSizeF(120, 60));
        QVERIFY(dashes.size() > 10);
        const QPointF origin = painter.outline(QSizeF(120, 60)).first();
        // The outline is inset by half the stroke, 0.75, and starts where the top-left corner of
        // radius 10 ends, at x = 10 + 0.75.
        QCOMPARE(origin, QPointF(10.75, 0.75));
        for (int i = 0; i < 3; ++i) {
            // These three dashes lie on the straight top edge, where the direct distance equals
            // the distance along the outline. Around a corner the chord would be shorter.
            QCOMPARE(QLineF(origin, dashes.at(i).first()).length(), 7.0 * i);
            QCOMPARE(QLineF(dashes.at(i).first(), dashes.at(i).last()).length(), 4.0);
        }
        // No dash starts at or beyond the outline's length.
        const QPolygonF line = painter.outline(QSizeF(120, 60));
        double length = 0;
        for (int i = 1; i < line.size(); ++i)
            length += QLineF(line.at(i - 1), line.at(i)).length();
        // Together the two checks fix the count at the length divided by 7, rounded up, so a last
        // dash may start close to the end but not past it.
        QVERIFY((dashes.size() - 1) * 7.0 < length);
        QVERIFY(dashes.size() * 7.0 >= length);

        QImage image = canvas(120, 60);
        {
            QPainter p(&image);
            painter.paint(p, image.size());
        }
        // Inside the first dash (x 10.75 to 14.75) and inside the first gap (14.75 to 17.75) on the top edge.
        QCOMPARE(image.pixelColor(12, 0).rgb(), QColor(0x1D5A47).rgb());
        QCOMPARE(image.pixelColor(16, 0).alpha(), 0);
        QCOMPARE(image.pixelColor(19, 0).rgb(), QColor(0x1D5A47).rgb());
        // Shows that the comparison above can tell apart colours that differ by a single step of
        // blue.
        QVERIFY(image.pixelColor(12, 0).rgb() != QColor(0x1D5A48).rgb());
        QVERIFY(DashedRRectPainter(QColor(0x1D5A48), 10, 1.5).shouldRepaint(painter));
        QVERIFY(!DashedRRectPainter(QColor(0x1D5A47), 10, 1.5).shouldRepaint(painter));
    }

    void hatchRunsAtFortyFiveDegrees()
    {
        const QColor colour(0xD3DCD7);
        const HatchPainter painter(colour, 8, 8);
        // Sixteen bits a channel, so the 60 % veil leaves the colour exact.
        QImage image(100, 100, QImage::Format_RGBA64_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            painter.paint(p, image.size());
        }
        // Lines run from (x, h) to (x + h, 0) for x = -h + k·(S+G)·√2: the one
        // from x = -100 + 9·22.63 ≈ 103.6 - 100... pick the line through the
        // bottom-left region: x0 = -100 + 5·22.627 = 13.14.
        const double step = 16 * std::sqrt(2.0);
        const double x0 = -100 + 5 * step;
        QColor expected = colour;
        expected.setAlphaF(0.6);
        for (int t = 10; t < 80; t += 17) {
            const QColor seen = image.pixelColor(int(std::round(x0 + t)), int(std::round(100 - t)));
            QCOMPARE(seen.alpha(), expected.alpha());
            // QColor::rgb() leaves out the alpha, which is why the opacity is compared separately.
            QCOMPARE(seen.rgb(), colour.rgb());
        }
        // Midway between two lines nothing is painted.
        const double mid = x0 + step / 2;
        // The sample is about 11.3 pixels along x from either line's centre, or 8 measured across,
        // while a line reaches only 4 to each side.
        QCOMPARE(image.pixelColor(int(std::round(mid + 40)), 60).alpha(), 0);
        QVERIFY(HatchPainter(QColor(0xD3DCD8), 8, 8).shouldRepaint(painter));
        QVERIFY(HatchPainter(colour, 8, 6).shouldRepaint(painter));
        QVERIFY(!HatchPainter(colour, 8, 8).shouldRepaint(painter));
    }

    void monthCalendarCellsAndLabels()
    {
        // Covers the leap year rule: 2028 is an ordinary leap year, 2100 is a century not
        // divisible by 400, and 2000 is one that is.
        QCOMPARE(MonthCalendar::daysIn(2028, 2), 29);
        QCOMPARE(MonthCalendar::daysIn(2100, 2), 28);
        QCOMPARE(MonthCalendar::daysIn(2000, 2), 29);
        MonthCalendar::Params params;
        params.month = QDate(2026, 3, 5); // 1 March 2026 is a Sunday
        params.enabledDays = {5, 6};
        params.selectedDay = 6;
        params.todayDay = 12;
        int chosen = 0;
        params.onSelect = [&](int day) { chosen = day; };
        MonthCalendar calendar(params);
        calendar.resize(360, calendar.heightForWidth(360));
        // Weeks start on Monday, so a month beginning on a Sunday has six blank places before day
        // 1.
        QCOMPARE(calendar.leadingBlanks(), 6);
        QCOMPARE(calendar.dayCells().size(), 31);
        QCOMPARE(calendar.title(), QStringLiteral("Marzo 2026"));
        // Cells are indexed from 0, so index 11 is day 12. It is not in enabledDays, which adds
        // "sin horarios" to its name and makes it refuse the tap below.
        QCOMPARE(calendar.dayCells().at(11)->accessibleName(), QStringLiteral("jueves 12 de marzo, hoy, sin horarios"));
        QCOMPARE(calendar.dayCells().at(4)->accessibleName(), QStringLiteral("jueves 5 de marzo"));
        QVERIFY(calendar.dayCells().at(5)->accessibleChecked().value_or(false));
        QVERIFY(!calendar.dayCells().at(11)->tap());
        QVERIFY(calendar.dayCells().at(4)->tap());
        QCOMPARE(chosen, 5);
        // Only onSelect was given, so neither month button has anything to do and both look
        // disabled.
        QVERIFY(calendar.previousButton()->looksDisabled());
        QVERIFY(calendar.nextButton()->looksDisabled());

        // The values are positional: start, end, selected, callback. Passing true for the third
        // through setParams changes the spoken state of the same card.
        TimeSlotCard card({QStringLiteral("10:00"), QStringLiteral("11:00"), false, [] {}});
        QCOMPARE(card.accessibleName(), QStringLiteral("10:00 a 11:00, disponible"));
        card.setParams({QStringLiteral("10:00"), QStringLiteral("11:00"), true, [] {}});
        QCOMPARE(card.accessibleName(), QStringLiteral("10:00 a 11:00, seleccionado"));
    }
};

QTEST_MAIN(TestAgendaPainters)
#include "test_agenda_painters.moc"
