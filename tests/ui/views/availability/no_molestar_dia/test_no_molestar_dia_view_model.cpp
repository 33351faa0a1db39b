/*
 * Exercises the editor of a single day: how stored ranges become an opening band with one break,
 * which combinations are valid, and what apply() writes back. A test puts days into the rig's
 * draft, has the view model load one of them, changes fields through setters and reads the draft
 * again. The fields are minutes since midnight, while the draft holds text such as 09:00-18:00.
 * Weekdays count from 1 for Monday, but the schedule is indexed from 0.
 */
#include "support/dnd_rig.h"
#include "ui/views/availability/no_molestar_dia/no_molestar_dia_view_model.h"

#include <QTest>

using models::TimeRange;
using models::WeekDaySchedule;
using testing_support::DndRig;
using testing_support::runSync;

namespace {

// A silent day without ranges gives "off " with its trailing space, which the expected texts have
// to include.
QString dayText(const WeekDaySchedule &day)
{
    QStringList ranges;
    for (const TimeRange &range : day.ranges())
        ranges << range.start + QLatin1Char('-') + range.end;
    return (day.enabled() ? QStringLiteral("on ") : QStringLiteral("off ")) + ranges.join(QLatin1Char(','));
}

// Prints the break's start and length even when the break is off, so values left over from before
// can be checked too.
QString fields(const NoMolestarDiaViewModel &vm)
{
    return QStringLiteral("%1 %2-%3 break %4 %5+%6")
        .arg(vm.silent() ? "silent" : "hours")
        .arg(vm.opensAt())
        .arg(vm.closesAt())
        .arg(vm.hasBreak() ? "on" : "off")
        .arg(vm.breakStart())
        .arg(vm.breakMinutes());
}

} // namespace

