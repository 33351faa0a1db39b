/*
 * Checks how notification preferences are read from JSON, copied and written. The local helpers
 * parse literal text into a record and flatten its week and its disabled categories into short
 * values that a table row can state. Reading is lenient for the category list, the mode and the
 * flags, where an unusable value is dropped or ignored. The custom week is stricter: a day number
 * or a ranges value of the wrong kind throws core::JsonTypeError. The writing test ties both
 * directions together by reading its own output again.
 */
#include "core/json.h"
#include "models/account/notification_preferences.h"

#include <QTest>

using models::NotificationPreferences;
using models::TimeRange;
using models::WeekDaySchedule;
using Json = core::Json;

namespace {

// Takes a null-terminated string, so callers holding a QByteArray pass constData() and must keep
// the array alive during the call. The parsed document stays in a local until fromJson has
// returned.
NotificationPreferences read(const char *text)
{
    const std::optional<core::JsonDocument> document = core::parseJsonDocument(QByteArray(text));
    // Malformed test text throws std::runtime_error, which is not a core::JsonTypeError, so a test
    // that expects a type error cannot pass because of a typo in its JSON.
    if (!document)
        throw std::runtime_error("test JSON does not parse");
    return NotificationPreferences::fromJson(document->root());
}

// Gives each day as its number, + or - for enabled, a colon and its ranges joined by commas, with
// a space between days. Monday with two ranges becomes 1+:11:00-12:00,13:00-14:00, and a day that
// is off and has no hours becomes 1-:.
QString weekText(const QList<WeekDaySchedule> &week)
{
    QStringList days;
    for (const WeekDaySchedule &day : week) {
        QStringList ranges;
        for (const TimeRange &range : day.ranges())
            ranges << range.start + QLatin1Char('-') + range.end;
        // Each arg() call fills the lowest-numbered marker left, so the ranges go in last, where a
        // percent sign in them could not be taken for a marker.
        days << QStringLiteral("%1%2:%3").arg(day.weekday()).arg(day.enabled() ? "+" : "-").arg(ranges.join(','));
    }
    return days.join(QLatin1Char(' '));
}

// Returns the bits as a list and does not combine them into one mask, so order and duplicates stay
// visible to the comparison.
QList<int> bits(const NotificationPreferences &preferences)
{
    QList<int> result;
    for (StaffNotificationCategory category : preferences.disabled())
        result << notificationCategoryBit(category);
    return result;
}

} // namespace

class TestNotificationPreferences : public QObject
{
    Q_OBJECT

private slots:
    void anEmptyObjectReadsAsTheServersDefaults()
    {
        const NotificationPreferences p = read("{}");
        QVERIFY(p.disabled().isEmpty());
        // The record stores what is switched off, so an empty list means a category is enabled.
        QVERIFY(p.enabled(StaffNotificationCategory::productNews));
        QVERIFY(!p.dndEnabled());
        QCOMPARE(p.dndMode(), DndMode::workingHours);
        // Of the three flags this is the one that defaults to true, which matters for the rows
        // with unusable values further down.
        QVERIFY(p.dndAllowSessionReminder());
        QVERIFY(!p.dndAllowNewRequests());
        // The week has seven days even when none was sent. Monday comes first, so the index is the
        // weekday minus one: index 2 is Wednesday and index 6 is Sunday.
        QCOMPARE(weekText(p.customSchedule()), QStringLiteral("1-: 2-: 3-: 4-: 5-: 6-: 7-:"));
        QCOMPARE(p.customSchedule().at(2).label(), QStringLiteral("Miércoles"));
        QCOMPARE(p.customSchedule().at(6).label(), QStringLiteral("Domingo"));
    }

