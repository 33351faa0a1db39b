/*
 * Checks how a width is sorted into the four window classes and how a widget finds the width that
 * counts for it. The first tests pass plain numbers and concentrate on the limits at 600, 840 and
 * 1200. The last one uses a small widget tree, where a width marked on an ancestor takes the place
 * of the window's own until the mark is cleared.
 */
#include "ui/theme/window_size_context.h"

#include <QTest>
#include <QWidget>

// Needed so that the enum can be stored in a test data column and fetched again.
Q_DECLARE_METATYPE(WindowSize)

class TestWindowSizeContext : public QObject
{
    Q_OBJECT

private slots:
    // Each limit belongs to the larger class, and fractions are not rounded up: 599.9 is still
    // compact and 839.5 still medium, while 600 and 840 already count as the next class.
    void classes_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<WindowSize>("expected");
        QTest::addColumn<bool>("expandedOrLarger");
        QTest::newRow("0") << 0.0 << WindowSize::compact << false;
        QTest::newRow("400") << 400.0 << WindowSize::compact << false;
        QTest::newRow("599") << 599.0 << WindowSize::compact << false;
        QTest::newRow("599.9") << 599.9 << WindowSize::compact << false;
        QTest::newRow("600") << 600.0 << WindowSize::medium << false;
        QTest::newRow("839") << 839.0 << WindowSize::medium << false;
        QTest::newRow("839.5") << 839.5 << WindowSize::medium << false;
        QTest::newRow("840") << 840.0 << WindowSize::expanded << true;
        QTest::newRow("1199") << 1199.0 << WindowSize::expanded << true;
        QTest::newRow("1200") << 1200.0 << WindowSize::large << true;
        QTest::newRow("2560") << 2560.0 << WindowSize::large << true;
    }

    void classes()
    {
        QFETCH(double, width);
        QFETCH(WindowSize, expected);
        QFETCH(bool, expandedOrLarger);
        QCOMPARE(WindowSizeContext::windowSize(width), expected);
        QCOMPARE(WindowSizeContext::isExpandedOrLarger(width), expandedOrLarger);
        // The other predicates are derived from the expected class, so they need no columns; 600,
        // for example, must be not compact, medium or larger, and not large.
        QCOMPARE(WindowSizeContext::isCompact(width), expected == WindowSize::compact);
        QCOMPARE(WindowSizeContext::isMediumOrLarger(width), expected != WindowSize::compact);
        QCOMPARE(WindowSizeContext::isLarge(width), expected == WindowSize::large);
    }

    void classesAreOrdered()
    {
        // Relational operators on the enum follow its values, so inserting or reordering a class
        // must keep them rising with width.
        QVERIFY(WindowSize::compact < WindowSize::medium);
        QVERIFY(WindowSize::medium < WindowSize::expanded);
        QVERIFY(WindowSize::expanded < WindowSize::large);
    }

    void widgetSeesWindowWidthOrMarkedArea()
    {
        // The window is never shown; resize() alone gives it the width that is read below.
        QWidget window;
        window.resize(1300, 700);
        auto *area = new QWidget(&window);
        auto *page = new QWidget(area);
        // Asked for the page, which has no mark on itself or its parent, so the answer is the
        // window's 1300.
        QCOMPARE(WindowSizeContext::mediaWidth(page), 1300.0);
        QCOMPARE(WindowSizeContext::windowSize(page), WindowSize::large);

        // The shell marks the width left beside its sidebar.
        WindowSizeContext::setMediaWidth(area, 1300 - 272);
        // The mark sits on the parent and still applies to the page: 1300 - 272 = 1028, which
        // falls between 840 and 1199 and so turns large into expanded.
        QCOMPARE(WindowSizeContext::mediaWidth(page), 1028.0);
        QCOMPARE(WindowSizeContext::windowSize(page), WindowSize::expanded);

        // 839 is one below the expanded limit, so the marked width decides although the window is
        // still 1300 wide.
        WindowSizeContext::setMediaWidth(area, 839);
        QVERIFY(!WindowSizeContext::isExpandedOrLarger(page));
        WindowSizeContext::clearMediaWidth(area);
        // Without the mark the window's 1300 counts again.
        QVERIFY(WindowSizeContext::isExpandedOrLarger(page));
    }
};

QTEST_MAIN(TestWindowSizeContext)
#include "test_window_size_context.moc"
