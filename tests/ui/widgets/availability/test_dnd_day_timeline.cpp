/*
 * Renders the silent-hours timeline and bar into images and checks them pixel by pixel. The images
 * are 1440 wide, one column for each minute of a day, so an expected time can be written directly
 * as an x position. Two helpers set up the painters with the same fixed colours, and a third finds
 * the first and last received column in the result. The remaining tests check the widgets' sizes
 * and save screenshots in both themes.
 */
#include "support/geometry_check.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/availability/dnd_day_bar.h"
#include "ui/widgets/availability/dnd_day_timeline.h"
#include "ui/widgets/availability/dnd_hatch_painter.h"
#include "ui/widgets/availability/dnd_silent_swatch.h"
#include "ui/widgets/availability/dnd_timeline_painter.h"

#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

using models::TimeRange;

namespace {

const QColor kReceive(0x1D, 0x5A, 0x47);
const QColor kBackground(0xE4, 0xEB, 0xE7);
const QColor kHatch(0x78, 0x87, 0x7F);
// Magenta is far from the other three colours, so a tick can be found by exact comparison.
const QColor kTick(0xFF, 0x00, 0xFF);

QImage timeline(const QList<TimeRange> &ranges, QSize size = QSize(1440, 28))
{
    QImage image(size, QImage::Format_ARGB32);
    // White is none of the painter's colours, so a pixel that is still white was not painted.
    image.fill(Qt::white);
    QPainter painter(&image);
    DndTimelinePainter track;
    track.ranges = ranges;
    track.receiveColor = kReceive;
    track.backgroundColor = kBackground;
    track.hatchColor = kHatch;
    track.tickColor = kTick;
    track.paint(painter, size);
    return image;
}

// Same set-up as for the timeline but without a tick colour, so the bar's received span is not
// interrupted.
QImage bar(const QList<TimeRange> &ranges, QSize size = QSize(1440, 24))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    DndHatchPainter hatch;
    hatch.ranges = ranges;
    hatch.receiveColor = kReceive;
    hatch.backgroundColor = kBackground;
    hatch.hatchColor = kHatch;
    hatch.paint(painter, size);
    return image;
}

// Columns of a middle row that hold exactly the receive colour.
QPair<int, int> receivedSpan(const QImage &image)
{
    // The middle row keeps clear of the rounded corners, which cut into the first and last columns
    // near the top and bottom.
    const int y = image.height() / 2;
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        // Exact equality leaves out blended edge pixels. Columns in between that have another
        // colour, such as ticks, do not end the span, and the result is -1, -1 when nothing
        // matches.
        if (image.pixelColor(x, y) == kReceive) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    return {first, last};
}

} // namespace