class TestNoMolestarDiaViewModel : public QObject
{
    Q_OBJECT

private slots:
    // The band runs from the first start to the last end. The break starts where the first range
    // ends and lasts until the second begins: 13:00 to 15:00 gives 780+120.
    void loadDayReadsTheBandAndTheBreak_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("break of 120") << "09:00-13:00,15:00-18:00" << "hours 540-1080 break on 780+120";
        // The gap of 5 minutes is raised to 15, so the break ends at 735, or 12:15, and not at the
        // stored 12:05.
        QTest::newRow("5 minutes clamped to 15") << "08:00-12:00,12:05-20:00" << "hours 480-1200 break on 720+15";
        // The gap from 08:00 to 17:00 is 540 minutes and is cut to 480, which ends the break at
        // 960, or 16:00.
        QTest::newRow("540 minutes clamped to 480") << "07:00-08:00,17:00-22:00" << "hours 420-1320 break on 480+480";
        QTest::newRow("one range keeps the break fields") << "10:00-16:30" << "hours 600-990 break off 780+120";
        QTest::newRow("unparsable ends keep their values") << "9:00-13:00,15:00-1800" << "hours 540-1080 break on 780+120";
        // Nothing is stored to read, so this row shows the values a new view model starts with.
        QTest::newRow("silent day") << "" << "silent 540-1080 break off 780+120";
    }

    void loadDayReadsTheBandAndTheBreak()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        DndRig b;
        b.draftCustomWeek({stored, "", "", "", "", "", ""});
        NoMolestarDiaViewModel vm;
        // Loads Monday directly, with no editing weekday set and no initialise().
        vm._loadDay(1);
        QCOMPARE(fields(vm), expected);
    }

    void aSilentDayKeepsTheTimesOfTheDayShownBefore()
    {
        DndRig b;
        b.draftCustomWeek({"10:00-12:00,14:00-16:00", "", "", "", "", "", ""});
        b.preferences->setEditingWeekday(1);
        NoMolestarDiaViewModel vm;
        vm.initialise();
        QCOMPARE(vm.dayLabel(), QStringLiteral("Lunes"));
        vm.selectWeekday(2);
        QCOMPARE(vm.dayLabel(), QStringLiteral("Martes"));
        // Tuesday has no times of its own, so Monday's 600-960 and its break stay and just the
        // silence changes.
        QCOMPARE(fields(vm), QStringLiteral("silent 600-960 break on 720+120"));
        QCOMPARE(b.preferences->editingWeekday(), 1);
    }

    // Comparisons are strict. With a break of 120 minutes, 780 + 120 = 900: closing at 900 is
    // invalid and at 901 valid. The break must also start after opening.
    void validity_data()
    {
        QTest::addColumn<int>("opens");
        QTest::addColumn<int>("closes");
        QTest::addColumn<bool>("hasBreak");
        QTest::addColumn<int>("breakStart");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain band") << 540 << 1080 << false << 780 << true;
        QTest::newRow("closing before opening") << 600 << 600 << false << 780 << false;
        QTest::newRow("break ending at closing time") << 540 << 900 << true << 780 << false;
        QTest::newRow("break ending a minute before closing") << 540 << 901 << true << 780 << true;
        QTest::newRow("break starting at opening time") << 600 << 1080 << true << 600 << false;
    }

    void validity()
    {
        QFETCH(int, opens);
        QFETCH(int, closes);
        QFETCH(bool, hasBreak);
        QFETCH(int, breakStart);
        QFETCH(bool, valid);
        DndRig b;
        b.draftCustomWeek({"", "", "", "", "", "", ""});
        NoMolestarDiaViewModel vm;
        vm.initialise();
        // The stored day is silent, and silence is valid whatever the times, so it has to be
        // lifted before the times count.
        vm.setSilent(false);
        vm.setOpensAt(opens);
        vm.setClosesAt(closes);
        vm.setBreak(hasBreak);
        vm.setBreakStart(breakStart);
        QCOMPARE(vm.isValid(), valid);
        // The day starts as "off ", so a valid apply() must change it and an invalid one must
        // leave it alone.
        const QString before = dayText(b.preferences->workingCopy().customSchedule().at(0));
        vm.apply();
        QCOMPARE(dayText(b.preferences->workingCopy().customSchedule().at(0)) != before, valid);
        vm.setSilent(true);
        QVERIFY(vm.isValid()); // silence is always valid
    }

    void applyWritesTheDayIntoTheDraft_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("silence");  // -1 untouched, 0 off, 1 on
        QTest::addColumn<bool>("withBreak");
        QTest::addColumn<QString>("written");
        QTest::newRow("silence off") << "" << 0 << false << "on 09:00-18:00";
        // The starting values give this text: 540 to 780, then 780 + 120 = 900 to 1080.
        QTest::newRow("silence off with the break") << "" << 0 << true << "on 09:00-13:00,15:00-18:00";
        QTest::newRow("silence on") << "08:00-20:00" << 1 << false << "off ";
        QTest::newRow("stored day kept") << "08:00-11:00,12:00-20:00" << -1 << true << "on 08:00-11:00,12:00-20:00";
    }

    void applyWritesTheDayIntoTheDraft()
    {
        QFETCH(QString, stored);
        QFETCH(int, silence);
        QFETCH(bool, withBreak);
        QFETCH(QString, written);
        DndRig b;
        runSync(b.preferences->load());
        b.preferences->beginDraft();
        // Replaces Thursday alone, index 3, so the other days keep their loaded hours for the
        // checks at the end. The draft has to be begun first.
        b.preferences->setDraftDay(DndRig::week({"", "", "", stored, "", "", ""}).at(3));
        b.preferences->setEditingWeekday(4);
        NoMolestarDiaViewModel vm;
        vm.initialise();
        if (silence >= 0)
            vm.setSilent(silence == 1);
        if (withBreak)
            vm.setBreak(true);
        vm.apply();
        const WeekDaySchedule day = b.preferences->workingCopy().customSchedule().at(3);
        QCOMPARE(dayText(day), written);
        QCOMPARE(day.label(), QStringLiteral("Jueves"));
        // The other days and the saved copy are untouched.
        QCOMPARE(dayText(b.preferences->workingCopy().customSchedule().at(0)), QStringLiteral("on 09:00-13:00,15:00-19:00"));
        QCOMPARE(dayText(b.preferences->preferences().customSchedule().at(3)), QStringLiteral("on 09:00-13:00,15:00-19:00"));
    }

    // Choosing another weekday reloads the fields, so Monday's opening of 420 is lost and
    // Tuesday's 600 appears. The later apply() writes Tuesday and leaves Monday as stored.
    void anotherWeekdayDropsTheEditsNotApplied()
    {
        DndRig b;
        b.draftCustomWeek({"09:00-18:00", "10:00-14:00", "", "", "", "", ""});
        b.preferences->setEditingWeekday(1);
        NoMolestarDiaViewModel vm;
        vm.initialise();
        vm.setOpensAt(7 * 60);
        vm.selectWeekday(2);
        QCOMPARE(vm.opensAt(), 600);
        vm.setClosesAt(15 * 60);
        vm.apply();
        QCOMPARE(dayText(b.preferences->workingCopy().customSchedule().at(0)), QStringLiteral("on 09:00-18:00"));
        QCOMPARE(dayText(b.preferences->workingCopy().customSchedule().at(1)), QStringLiteral("on 10:00-15:00"));
    }
};

QTEST_MAIN(TestNoMolestarDiaViewModel)
#include "test_no_molestar_dia_view_model.moc"