    void disabledCategoriesAreReadInOrderOnce_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QList<int>>("expected");
        // 1 and ProductNews give 1 and 256. The 3 is no single category, productNews has the wrong
        // case and the second 1 is a repeat, so those three vanish without an error.
        QTest::newRow("numbers, names, wrong case, duplicates")
            << QByteArray(R"([1, "ProductNews", 3, "productNews", 1])") << QList<int>{1, 256};
        // The fraction is cut before the lookup: 2.9 counts as 2 and 128.5 as 128.
        QTest::newRow("reals truncate") << QByteArray("[2.9, 64.0, 128.5]") << QList<int>{2, 64, 128};
        // Nothing is converted to fit: true does not count as 1, nor the text "8" as 8. 512 lies
        // above the highest category, 256.
        QTest::newRow("other kinds dropped") << QByteArray(R"([true, null, {}, [8], "8", 512, -1])") << QList<int>{};
        QTest::newRow("not a list") << QByteArray(R"("NoteReady")") << QList<int>{};
        // Ties the nine names used in the JSON to their bits, from 1 up to 256 in powers of two.
        // Renaming or renumbering a category breaks this row.
        QTest::newRow("every name")
            << QByteArray(R"(["NewReservations","Cancellations","UpcomingSession","NoteReady","TransferredPatients",)"
                          R"("SilenceDuringSession","HidePatientData","PlanUsage","ProductNews"])")
            << QList<int>{1, 2, 4, 8, 16, 32, 64, 128, 256};
    }

    void disabledCategoriesAreReadInOrderOnce()
    {
        QFETCH(QByteArray, value);
        QFETCH(QList<int>, expected);
        // Kept in a named variable because read receives only a pointer into it.
        const QByteArray text = "{\"disabledCategories\": " + value + "}";
        QCOMPARE(bits(read(text.constData())), expected);
    }

    void theModeAndTheFlagsReadStrictly_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("custom");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("reminder");
        QTest::addColumn<bool>("requests");
        // The mode name is case-sensitive, so this spelling does not select the custom mode.
        QTest::newRow("lower-case custom") << QByteArray(R"({"dndMode": "custom"})") << false << false << true << false;
        QTest::newRow("Custom") << QByteArray(R"({"dndMode": "Custom"})") << true << false << true << false;
        QTest::newRow("1") << QByteArray(R"({"dndMode": 1})") << true << false << true << false;
        // The fraction is cut before the comparison, so 1.7 is read as 1, the custom mode.
        QTest::newRow("1.7") << QByteArray(R"({"dndMode": 1.7})") << true << false << true << false;
        QTest::newRow("2") << QByteArray(R"({"dndMode": 2})") << false << false << true << false;
        QTest::newRow("true flags") << QByteArray(R"({"dndEnabled": true, "dndAllowNewRequests": true})") << false
                                    << true << true << true;
        // Only real booleans count. The 1 and the text "true" leave their flags off, and the 0
        // leaves the reminder at its default of true.
        QTest::newRow("truthy non-booleans")
            << QByteArray(R"({"dndEnabled": 1, "dndAllowNewRequests": "true", "dndAllowSessionReminder": 0})")
            << false << false << true << false;
        QTest::newRow("reminder off only by false")
            << QByteArray(R"({"dndAllowSessionReminder": false})") << false << false << false << false;
    }

    void theModeAndTheFlagsReadStrictly()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, custom);
        QFETCH(bool, enabled);
        QFETCH(bool, reminder);
        QFETCH(bool, requests);
        const NotificationPreferences p = read(json.constData());
        // The mode is reduced to custom or not custom, so a false in this column does not say
        // which other mode was read.
        QCOMPARE(p.dndMode() == DndMode::custom, custom);
        QCOMPARE(p.dndEnabled(), enabled);
        QCOMPARE(p.dndAllowSessionReminder(), reminder);
        QCOMPARE(p.dndAllowNewRequests(), requests);
    }

    void theCustomWeekIsReadDayByDay_data()
    {
        QTest::addColumn<QByteArray>("schedule");
        QTest::addColumn<QString>("week");
        // The JSON counts Sunday as 0, while the record has it as weekday 7, at the end of the
        // week.
        QTest::newRow("Sunday as 0")
            << QByteArray(R"([{"dayOfWeek": 0, "ranges": [{"start": "10:00", "end": "12:00"}]}])")
            << QStringLiteral("1-: 2-: 3-: 4-: 5-: 6-: 7+:10:00-12:00");
        // Both entries are well-formed. Day 8 is skipped without an error and 7 lands on Sunday,
        // just as 0 does.
        QTest::newRow("8 ignored, 7 is Sunday too")
            << QByteArray(R"([{"dayOfWeek": 8, "ranges": [{"start": "10:00", "end": "12:00"}]},)"
                          R"( {"dayOfWeek": 7, "ranges": [{"start": "08:00", "end": "09:00"}]}])")
            << QStringLiteral("1-: 2-: 3-: 4-: 5-: 6-: 7+:08:00-09:00");
        // Three ways for a range to be unusable: a start that is a number, a missing end, and an
        // entry that is not an object. Each is dropped, and a day left with no range stays off.
        QTest::newRow("only invalid ranges")
            << QByteArray(R"([{"dayOfWeek": 2, "ranges": [{"start": 9, "end": "12:00"}, {"start": "10:00"}, "x"]}])")
            << QStringLiteral("1-: 2-: 3-: 4-: 5-: 6-: 7-:");
        // Monday comes twice, the second time as 1.9, which is cut to 1. The later entry replaces
        // the earlier hours and does not add to them, so 09:00-10:00 is gone. The entry without a
        // day and the bare 5 are skipped.
        QTest::newRow("later entry wins, missing day skipped")
            << QByteArray(R"([{"dayOfWeek": 1, "ranges": [{"start": "09:00", "end": "10:00"}]}, {"ranges": []},)"
                          R"( {"dayOfWeek": 1.9, "ranges": [{"start": "11:00", "end": "12:00"},)"
                          R"( {"start": "13:00", "end": "14:00"}]}, 5])")
            << QStringLiteral("1+:11:00-12:00,13:00-14:00 2-: 3-: 4-: 5-: 6-: 7-:");
        QTest::newRow("missing ranges") << QByteArray(R"([{"dayOfWeek": 3}])")
                                        << QStringLiteral("1-: 2-: 3-: 4-: 5-: 6-: 7-:");
        QTest::newRow("not a list") << QByteArray(R"({"dayOfWeek": 3})")
                                    << QStringLiteral("1-: 2-: 3-: 4-: 5-: 6-: 7-:");
    }

    void theCustomWeekIsReadDayByDay()
    {
        QFETCH(QByteArray, schedule);
        QFETCH(QString, week);
        const QByteArray text = "{\"customSchedule\": " + schedule + "}";
        QCOMPARE(weekText(read(text.constData()).customSchedule()), week);
    }

    // Marks the limit of the leniency above: a bad range inside the list is dropped, but a
    // dayOfWeek or ranges value of the wrong kind throws, so no record comes back at all.
    void aMistypedDayOrRangesFailsTheWholeRecord_data()
    {
        QTest::addColumn<QByteArray>("schedule");
        QTest::newRow("day as text") << QByteArray(R"([{"dayOfWeek": "1", "ranges": []}])");
        QTest::newRow("day as boolean") << QByteArray(R"([{"dayOfWeek": true}])");
        QTest::newRow("ranges as object") << QByteArray(R"([{"dayOfWeek": 1, "ranges": {}}])");
    }

    void aMistypedDayOrRangesFailsTheWholeRecord()
    {
        QFETCH(QByteArray, schedule);
        const QByteArray text = "{\"customSchedule\": " + schedule + "}";
        QVERIFY_THROWS_EXCEPTION(core::JsonTypeError, read(text.constData()));
    }

    void onlyDaysWithHoursAreWrittenWithSundayAsZero()
    {
        QList<WeekDaySchedule> week = models::emptyCustomWeek();
        // Positions count from zero and weekdays from one, so the index and the first constructor
        // argument must differ by one.
        week[6] = WeekDaySchedule(7, true, {TimeRange{"10:00", "12:00"}});
        week[2] = WeekDaySchedule(3, true, {}); // enabled without hours: left out
        week[3] = WeekDaySchedule(4, false, {TimeRange{"09:00", "10:00"}}); // hours but off: left out
        // Designated initializers have to follow the declaration order of the fields.
        // dndAllowNewRequests is not named, so it keeps its default and is written as false.
        const NotificationPreferences p = NotificationPreferences().copyWith(
            {.disabled = QList<StaffNotificationCategory>{StaffNotificationCategory::planUsage,
                                                          StaffNotificationCategory::newReservations},
             .dndEnabled = true,
             .dndMode = DndMode::custom,
             .dndAllowSessionReminder = false,
             .customSchedule = week});
        const QByteArray written = core::dumpJson(p.toJson());
        // The categories keep the order they were given in, 128 before 1, and are not sorted.
        // Sunday is turned back from 7 into 0.
        QCOMPARE(written, QByteArray(R"({"disabledCategories":[128,1],"dndEnabled":true,"dndMode":1,)"
                                     R"("dndAllowSessionReminder":false,"dndAllowNewRequests":false,)"
                                     R"("customSchedule":[{"dayOfWeek":0,"ranges":[{"start":"10:00","end":"12:00"}]}]})"));
        // Read back, the same record.
        const NotificationPreferences back = NotificationPreferences::fromJson(p.toJson());
        // The comparison is on the written text, because the Wednesday and Thursday entries of p
        // never reach the JSON and cannot come back from it.
        QCOMPARE(core::dumpJson(back.toJson()), written);
        QCOMPARE(core::dumpJson(NotificationPreferences().toJson()),
                 QByteArray(R"({"disabledCategories":[],"dndEnabled":false,"dndMode":0,)"
                            R"("dndAllowSessionReminder":true,"dndAllowNewRequests":false,"customSchedule":[]})"));
    }

    void copyWithChangesOnlyTheNamedFields()
    {
        const NotificationPreferences base = read(R"({"dndEnabled": true, "dndMode": 1, "disabledCategories": [4]})");
        const NotificationPreferences changed = base.copyWith({.dndAllowNewRequests = true});
        QVERIFY(changed.dndEnabled());
        QCOMPARE(changed.dndMode(), DndMode::custom);
        QCOMPARE(bits(changed), QList<int>{4});
        QVERIFY(changed.dndAllowNewRequests());
        // copyWith returns a new record, so the one it was called on must be unchanged.
        QVERIFY(!base.dndAllowNewRequests());
    }
};

QTEST_APPLESS_MAIN(TestNotificationPreferences)
#include "test_notification_preferences.moc"