class TestDndDayTimeline : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(AppFonts::loadAll(), QStringList()); }

    void theReceivedHoursFillTheirMinutes_data()
    {
        QTest::addColumn<QList<TimeRange>>("ranges");
        QTest::addColumn<int>("timelineFirst");
        QTest::addColumn<int>("timelineLast");
        QTest::addColumn<int>("barLast");
        // 09:00 is minute 540 and 18:00 is 1080. The end is exclusive, so the last filled column
        // is 1079.
        QTest::newRow("09:00 to 18:00") << QList<TimeRange>{{"09:00", "18:00"}} << 540 << 1079 << 1079;
        // The two painters differ here: the timeline ends before minute 1439, at column 1438,
        // while the bar treats 23:59 as the end of the day and fills column 1439 as well.
        QTest::newRow("to 23:59") << QList<TimeRange>{{"20:00", "23:59"}} << 1200 << 1438 << 1439;
        // A range that ends before it starts is not taken as running over midnight; like an empty
        // one, it paints nothing.
        QTest::newRow("reversed") << QList<TimeRange>{{"18:00", "09:00"}} << -1 << -1 << -1;
        QTest::newRow("empty") << QList<TimeRange>{{"10:00", "10:00"}} << -1 << -1 << -1;
        // An hour needs two digits and 24:00 is not a valid time. One bad end is enough for the
        // whole range to be dropped.
        QTest::newRow("unparsable") << QList<TimeRange>{{"9:00", "18:00"}, {"10:00", "24:00"}} << -1 << -1 << -1;
    }

    void theReceivedHoursFillTheirMinutes()
    {
        QFETCH(QList<TimeRange>, ranges);
        QFETCH(int, timelineFirst);
        QFETCH(int, timelineLast);
        QFETCH(int, barLast);
        const QImage track = timeline(ranges);
        // Ticks at 6, 12 and 18 hours cross a fill; the span's ends are what counts.
        const QPair<int, int> span = receivedSpan(track);
        QCOMPARE(span.first, timelineFirst);
        QCOMPARE(span.second, timelineLast);
        QCOMPARE(receivedSpan(bar(ranges)).second, barLast);
    }

    void ticksStandAtSixTwelveAndEighteen()
    {
        const QImage track = timeline({{"00:00", "23:59"}});
        QList<int> ticks;
        for (int x = 0; x < track.width(); ++x)
            if (track.pixelColor(x, 14) == kTick)
                ticks << x;
        // 6, 12 and 18 hours times 60. Each tick is exactly one column wide and is drawn over the
        // fill, since this range covers all three.
        QCOMPARE(ticks, (QList<int>{360, 720, 1080}));
        // Without ranges the ground is hatched and muted, nothing received.
        const QImage silent = timeline({});
        QCOMPARE(receivedSpan(silent).first, -1);
        int hatched = 0;
        int ground = 0;
        // Columns 20 to 339 stay clear of the rounded left end and of the first tick at 360.
        for (int x = 20; x < 340; ++x) {
            const QColor c = silent.pixelColor(x, 14);
            // The limit lies between the red of the hatch, 0x78, and that of the ground, 0xE4, so
            // partly blended hatch pixels count when they are dark enough. The comparison adds 0
            // or 1.
            hatched += c.red() < 0xD0;
            ground += c == kBackground;
        }
        QVERIFY(hatched > 20);
        QVERIFY(ground > 100);
        // Ticks do not depend on ranges; they are there on a fully silent day too.
        QCOMPARE(silent.pixelColor(360, 14), kTick);
        // The rounded corner leaves the outside untouched.
        QCOMPARE(silent.pixelColor(0, 0), QColor(Qt::white));
    }

    void theBarIsHatchedWhereSilent()
    {
        const QImage silent = bar({});
        int hatched = 0;
        for (int x = 0; x < silent.width(); ++x)
            hatched += silent.pixelColor(x, 12) != kBackground;
        // Loose bounds on purpose: more than 360 of the 1440 columns must differ from the ground,
        // yet some ground has to show between the lines.
        QVERIFY(hatched > silent.width() / 4);
        QVERIFY(hatched < silent.width());
    }

    void theElementsHaveTheirSizes()
    {
        DndDayTimeline line(QList<TimeRange>{{"09:00", "18:00"}});
        // The hint must exceed track plus gap, which leaves height for the hour labels.
        QCOMPARE(line.sizeHint().height() > DndDayTimeline::kTrackHeight + DndDayTimeline::kLabelGap, true);
        DndDayBar dayBar(QList<TimeRange>(), 24);
        QCOMPARE(dayBar.height(), 24);
        DndSilentSwatch swatch(12);
        QCOMPARE(swatch.size(), QSize(12, 12));
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void screenshots()
    {
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        QWidget page;
        page.setAutoFillBackground(true);
        QPalette palette = page.palette();
        // The palette is read after the theme object above has been created, so the page's ground
        // is taken while that theme is in place.
        palette.setColor(QPalette::Window, AppPalette::current().surface);
        page.setPalette(palette);
        auto *layout = new QVBoxLayout(&page);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(14);
        // The layout gives added widgets to the page as children, and the page deletes them when
        // it goes out of scope.
        layout->addWidget(new DndDayTimeline(QList<TimeRange>{{"09:00", "13:00"}, {"15:00", "19:00"}}));
        layout->addWidget(new DndDayTimeline(QList<TimeRange>()));
        layout->addWidget(new DndDayBar(QList<TimeRange>{{"09:00", "13:00"}, {"15:00", "23:59"}}, 24));
        layout->addWidget(new DndDayBar(QList<TimeRange>(), 24));
        layout->addWidget(new DndSilentSwatch(12));
        testing_support::showScreen(&page, QSize(420, 240));
        QVERIFY(!testing_support::saveScreen(&page, dark ? "dnd-day-timeline-dark" : "dnd-day-timeline-light").isEmpty());
    }
};

QTEST_MAIN(TestDndDayTimeline)
#include "test_dnd_day_timeline.moc"
