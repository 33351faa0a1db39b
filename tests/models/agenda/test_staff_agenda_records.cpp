/*
 * Checks the staff agenda records: how they are read from JSON, which defaults and date rules
 * apply, how they compare and hash, and what they write or show as text. Table rows name a record
 * by a short word, which fullOf turns into a valid body and readAs into a call of the matching
 * fromJson, so one test can cover several types. A row then changes a single key of that body,
 * which ties the result to that key. The last tests build schedules, rows and inputs directly,
 * without reading JSON.
 */
#include "models/agenda/series_cancellation_preview_dto.h"
#include "models/agenda/staff_appointment_row.h"
#include "models/agenda/staff_availability_dto.h"
#include "models/agenda/staff_block_dto.h"
#include "models/agenda/staff_day_availability.h"
#include "models/agenda/staff_day_availability_input.h"
#include "models/agenda/staff_new_reservations_dto.h"
#include "models/agenda/week_day_schedule.h"
#include "support/record_json.h"
#include "support/record_tables.h"

#include <QTest>

using namespace models;
using testing_support::jsonOf;
using testing_support::keysOf;
using testing_support::textOf;
using testing_support::variedObject;

namespace {

// The constants here are complete, valid bodies. Tables alter one key at a time, so a second bad
// value in a body would hide which key caused a failure.
const QByteArray kBlock = R"({"groupId":"g1","startDate":"2025-03-10T00:00:00Z","endDate":"2025-03-12T00:00:00Z",)"
                          R"("fullDay":false,"fromHHMM":"17:00","toHHMM":"19:00","reason":"Supervisión"})";
// This body and the two below are also compared byte for byte with written output, so they must
// stay compact and in the writer's key order.
const QByteArray kAvailability =
    R"({"slotDurationMinutes":50,"days":[{"dayOfWeek":1,"enabled":true,"ranges":[{"start":"09:00","end":"13:00"}]}]})";
// The milliseconds are needed, because the record writes them and the text has to match.
const QByteArray kCheck = R"({"hasNewReservations":true,"checkedAtUtc":"2025-03-10T13:00:00.000Z"})";
const QByteArray kPreview = R"({"count":2,"message":"Se cancelarán 2 sesiones.","appointmentWhens":["Lun 10 mar","Lun 17 mar"]})";

// Reads `object` as the named record; throws what the reader throws.
void readAs(const QByteArray &record, const core::Json &object)
{
    // The record that was read is thrown away, since the caller only cares whether the read
    // throws. A name that matches no branch ends the run through qFatal, so a misspelt row cannot
    // pass unnoticed.
    if (record == "block")
        StaffBlockDto::fromJson(object);
    else if (record == "availability")
        StaffAvailabilityDto::fromJson(object);
    else if (record == "check")
        StaffNewReservationsDto::fromJson(object);
    else if (record == "preview")
        SeriesCancellationPreviewDto::fromJson(object);
    else if (record == "day")
        StaffDayAvailability::fromJson(object);
    else if (record == "slot")
        StaffHourSlot::fromJson(object);
    else
        qFatal("unknown record %s", record.constData());
}

// Uses the same names as readAs and has to be extended together with it. A name that matches no
// branch gets the slot body from the last line.
core::Json fullOf(const QByteArray &record)
{
    if (record == "block")
        return jsonOf(kBlock);
    if (record == "availability")
        return jsonOf(kAvailability);
    if (record == "check")
        return jsonOf(kCheck);
    if (record == "preview")
        return jsonOf(kPreview);
    // The inner slot carries only a start, which is enough for a slot to be read.
    if (record == "day")
        return jsonOf(R"({"date":"2025-03-10","enabled":true,"followsWeekly":false,"slots":[{"start":"09:00"}]})");
    return jsonOf(R"({"start":"09:00","available":true,"blocked":false,"reservedBy":null,"recurring":false})");
}

} // namespace

