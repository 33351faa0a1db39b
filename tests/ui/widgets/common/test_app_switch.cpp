/*
 * Checks that AppSwitch reports a wish and leaves its value to the caller: a tap calls back with
 * the opposite value, and the knob moves when setValue is called. Other cases measure the tap
 * area, sample colours beside and on the knob, and read the accessible state. Motion is expected
 * to be off except in the animation case, which turns it on through an environment variable and
 * then sets it to "1" again.
 */
#include "support/widget_render.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/common/app_switch.h"

#include <QAccessible>
#include <QTest>
#include <QVariantAnimation>

using testing_support::near;
using testing_support::RenderHost;

class TestAppSwitch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppPalette::setCurrent(AppPalette::light()); }

    void tapAsksForTheOppositeAndWaitsForTheCaller()
    {
        // Records each value asked for, so both the number of calls and their order are checked.
        QList<bool> asked;
        auto *toggle = new AppSwitch({false, [&asked](bool v) { asked << v; }, QStringLiteral("Recordatorios")});
        RenderHost host(toggle, Qt::white);
        QCOMPARE(toggle->size(), QSize(52, 44));
        QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(26, 22));
        QCOMPARE(asked, QList<bool>{true});
        // Still off until the caller says otherwise.
        QVERIFY(!toggle->value());
        QCOMPARE(toggle->position(), 0.0);
        toggle->setValue(true);
        // With motion off the position jumps from 0 to 1 within setValue, so no waiting is needed.
        QCOMPARE(toggle->position(), 1.0);
        QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(26, 22));
        QCOMPARE(asked, (QList<bool>{true, false}));
    }

    // The widget is 44 high and the track is lower than that. The first two points lie near its
    // top and bottom edges, the third on the left of the track.
    void marginAboveTheTrackTakesTheTap_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::newRow("top margin") << QPoint(26, 1);
        QTest::newRow("bottom margin") << QPoint(26, 42);
        QTest::newRow("track") << QPoint(5, 22);
    }

    void marginAboveTheTrackTakesTheTap()
    {
        QFETCH(QPoint, point);
        int asked = 0;
        auto *toggle = new AppSwitch({true, [&asked](bool) { ++asked; }, QStringLiteral("x")});
        RenderHost host(toggle, Qt::white);
        // Proves that the strip above the track is really outside it. Otherwise the "top margin"
        // row would be just another tap on the track.
        QVERIFY(!toggle->trackRect().contains(QPointF(26, 1)));
        QTest::mouseClick(toggle, Qt::LeftButton, {}, point);
        QCOMPARE(asked, 1);
    }

    void colours_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }

    void colours()
    {
        QFETCH(bool, on);
        const AppPalette &p = AppPalette::light();
        auto *toggle = new AppSwitch({on, [](bool) {}, QStringLiteral("x")});
        RenderHost host(toggle, Qt::white);
        const QImage image = host.grab();
        const QRectF knob = toggle->knobRect();
        QCOMPARE(knob.size(), QSizeF(24, 24));
        // The knob travels 20 px, from 4 to 24. With its width of 24 it covers 4 to 28 when off
        // and 24 to 48 when on.
        QCOMPARE(knob.left(), on ? 24.0 : 4.0);
        QVERIFY(near(image.pixelColor(knob.center().toPoint()), on ? p.onPrimary : p.borderStrong));
        // Track beside the knob.
        const QPoint trackPoint = on ? QPoint(10, 22) : QPoint(42, 22);
        QVERIFY(near(image.pixelColor(trackPoint), on ? p.primary : p.surfaceMuted));
    }

    void animatesOver150msWhenMotionIsOn()
    {
        qputenv("HALVORA_NO_ANIMATIONS", "0");
        AppSwitch toggle({false, [](bool) {}, QStringLiteral("x")});
        toggle.setValue(true);
        auto *animation = toggle.findChild<QVariantAnimation *>();
        QVERIFY(animation);
        QCOMPARE(animation->duration(), 150);
        // Moves the animation by hand, which keeps the check independent of real time. Half of 150
        // ms gives a range around 0.5 and not an exact value, which leaves room for an easing
        // curve.
        animation->setCurrentTime(75);
        QVERIFY(toggle.position() > 0.4 && toggle.position() < 0.6);
        animation->setCurrentTime(150);
        QCOMPARE(toggle.position(), 1.0);
        qputenv("HALVORA_NO_ANIMATIONS", "1");
    }

    void disabledAndAccessible()
    {
        // The empty callback is what disables the switch. It still reports its value, so the
        // accessible state is checked and disabled at once.
        auto *toggle = new AppSwitch({true, {}, QStringLiteral("Avisos por correo")});
        RenderHost host(toggle, Qt::white);
        QCOMPARE(toggle->paintOpacity(), 0.5);
        QVERIFY(!toggle->tap());
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(toggle);
        QCOMPARE(accessible->role(), QAccessible::CheckBox);
        QVERIFY(accessible->state().checkable);
        QVERIFY(accessible->state().checked);
        QVERIFY(accessible->state().disabled);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Avisos por correo"));
    }
};

QTEST_MAIN(TestAppSwitch)
#include "test_app_switch.moc"
