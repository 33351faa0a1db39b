/*
 * Drives the time field and the picker it opens. Times are minutes since midnight throughout, and
 * the field shows the value its owner gave it: a tap opens the picker, the picker keeps its own
 * working value while buttons are pressed, and only confirming hands that value to onChanged. One
 * test follows this whole path inside a backend window, while the others build the picker or field
 * alone to check stepping, limits, error display and screenshots.
 */
#include "support/agenda_backend.h"
#include "support/geometry_check.h"
#include "time/time_of_day.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/availability/app_time_field.h"
#include "ui/widgets/availability/app_time_picker.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/text_line.h"

#include "ui/theme/app_fonts.h"

#include <QTest>

using testing_support::AgendaBackend;
using testing_support::spinUntil;

namespace {

// Polls for up to 3000 ms while events run, because the picker's buttons appear some time after
// the tap. Hidden buttons of the same name are skipped, the last visible match wins, and null
// comes back on timeout.
AppButton *button(AgendaBackend &b, const QString &name)
{
    AppButton *found = nullptr;
    spinUntil(
        [&] {
            for (AppButton *candidate : b.window->findChildren<AppButton *>(name))
                if (candidate->isVisible())
                    found = candidate;
            return found != nullptr;
        },
        3000);
    return found;
}

} // namespace