class TestStaffAgendaRecords : public QObject
{
    Q_OBJECT

private slots:
    void wrongTypesAndMissingRequiredKeysFailTheRead_data()
    {
        testing_support::addWrongValueColumns();
        // The last column is the path the error must report, with list positions counted from
        // zero: a range without an end in the first day gives days[0].ranges[0].end. The nullptr
        // rows are the cases of a missing key and name keys that have no default.
        testing_support::addWrongValueRows({
            {"block", "groupId", nullptr, "groupId"},
            {"block", "groupId", "7", "groupId"},
            {"block", "startDate", nullptr, "startDate"},
            {"block", "endDate", "\"mañana\"", "endDate"},
            {"block", "fullDay", "1", "fullDay"},
            {"block", "reason", "false", "reason"},
            {"availability", "slotDurationMinutes", "\"60\"", "slotDurationMinutes"},
            {"availability", "days", "{}", "days"},
            {"availability", "days", "[3]", "days[0]"},
            {"availability", "days", R"([{"dayOfWeek":true}])", "days[0].dayOfWeek"},
            {"availability", "days", R"([{"ranges":[{"start":"09:00"}]}])", "days[0].ranges[0].end"},
            {"check", "checkedAtUtc", nullptr, "checkedAtUtc"},
            {"check", "hasNewReservations", "\"true\"", "hasNewReservations"},
            {"preview", "appointmentWhens", "[\"Lun\", 3]", "appointmentWhens[1]"},
            {"preview", "count", "\"2\"", "count"},
            {"preview", "message", "2", "message"},
            {"day", "date", nullptr, "date"},
            {"day", "date", "\"10/03/2025\"", "date"},
            {"day", "followsWeekly", "\"no\"", "followsWeekly"},
            {"day", "slots", R"([{"start":9}])", "slots[0].start"},
            {"slot", "reservedBy", "false", "reservedBy"},
            {"slot", "available", "1", "available"},
        });
    }

