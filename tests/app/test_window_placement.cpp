/*
 * Checks placeWindow as a table of work areas in device pixels, each with a DPI, against the
 * rectangle expected back in 96-DPI units.
 */
#include "app/window_placement.h"

#include <QTest>

class TestWindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void placesTheWindowInThePrimaryWorkArea_data()
    {
        QTest::addColumn<QRect>("workArea");
        QTest::addColumn<double>("dpi");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("1920x1040 @96") << QRect(0, 0, 1920, 1040) << 96.0 << QRect(320, 120, 1280, 800);
        QTest::newRow("3840x2080 @192") << QRect(0, 0, 3840, 2080) << 192.0 << QRect(320, 120, 1280, 800);
        // The scale is 120 / 96 = 1.25, so the area is 1536 x 825: the width 1280 centres at 128,
        // while the height is cut to 825 - 48 = 777, leaving 24 at both ends.
        QTest::newRow("1920x1032 @120") << QRect(0, 0, 1920, 1032) << 120.0 << QRect(128, 24, 1280, 777);
        QTest::newRow("1024x728 @96") << QRect(0, 0, 1024, 728) << 96.0 << QRect(24, 24, 976, 680);
        QTest::newRow("1280x680 @96") << QRect(0, 0, 1280, 680) << 96.0 << QRect(24, 20, 1232, 640);
        QTest::newRow("900x600 overhangs") << QRect(0, 0, 900, 600) << 96.0 << QRect(-30, -20, 960, 640);
        QTest::newRow("901x600 halves toward zero") << QRect(0, 0, 901, 600) << 96.0 << QRect(-29, -20, 960, 640);
        QTest::newRow("task bar on the left") << QRect(62, 0, 1858, 1080) << 96.0 << QRect(351, 140, 1280, 800);
        QTest::newRow("2560x1400 @144") << QRect(0, 0, 2560, 1400) << 144.0 << QRect(213, 66, 1280, 800);
        // The origin is scaled too: at 1.75, 1920 becomes 1097 and the width 780, so x is 1097 +
        // (780 - 960) / 2 = 1007.
        QTest::newRow("1366x728 @168 at an offset") << QRect(1920, 0, 1366, 728) << 168.0 << QRect(1007, -112, 960, 640);
    }

    void placesTheWindowInThePrimaryWorkArea()
    {
        QFETCH(QRect, workArea);
        QFETCH(double, dpi);
        QFETCH(QRect, expected);
        QCOMPARE(placeWindow(workArea, dpi).rect(), expected);
    }
};

QTEST_GUILESS_MAIN(TestWindowPlacement)
#include "test_window_placement.moc"