class TestAppTimeField : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(AppFonts::loadAll(), QStringList()); }

    void borderAndErrorTextFollowTheError()
    {
        // 545 is 9 × 60 + 5, so both parts have to be padded to give 09:05.
        AppTimeField plain(AppTimeField::Params{.label = QStringLiteral("Desde"), .value = 545});
        QCOMPARE(plain.valueText(), QStringLiteral("09:05"));
        QCOMPARE(plain.borderWidth(), 1.0);
        QCOMPARE(plain.borderColor(), AppPalette::current().textMuted);
        const int plainHeight = plain.sizeHint().height();

        AppTimeField wrong(AppTimeField::Params{.label = QStringLiteral("Desde"),
                                                .value = 1500,
                                                .error = QStringLiteral("El descanso tiene que quedar dentro del horario.")});
        // 1500 lies beyond the last minute of the day, 1439, and is shown as 23:59 instead of
        // running on to 25:00.
        QCOMPARE(wrong.valueText(), QStringLiteral("23:59"));
        QCOMPARE(wrong.borderWidth(), 1.5);
        QCOMPARE(wrong.borderColor(), AppPalette::current().danger);
        // The error text makes the whole field taller, while the box itself keeps its fixed
        // height, as the next check shows.
        QVERIFY(wrong.sizeHint().height() > plainHeight);
        QCOMPARE(wrong.boxRect().height(), double(AppTimeField::kBoxHeight));
        // The error also has to reach assistive technology, not just the border colour and the
        // text.
        QCOMPARE(wrong.accessibleDescription(), QStringLiteral("El descanso tiene que quedar dentro del horario."));
    }

    void pickerAnswers870For1430AndNothingWhenDismissed()
    {
        AgendaBackend b(QSize(900, 800));
        b.show();
        QList<int> picked;
        auto *field = new AppTimeField(
            AppTimeField::Params{.label = QStringLiteral("Inicio"), .value = 9 * 60, .onChanged = [&](int v) {
                                     picked << v;
                                 }},
            b.window.get());
        field->setGeometry(20, 20, 240, field->sizeHint().height());
        field->show();

        QVERIFY(field->tap());
        // Waits until the picker is up; the lookup of the picker itself relies on this having
        // succeeded.
        QVERIFY(button(b, QStringLiteral("time-picker-hour-14")));
        auto *picker = b.window->findChild<AppTimePicker *>();
        QCOMPARE(picker->value(), 540);
        // Choosing hour 14 gives 840 and minute 30 then gives 870. Each press replaces its own
        // part of the time and leaves the other alone.
        QVERIFY(button(b, QStringLiteral("time-picker-hour-14"))->tap());
        QVERIFY(button(b, QStringLiteral("time-picker-minute-30"))->tap());
        QCOMPARE(picker->value(), 870);
        QVERIFY(button(b, QStringLiteral("time-picker-ok"))->tap());
        // The answer may arrive after the tap has returned, so events are run until the list is
        // filled.
        QVERIFY(spinUntil([&] { return !picked.isEmpty(); }));
        QCOMPARE(picked, QList<int>{870});

        // The field keeps no value: its owner did not pass 870 back, so the
        // picker opens at 09:00 again; Cancel answers nothing.
        QVERIFY(field->tap());
        QVERIFY(button(b, QStringLiteral("time-picker-cancel"))->tap());
        spinUntil([&] { return b.window->findChild<AppTimePicker *>() == nullptr; });
        // Runs a few more rounds of events so that a callback arriving late after Cancel would
        // still be caught by the comparison below.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(picked, QList<int>{870});

        // An odd starting minute is offered among the steps of five.
        AppTimePicker odd(7 * 60 + 13);
        QVERIFY(odd.findChild<AppButton *>(QStringLiteral("time-picker-minute-13")));
        QCOMPARE(odd.value(), 433);
    }

    // Any minute can be set: the grid's steps of five, then a minute less or
    // more, across the hour and never out of the day.
    void anyMinuteCanBeSet_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QStringList>("presses");
        QTest::addColumn<int>("expected");
        // From 09:30 the grid press sets 09:05 and keeps the hour; two single steps then reach
        // 09:07.
        QTest::newRow("09:07") << 9 * 60 + 30 << QStringList{"minute-05", "minute-up", "minute-up"} << 9 * 60 + 7;
        // Hour 15 and minute 00 give 15:00. Two steps down cross the hour and end at 14:58, so
        // single steps act on the whole time and not on the minute alone.
        QTest::newRow("14:58") << 9 * 60 << QStringList{"hour-15", "minute-00", "minute-down", "minute-down"}
                               << 14 * 60 + 58;
        QTest::newRow("09:59 and one more") << 9 * 60 + 59 << QStringList{"minute-up"} << 10 * 60;
        // At either end of the day a step has no effect: the value stays at 0 or 1439 and does not
        // wrap round.
        QTest::newRow("not before midnight") << 0 << QStringList{"minute-down"} << 0;
        QTest::newRow("not past the day") << 23 * 60 + 59 << QStringList{"minute-up"} << 23 * 60 + 59;
    }

    void anyMinuteCanBeSet()
    {
        QFETCH(int, start);
        QFETCH(QStringList, presses);
        QFETCH(int, expected);
        AppTimePicker picker(start);
        // The picker is shown at a real size first, so that the centre of a button's rectangle is
        // a meaningful place to click.
        testing_support::showScreen(&picker, QSize(400, picker.sizeHint().height()));
        for (const QString &press : presses) {
            auto *pressed = picker.findChild<AppButton *>(QStringLiteral("time-picker-") + press);
            QVERIFY2(pressed, qPrintable(press));
            // Sends a mouse click where the earlier test calls tap(), so the handling of mouse
            // events is covered too.
            QTest::mouseClick(pressed, Qt::LeftButton, {}, pressed->rect().center());
        }
        QCOMPARE(picker.value(), expected);
        // The large display and value() must agree after the last press, also when a limit
        // swallowed it.
        QCOMPARE(picker.findChild<TextLine *>(QStringLiteral("time-picker-display"))->text(),
                 time_of_day::formatHm(expected));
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
        // Declared before the widgets and therefore destroyed after them, so the theme object is
        // there for their whole lifetime.
        testing_support::ScreenTheme theme(dark);
        const QString scheme = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        AppTimePicker picker(14 * 60 + 30);
        testing_support::showScreen(&picker, QSize(400, picker.sizeHint().height()));
        QVERIFY_GEOMETRY(&picker);
        // An empty result counts as failure here, and the scheme in the name keeps the light and
        // dark pictures apart.
        QVERIFY(!testing_support::saveScreen(&picker, "app-time-picker" + scheme).isEmpty());
        AppTimeField field(AppTimeField::Params{.label = QStringLiteral("Inicio descanso"),
                                                .value = 13 * 60,
                                                .error = QStringLiteral("El descanso tiene que quedar dentro del horario.")});
        testing_support::showScreen(&field, QSize(360, field.sizeHint().height()));
        QVERIFY(!testing_support::saveScreen(&field, "app-time-field-error" + scheme).isEmpty());
    }
};

QTEST_MAIN(TestAppTimeField)
#include "test_app_time_field.moc"