    void wrongTypesAndMissingRequiredKeysFailTheRead()
    {
        QFETCH(QByteArray, record);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, valueText);
        QFETCH(QString, errorPath);
        // The remaining keys keep their valid values, so the reported path can only come from the
        // change made by the row.
        const core::Json object = variedObject(fullOf(record), key, valueText);
        testing_support::expectTypeErrorAt([&] { readAs(record, object); }, errorPath);
    }

    void absentKeysTakeTheirDefaults()
    {
        // Only the three required keys are given; the rest has to come from defaults.
        const StaffBlockDto block = StaffBlockDto::fromJson(
            jsonOf(R"({"groupId":"g","startDate":"2025-03-10T00:00:00Z","endDate":"2025-03-10T00:00:00Z"})"));
        // fullDay defaults to true, as followsWeekly does further down, while the other flags
        // checked in this test default to false.
        QVERIFY(block.fullDay());
        QCOMPARE(block.reason(), std::nullopt);

        // Even an empty day object is accepted. It reads as day 0, switched off and without
        // ranges.
        const StaffAvailabilityDto availability = StaffAvailabilityDto::fromJson(jsonOf(R"({"days":[{}]})"));
        QCOMPARE(availability.slotDurationMinutes(), 60);
        QCOMPARE(availability.days().at(0).dayOfWeek(), 0);
        QCOMPARE(availability.days().at(0).enabled(), false);
        QVERIFY(availability.days().at(0).ranges().isEmpty());

        const StaffDayAvailability day = StaffDayAvailability::fromJson(jsonOf(R"({"date":"2025-03-10"})"));
        QVERIFY(day.followsWeekly());
        QVERIFY(!day.enabled());
        QVERIFY(day.hourSlots().isEmpty());

        // This record has no required key, so an empty object is enough.
        const SeriesCancellationPreviewDto preview = SeriesCancellationPreviewDto::fromJson(jsonOf("{}"));
        QCOMPARE(preview.count(), 0);
        QCOMPARE(preview.message(), QString());
        QVERIFY(preview.appointmentWhens().isEmpty());

        // checkedAtUtc is required, so it has to be supplied to reach the default of the flag.
        const StaffNewReservationsDto check =
            StaffNewReservationsDto::fromJson(jsonOf(R"({"checkedAtUtc":"2025-03-10T13:00:00Z"})"));
        QVERIFY(!check.hasNewReservations());
    }

    // Covers both sides of zero, because rounding down would only differ for negatives: -0.5 would
    // become -1 instead of 0, and -2.7 would become -3 instead of -2.
    void numbersAreTruncatedTowardZero()
    {
        QCOMPARE(StaffAvailabilityDto::fromJson(jsonOf(R"({"slotDurationMinutes":59.9})")).slotDurationMinutes(), 59);
        QCOMPARE(StaffWeekDayDto::fromJson(jsonOf(R"({"dayOfWeek":-0.5})")).dayOfWeek(), 0);
        QCOMPARE(SeriesCancellationPreviewDto::fromJson(jsonOf(R"({"count":-2.7})")).count(), -2);
    }

    void dayDatesKeepTheirCalendarDay_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("date alone") << QByteArray("2025-03-10");
        QTest::newRow("zone-less midnight under \"date\"") << QByteArray("2025-03-10T00:00:00");
        // In a zone one hour ahead of UTC this instant is already 00:30 on March 11. The expected
        // day is still the 10th, so the day must be taken as written, without a shift to local
        // time.
        QTest::newRow("late UTC evening") << QByteArray("2025-03-10T23:30:00Z");
    }

    void dayDatesKeepTheirCalendarDay()
    {
        QFETCH(QByteArray, text);
        const core::Json object = jsonOf("{\"date\":\"" + text + "\"}");
        QCOMPARE(StaffDayAvailability::fromJson(object).date(), QDate(2025, 3, 10));
    }

    void blockDatesWithAZoneAreInstantsAndWithoutOneAreLocal()
    {
        const StaffBlockDto utc = StaffBlockDto::fromJson(jsonOf(kBlock));
        // A trailing Z keeps the value in UTC. The time specification is checked as well as the
        // date, because the next record has the same calendar day but must come out as local time.
        QCOMPARE(utc.startDate().timeSpec(), Qt::UTC);
        QCOMPARE(utc.startDate().date(), QDate(2025, 3, 10));
        const StaffBlockDto local = StaffBlockDto::fromJson(
            jsonOf(R"({"groupId":"g","startDate":"2025-03-10","endDate":"2025-03-11T00:00:00-03:00"})"));
        // A bare date becomes midnight in local time, so the instant it stands for depends on the
        // machine's zone. That is why day and time are compared separately and not against a fixed
        // UTC value.
        QCOMPARE(local.startDate().timeSpec(), Qt::LocalTime);
        QCOMPARE(local.startDate().date(), QDate(2025, 3, 10));
        QCOMPARE(local.startDate().time(), QTime(0, 0));
        // Midnight at three hours behind UTC is 03:00 UTC. QDateTime compares instants, so this
        // check holds whichever time specification the record keeps.
        QCOMPARE(local.endDate(), QDateTime(QDate(2025, 3, 11), QTime(3, 0), Qt::UTC));
    }

    // A slot is free only if it is available, not blocked and has no reservedBy value.
    void freeSlotsAreOfferedUnblockedAndUntaken_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("free");
        QTest::newRow("start and available only") << QByteArray(R"({"start":"09:00","available":true})") << true;
        // An empty name still counts as a reservation. Only a null or a missing key means that
        // nobody holds the slot.
        QTest::newRow("empty reservedBy is taken") << QByteArray(R"({"start":"09:00","available":true,"reservedBy":""})") << false;
        QTest::newRow("blocked") << QByteArray(R"({"start":"09:00","available":true,"blocked":true})") << false;
        // available defaults to false, so a slot that does not mention it is not free.
        QTest::newRow("not offered") << QByteArray(R"({"start":"09:00"})") << false;
        // start is left out as well, which shows that a slot can be read without it.
        QTest::newRow("null reservedBy") << QByteArray(R"({"available":true,"reservedBy":null})") << true;
    }

    void freeSlotsAreOfferedUnblockedAndUntaken()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, free);
        QCOMPARE(StaffHourSlot::fromJson(jsonOf(json)).free(), free);
    }

    void wireRecordsWriteTheirKeysInOrderAndReadBack()
    {
        const StaffBlockDto block = StaffBlockDto::fromJson(jsonOf(kBlock));
        // Only the keys are compared here, since the dates in kBlock have no milliseconds while
        // written dates carry them. The next line covers the values.
        QCOMPARE(keysOf(block.toJson()), QStringList({"groupId", "startDate", "endDate", "fullDay", "fromHHMM", "toHHMM", "reason"}));
        QCOMPARE(StaffBlockDto::fromJson(block.toJson()), block);

        const StaffAvailabilityDto availability = StaffAvailabilityDto::fromJson(jsonOf(kAvailability));
        QCOMPARE(textOf(availability.toJson()),
                 QByteArray(R"({"slotDurationMinutes":50,"days":[{"dayOfWeek":1,"enabled":true,"ranges":[{"start":"09:00","end":"13:00"}]}]})"));
        QCOMPARE(StaffAvailabilityDto::fromJson(availability.toJson()), availability);

        const StaffNewReservationsDto check = StaffNewReservationsDto::fromJson(jsonOf(kCheck));
        // Equal text proves the key order and the date format in one step, so no separate list of
        // keys is needed.
        QCOMPARE(textOf(check.toJson()), kCheck);
        const SeriesCancellationPreviewDto preview = SeriesCancellationPreviewDto::fromJson(jsonOf(kPreview));
        QCOMPARE(textOf(preview.toJson()), kPreview);

        // A block without times writes them as null, and reads back alike.
        const StaffBlockDto bare = StaffBlockDto::fromJson(
            jsonOf(R"({"groupId":"g","startDate":"2025-03-10","endDate":"2025-03-10"})"));
        // Local dates are written without a zone suffix. That is what lets them be read back as
        // local time; with a Z they would return as UTC instants and lose their meaning as plain
        // days.
        QCOMPARE(textOf(bare.toJson()),
                 QByteArray(R"({"groupId":"g","startDate":"2025-03-10T00:00:00.000","endDate":"2025-03-10T00:00:00.000",)"
                            R"("fullDay":true,"fromHHMM":null,"toHHMM":null,"reason":null})"));
        QCOMPARE(StaffBlockDto::fromJson(bare.toJson()), bare);
    }

    // A row names a record, one of its keys and a different but still valid value, given as JSON
    // source. The value must stay readable, because both versions are turned into records.
    void wireRecordsCompareAndHashByEveryField_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("other");
        QTest::newRow("block reason") << QByteArray("block") << QByteArray("reason") << QByteArray("\"Congreso\"");
        QTest::newRow("block end") << QByteArray("block") << QByteArray("endDate") << QByteArray("\"2025-03-13T00:00:00Z\"");
        // The only difference is a range end of 12:59 instead of 13:00, so comparison and hash
        // have to reach through the days into their ranges.
        QTest::newRow("availability range order") << QByteArray("availability") << QByteArray("days")
                                                  << QByteArray(R"([{"dayOfWeek":1,"enabled":true,"ranges":[{"start":"09:00","end":"12:59"}]}])");
        // The same two texts in reverse order: the position in the list counts, not just the
        // content.
        QTest::newRow("preview list") << QByteArray("preview") << QByteArray("appointmentWhens")
                                      << QByteArray(R"(["Lun 17 mar","Lun 10 mar"])");
        QTest::newRow("check flag") << QByteArray("check") << QByteArray("hasNewReservations") << QByteArray("false");
    }

    void wireRecordsCompareAndHashByEveryField()
    {
        QFETCH(QByteArray, record);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, other);
        const core::Json base = fullOf(record);
        // The base body is needed again below, so the change goes into a separate object.
        const core::Json changed = testing_support::withKey(base, key, other);
        // The record type is a template argument and cannot be picked at run time, so the branches
        // translate the name into a type. A new record in the table needs its own branch, because
        // the last one treats the remaining names as the new-reservations record.
        testing_support::Compared same{};
        testing_support::Compared different{};
        if (record == "block") {
            same = testing_support::compareAs<StaffBlockDto>(base, base);
            different = testing_support::compareAs<StaffBlockDto>(base, changed);
        } else if (record == "availability") {
            same = testing_support::compareAs<StaffAvailabilityDto>(base, base);
            different = testing_support::compareAs<StaffAvailabilityDto>(base, changed);
        } else if (record == "preview") {
            same = testing_support::compareAs<SeriesCancellationPreviewDto>(base, base);
            different = testing_support::compareAs<SeriesCancellationPreviewDto>(base, changed);
        } else {
            same = testing_support::compareAs<StaffNewReservationsDto>(base, base);
            different = testing_support::compareAs<StaffNewReservationsDto>(base, changed);
        }
        // base is read twice, so these are two separate but equal records, and both kinds of hash
        // must agree for them.
        QVERIFY(same.equal && same.hashesEqual && same.qHashesEqual);
        QVERIFY(!different.equal);
        // Unequal records may share a hash in general, so this holds for the sample values and is
        // not a rule. A new row could collide by chance. qHashesEqual is not checked for the
        // changed pair.
        QVERIFY(!different.hashesEqual);
    }

    void textFormsNameTheRecordAndEachField()
    {
        // Nested records print their own name and fields inside the list brackets, and text
        // appears without quotes. The whole string is compared, so adding or renaming a field
        // changes the expectation.
        QCOMPARE(StaffAvailabilityDto::fromJson(jsonOf(kAvailability)).toString(),
                 QStringLiteral("StaffAvailabilityDto(slotDurationMinutes: 50, days: [StaffWeekDayDto(dayOfWeek: 1, "
                                "enabled: true, ranges: [StaffTimeRangeDto(start: 09:00, end: 13:00)])])"));
        QCOMPARE(SeriesCancellationPreviewDto::fromJson(jsonOf(kPreview)).toString(),
                 QStringLiteral("SeriesCancellationPreviewDto(count: 2, message: Se cancelarán 2 sesiones., "
                                "appointmentWhens: [Lun 10 mar, Lun 17 mar])"));
    }

    void scheduleSummariesUseEnDashAndMiddleDot_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("rangeCount");
        QTest::addColumn<QString>("summary");
        // An en dash without spaces joins start and end, and a middle dot with spaces separates
        // ranges. The escapes make it plain that the dash is not a hyphen.
        QTest::newRow("two ranges") << true << 2 << QStringLiteral("09:00\u201312:00 \u00b7 14:00\u201318:00");
        QTest::newRow("one range") << true << 1 << QStringLiteral("09:00\u201312:00");
        // A day without ranges reads the same as one that is switched off, so the enabled flag
        // alone does not decide the summary.
        QTest::newRow("enabled without ranges") << true << 0 << QStringLiteral("No atiende");
        QTest::newRow("disabled with ranges") << false << 2 << QStringLiteral("No atiende");
    }

    void scheduleSummariesUseEnDashAndMiddleDot()
    {
        QFETCH(bool, enabled);
        QFETCH(int, rangeCount);
        QFETCH(QString, summary);
        const QList<TimeRange> ranges{{QStringLiteral("09:00"), QStringLiteral("12:00")},
                                      {QStringLiteral("14:00"), QStringLiteral("18:00")}};
        // mid cuts the list to the length given by the row: 0 leaves it empty, 1 keeps the morning
        // and 2 keeps both ranges.
        QCOMPARE(WeekDaySchedule(3, enabled, ranges.mid(0, rangeCount)).summary(), summary);
    }

    void weekdaysCarryTheirSpanishNamesThroughCopies()
    {
        const QStringList names{"Lunes", "Martes", "Miércoles", "Jueves", "Viernes", "Sábado", "Domingo"};
        // Weekdays run from 1 for Monday to 7 for Sunday, while the list of names starts at index
        // 0, hence the minus one.
        for (int weekday = 1; weekday <= 7; ++weekday)
            QCOMPARE(WeekDaySchedule(weekday, false, {}).label(), names.at(weekday - 1));
        // Only the flag and the ranges are replaced. The weekday, and with it the label, has to
        // come from the original.
        const WeekDaySchedule copy = WeekDaySchedule(6, false, {}).copyWith(true, {{"09:00", "12:00"}});
        QCOMPARE(copy.weekday(), 6);
        QCOMPARE(copy.label(), QStringLiteral("Sábado"));
        QVERIFY(copy.enabled());
        QCOMPARE(copy.ranges().size(), 1);
    }

    void numberLabels()
    {
        // Zero and negative numbers give no label at all instead of an empty one; from 1 on, the
        // number follows a hash sign.
        for (const auto &[number, label] : QList<std::pair<int, std::optional<QString>>>{
                 {-1, std::nullopt}, {0, std::nullopt}, {1, QStringLiteral("#1")}, {12, QStringLiteral("#12")}}) {
            // Declared inside the loop so that each pass starts from fresh fields and differs only
            // in its number.
            StaffAppointmentRow::Fields row;
            row.number = number;
            QCOMPARE(StaffAppointmentRow(row).numberLabel(), label);
        }
    }

    void dayInputsWriteDateFirstAndPadTheYear()
    {
        // The fields are filled by position. The two flags differ on purpose-relevant values, true
        // and false, so swapping them would change the output. The year 987 has three digits and
        // must be padded to 0987 to keep the four-digit date form.
        const StaffDayAvailabilityInput input{QDate(987, 3, 5), true, false, {"09:00", "10:00"}};
        QCOMPARE(textOf(input.toJson()),
                 QByteArray(R"({"date":"0987-03-05","enabled":true,"repeatWeekly":false,"hours":["09:00","10:00"]})"));
    }
};

QTEST_GUILESS_MAIN(TestStaffAgendaRecords)
#include "test_staff_agenda_records.moc"
