/*
 * Checks a row of tab segments from outside: the names its segments carry, what a tap reports, how
 * the width is shared, what assistive technology reads and what survives an update. The index
 * passed in decides the selection, and a tap only calls back with an index. Tests that need real
 * geometry or mouse clicks put the row in a RenderHost and run the event loop before looking; the
 * others work on a row that is never shown.
 */
#include "support/widget_render.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/common/segmented_tabs.h"

#include <QAccessible>
#include <QTest>

using testing_support::RenderHost;

class TestSegmentedTabs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(AppFonts::loadAll(), QStringList()); }

    void keysOnlyWhereGiven()
    {
        SegmentedTabs tabs({{QStringLiteral("Día"), QStringLiteral("Semana"), QStringLiteral("Mes")},
                            0,
                            [](int) {},
                            {QStringLiteral("agenda-day"), QStringLiteral("agenda-week")}});
        QCOMPARE(tabs.segments().size(), 3);
        QCOMPARE(tabs.segments()[0]->objectName(), QStringLiteral("agenda-day"));
        QCOMPARE(tabs.segments()[1]->objectName(), QStringLiteral("agenda-week"));
        // Three labels but only two keys: the third segment keeps an empty object name and does
        // not borrow one.
        QCOMPARE(tabs.segments()[2]->objectName(), QString());
    }

    void tapsReportTheIndexEvenWhenSelected()
    {
        QList<int> reported;
        auto *tabs = new SegmentedTabs({{QStringLiteral("Uno"), QStringLiteral("Dos"), QStringLiteral("Tres")},
                                        1,
                                        [&reported](int i) { reported << i; },
                                        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}});
        RenderHost host(tabs, Qt::white);
        host.resize(420, 80);
        QCoreApplication::processEvents();
        // The row starts with index 1 selected, so this click lands on the segment that is already
        // chosen and must still report 1; the next one reports 2.
        QTest::mouseClick(tabs->findChild<TapSurface *>(QStringLiteral("b")), Qt::LeftButton);
        QTest::mouseClick(tabs->findChild<TapSurface *>(QStringLiteral("c")), Qt::LeftButton);
        QCOMPARE(reported, (QList<int>{1, 2}));
        // The selection is the caller's: it did not move by itself.
        QCOMPARE(tabs->params().selectedIndex, 1);
    }

    void equalWidthSegmentsInA48HighContainer()
    {
        auto *tabs = new SegmentedTabs({{QStringLiteral("A"), QStringLiteral("Un texto más largo")}, 0, [](int) {}, {}});
        RenderHost host(tabs, Qt::white, 0);
        host.resize(404, 48);
        // The resize takes full effect in the layout only when events run; the positions below
        // would be stale without this.
        QCoreApplication::processEvents();
        QCOMPARE(tabs->height(), 48);
        const auto segments = tabs->segments();
        // With 4 pixels at the left, 4 between the segments and the same at the right, each one
        // gets (404 - 12) / 2 = 196, however long its label.
        QCOMPARE(segments[0]->width(), segments[1]->width());
        QCOMPARE(segments[0]->height(), 40);
        QCOMPARE(segments[0]->x(), 4);
        QCOMPARE(segments[1]->x() - (segments[0]->x() + segments[0]->width()), 4);
    }

    void selectedStateForAssistiveTechnology()
    {
        SegmentedTabs tabs({{QStringLiteral("Uno"), QStringLiteral("Dos")}, 1, [](int) {}, {}});
        QAccessibleInterface *first = QAccessible::queryAccessibleInterface(tabs.segments()[0]);
        QAccessibleInterface *second = QAccessible::queryAccessibleInterface(tabs.segments()[1]);
        QCOMPARE(first->role(), QAccessible::Button);
        QVERIFY(!first->state().checked);
        QVERIFY(second->state().checked);
        // The two interfaces are not queried again after the change, so they must read the state
        // live and not from when they were made.
        tabs.setSelectedIndex(0);
        QVERIFY(first->state().checked);
        QVERIFY(!second->state().checked);
    }

    void updatesInPlace()
    {
        SegmentedTabs tabs({{QStringLiteral("Uno"), QStringLiteral("Dos")}, 0, [](int) {}, {}});
        TapSurface *first = tabs.segments()[0];
        tabs.setParams({{QStringLiteral("Uno"), QStringLiteral("Dos"), QStringLiteral("Tres")}, 2, [](int) {}, {}});
        QCOMPARE(tabs.segments().size(), 3);
        // Comparing pointers shows that growing from two segments to three keeps the first widget;
        // shrinking to one below must keep it as well.
        QCOMPARE(tabs.segments()[0], first);
        tabs.setParams({{QStringLiteral("Solo")}, 0, [](int) {}, {}});
        QCOMPARE(tabs.segments().size(), 1);
        QCOMPARE(tabs.segments()[0], first);
    }
};

QTEST_MAIN(TestSegmentedTabs)
#include "test_segmented_tabs.moc"
