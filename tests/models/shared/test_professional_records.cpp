/*
 * Checks how professionals, practices, time slots and available days are read from JSON, written
 * back, compared, hashed and printed. The constants give one full JSON object for each kind of
 * record, and kinds() ties the record's name to its type and that object, so a table row can
 * choose a record by name. Most tests take such an object or the minimal professional, change one
 * key and look at the result or at the error. Qt Test runs a slot ending in _data before the test
 * it is named after, and the test fetches its columns by name and type, so the two must agree. The
 * wrong-value and equality tables hand the checking itself to the shared helpers.
 */
#include "models/shared/day_availability_dto.h"
#include "models/shared/practice_dto.h"
#include "models/shared/professional_dto.h"
#include "models/shared/time_slot_dto.h"

#include "support/record_json.h"
#include "support/record_tables.h"

#include <QSet>
#include <QTest>

using core::Json;
using core::JsonFormatError;
using core::JsonTypeError;
using models::DayAvailabilityDto;
using models::PracticeDto;
using models::ProfessionalDto;
using models::TimeSlotDto;
using testing_support::addWrongValueColumns;
using testing_support::addWrongValueRows;
using testing_support::expectEqualityFollowsEveryKey;
using testing_support::expectWrongValueFails;
using testing_support::recordKind;
using testing_support::RecordKinds;
using testing_support::Compared;
using testing_support::expectTypeErrorAt;
using testing_support::jsonOf;
using testing_support::variedObject;
using testing_support::WrongValueRow;
using testing_support::keysOf;
using testing_support::textOf;
using testing_support::withKey;
using testing_support::withoutKey;

namespace {

// The values differ from the defaults a minimal object reads with: AR against UY, status 1 against
// 0, and 3, 60, 12 and 48 against 2, 30, 24 and 24. A reader that skipped a key and used its
// default would therefore change the round trip. The keys stand in the order the writer uses,
// since the round trip compares text.
const QByteArray kFullProfessional = R"({
    "id": "pro-1", "localId": "loc-1", "slug": "ana-perez", "name": "Ana",
    "displayName": "Lic. Ana Pérez", "userId": "user-7", "country": "AR",
    "specialty": "Psicología clínica", "timeZoneId": "America/Argentina/Buenos_Aires",
    "bio": "Terapia cognitiva", "photoUrl": "fotos/ana.png", "status": 1,
    "maxFutureReservationsPerConsumer": 3, "bookingWindowDays": 60, "minAdvanceHours": 12,
    "cancellationCutoffHours": 48})";

// Holds just the required keys: the tests below show that dropping any of the three makes the read
// fail. Everything else has to come from defaults, so a key added here would no longer be tested
// for its default.
const QByteArray kMinimalProfessional = R"({"id": "pro-1", "localId": "loc-1", "name": "Ana"})";

// The two professionals differ and stand in a fixed order, which the order test relies on when it
// swaps them. isActive is false because a practice without the key reads as active. Each call
// builds a new object, so a caller may change its own.
Json fullPractice()
{
    Json practice = jsonOf(R"({"id": "pr-1", "name": "Consultorio Pocitos", "description": "Planta baja",
        "timeZoneId": "America/Montevideo", "isActive": false, "professionals": []})");
    practice["professionals"].push_back(jsonOf(kFullProfessional));
    // The minimal professional is read and written once before it goes in. The writer spells out
    // nulls and defaults, so the raw three-key object would come back with sixteen keys and the
    // practice's text would no longer match its input.
    practice["professionals"].push_back(ProfessionalDto::fromJson(jsonOf(kMinimalProfessional)).toJson());
    return practice;
}

// Both times are already in the form the writer produces, UTC with three decimals and a Z, because
// the round trip compares text. A time without the decimals would name the same instant but fail
// that comparison.
const QByteArray kFullSlot =
    R"({"fromDate": "2025-03-10T13:00:00.000Z", "toDate": "2025-03-10T13:50:00.000Z", "status": 1, "professionalId": "pro-1"})";

// A day is written as midnight without a zone, unlike the slot's times, because it stands for a
// calendar date and not for an instant.
const QByteArray kFullDay = R"({"date": "2025-03-10T00:00:00.000", "freeSlotCount": 4, "isBookable": true})";

// Every record kind this file reads, by name.
const RecordKinds &kinds()
{
    // The table is built on the first call and kept for the rest of the run. Each entry gets the
    // record's type, the name rows use to ask for it, and a function that builds its full object
    // from the constants above.
    static const RecordKinds all{
        recordKind<ProfessionalDto>("ProfessionalDto", [] { return jsonOf(kFullProfessional); }),
        recordKind<PracticeDto>("PracticeDto", [] { return fullPractice(); }),
        recordKind<TimeSlotDto>("TimeSlotDto", [] { return jsonOf(kFullSlot); }),
        recordKind<DayAvailabilityDto>("DayAvailabilityDto", [] { return jsonOf(kFullDay); })};
    return all;
}

// The name has to match one registered in kinds() exactly, because it is the lookup key. Rows pass
// it as a QByteArray for the same reason.
Json fullObject(const QByteArray &record)
{
    return kinds()[record].full();
}

// Reads `object` as `record` and writes it back.
Json roundTrip(const QByteArray &record, const Json &object)
{
    return kinds()[record].roundTrip(object);
}

} // namespace

// The class has no fields, so nothing carries over from one test to the next and the slots can run
// singly or in any order. Each test builds its records from the constants again.
class TestProfessionalRecords : public QObject
{
    Q_OBJECT

private slots:
    void roundTripKeepsEveryKeyInOrder_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QStringList>("keys");
        // The keys are the JSON names in written order. They are not all the names of the getters:
        // the JSON key localId is what the record returns as practiceId().
        QTest::newRow("professional") << QByteArray("ProfessionalDto")
                                      << QStringList{"id", "localId", "slug", "name", "displayName", "userId",
                                                     "country", "specialty", "timeZoneId", "bio", "photoUrl",
                                                     "status", "maxFutureReservationsPerConsumer",
                                                     "bookingWindowDays", "minAdvanceHours",
                                                     "cancellationCutoffHours"};
        QTest::newRow("practice") << QByteArray("PracticeDto")
                                  << QStringList{"id", "name", "description", "timeZoneId", "isActive",
                                                 "professionals"};
        QTest::newRow("slot") << QByteArray("TimeSlotDto")
                              << QStringList{"fromDate", "toDate", "status", "professionalId"};
        QTest::newRow("day") << QByteArray("DayAvailabilityDto")
                             << QStringList{"date", "freeSlotCount", "isBookable"};
    }

    void roundTripKeepsEveryKeyInOrder()
    {
        QFETCH(QByteArray, record);
        QFETCH(QStringList, keys);
        const Json input = fullObject(record);
        const Json written = roundTrip(record, input);
        // The first check holds the written order against the list spelled out in the row, the
        // second holds the values against the input. If a constant above and the writer changed
        // their order together, the text comparison would still pass and just the key list would
        // notice.
        QCOMPARE(keysOf(written), keys);
        QCOMPARE(textOf(written), textOf(input));
    }

    void minimalObjectsReadWithTheirDefaults()
    {
        const ProfessionalDto p = ProfessionalDto::fromJson(jsonOf(kMinimalProfessional));
        QCOMPARE(p.id(), QString("pro-1"));
        QCOMPARE(p.practiceId(), QString("loc-1"));
        QCOMPARE(p.name(), QString("Ana"));
        // slug and the optional texts treat a missing key differently. slug reads as empty text
        // and is written as "", while displayName and photoUrl read as no value and are written as
        // null.
        QCOMPARE(p.slug(), QString());
        QCOMPARE(p.country(), QString("UY"));
        QCOMPARE(p.status(), 0);
        QCOMPARE(p.maxFutureReservationsPerConsumer(), 2);
        QCOMPARE(p.bookingWindowDays(), 30);
        QCOMPARE(p.minAdvanceHours(), 24);
        QCOMPARE(p.cancellationCutoffHours(), 24);
        QVERIFY(!p.displayName() && !p.userId() && !p.specialty() && !p.timeZoneId() && !p.bio() && !p.photoUrl());
        // Absent values are written as null, defaults as their value.
        const Json written = p.toJson();
        QVERIFY(written.at("displayName").is_null());
        QVERIFY(written.at("photoUrl").is_null());
        QCOMPARE(textOf(written.at("slug")), QByteArray(R"("")"));
        QCOMPARE(textOf(written.at("bookingWindowDays")), QByteArray("30"));

        const PracticeDto practice = PracticeDto::fromJson(jsonOf(R"({"id": "pr-1", "name": "Centro"})"));
        QVERIFY(practice.isActive());
        QVERIFY(practice.professionals().isEmpty());
        QVERIFY(!practice.description() && !practice.timeZoneId());
        // A practice without the key has an empty list, and the writer still gives an array
        // instead of null or no key at all.
        QVERIFY(practice.toJson().at("professionals").is_array());

        const TimeSlotDto slot = TimeSlotDto::fromJson(jsonOf(
            R"({"fromDate": "2025-03-10T13:00:00Z", "toDate": "2025-03-10T13:50:00Z"})"));
        // The object has no status key, so this is the default, and a slot with status 0 counts as
        // free.
        QCOMPARE(slot.status(), 0);
        QVERIFY(slot.isFree());
        QVERIFY(!slot.professionalId());

        const DayAvailabilityDto day = DayAvailabilityDto::fromJson(jsonOf(R"({"date": "2025-03-10"})"));
        QCOMPARE(day.freeSlotCount(), 0);
        QVERIFY(!day.isBookable());
    }

    void nullAndMissingFallBackToTheDefaultButPresentValuesWin_data()
    {
        QTest::addColumn<QByteArray>("valueText"); // "" means the key is missing
        QTest::addColumn<int>("bookingWindowDays");
        QTest::newRow("missing") << QByteArray() << 30;
        QTest::newRow("null") << QByteArray("null") << 30;
        // Zero is a value like any other. A reader that tested the number for truth instead of
        // testing the key for presence would turn 0 into 30 here.
        QTest::newRow("zero") << QByteArray("0") << 0;
        QTest::newRow("real truncates") << QByteArray("14.9") << 14;
        // The fraction is cut off, not rounded or floored: 14.9 gives 14 where rounding would give
        // 15, and -3.7 gives -3 where a floor would give -4. Negative numbers are not rejected by
        // the read.
        QTest::newRow("negative real truncates toward zero") << QByteArray("-3.7") << -3;
    }

    void nullAndMissingFallBackToTheDefaultButPresentValuesWin()
    {
        QFETCH(QByteArray, valueText);
        QFETCH(int, bookingWindowDays);
        // An empty valueText leaves the minimal object as it is, so the key is missing. The null
        // row is not empty, it holds the text null, and so it takes the other branch and adds the
        // key with a JSON null.
        const Json object = valueText.isEmpty() ? jsonOf(kMinimalProfessional)
                                                : withKey(jsonOf(kMinimalProfessional), "bookingWindowDays", valueText);
        QCOMPARE(ProfessionalDto::fromJson(object).bookingWindowDays(), bookingWindowDays);
    }

    void practiceActivityDefaultsToActive_data()
    {
        QTest::addColumn<QByteArray>("valueText");
        QTest::addColumn<bool>("isActive");
        // Missing and null both read as active, so of these values just an explicit false makes a
        // practice inactive.
        QTest::newRow("missing") << QByteArray() << true;
        QTest::newRow("null") << QByteArray("null") << true;
        QTest::newRow("false") << QByteArray("false") << false;
        QTest::newRow("true") << QByteArray("true") << true;
    }

    void practiceActivityDefaultsToActive()
    {
        QFETCH(QByteArray, valueText);
        QFETCH(bool, isActive);
        Json object = jsonOf(R"({"id": "pr-1", "name": "Centro"})");
        if (!valueText.isEmpty())
            object = withKey(object, "isActive", valueText);
        QCOMPARE(PracticeDto::fromJson(object).isActive(), isActive);
    }

    void aValueOfTheWrongKindFailsTheWholeRead_data()
    {
        // The columns are declared by the shared helper. Rows streamed by hand below must give the
        // same values in the same order, three byte arrays and then a QString, because Qt Test
        // checks each value against its column's type.
        addWrongValueColumns();

        // One value of the wrong kind for each key of a professional, given as JSON text: "1" is a
        // number, while "\"1\"" is a string. A number in quotes has to fail for status, not be
        // converted. The keys are all at the top level, so the expected error path is the key
        // itself.
        const QList<std::pair<const char *, const char *>> professional = {
            {"id", "5"},
            {"localId", "true"},
            {"slug", "1"},
            {"name", "[]"},
            {"displayName", "2"},
            {"userId", "{}"},
            {"country", "1"},
            {"specialty", "false"},
            {"timeZoneId", "-3"},
            {"bio", "[\"a\"]"},
            {"photoUrl", "1"},
            {"status", "\"1\""},
            {"maxFutureReservationsPerConsumer", "\"2\""},
            {"bookingWindowDays", "true"},
            {"minAdvanceHours", "\"24\""},
            {"cancellationCutoffHours", "[]"},
        };
        for (const auto &[key, value] : professional)
            QTest::addRow("professional %s", key) << QByteArray("ProfessionalDto") << QByteArray(key)
                                                  << QByteArray(value) << QString::fromLatin1(key);
        // These keys have no default, so both a missing key and an explicit null must fail. The
        // empty byte array stands for the missing key and the text null for the key that is there.
        for (const char *key : {"id", "localId", "name"}) {
            QTest::addRow("professional %s missing", key)
                << QByteArray("ProfessionalDto") << QByteArray(key) << QByteArray() << QString::fromLatin1(key);
            QTest::addRow("professional %s null", key)
                << QByteArray("ProfessionalDto") << QByteArray(key) << QByteArray("null") << QString::fromLatin1(key);
        }

        // Each row gives record, key, JSON text and expected error path, with nullptr where there
        // is no value text. Inside a list the path carries the index: [1] fails at
        // professionals[0], and an element without a name fails at professionals[0].name. Booleans
        // are strict as well, so neither 1 nor the text "true" is accepted for isActive.
        const QList<WrongValueRow> others = {
            {"PracticeDto", "id", "1", "id"},
            {"PracticeDto", "id", nullptr, "id"},
            {"PracticeDto", "name", nullptr, "name"},
            {"PracticeDto", "name", "true", "name"},
            {"PracticeDto", "description", "1", "description"},
            {"PracticeDto", "timeZoneId", "{}", "timeZoneId"},
            {"PracticeDto", "isActive", "1", "isActive"},
            {"PracticeDto", "isActive", "\"true\"", "isActive"},
            {"PracticeDto", "professionals", "{}", "professionals"},
            {"PracticeDto", "professionals", "[1]", "professionals[0]"},
            {"PracticeDto", "professionals", R"([{"id": "p", "localId": "l"}])", "professionals[0].name"},
            {"TimeSlotDto", "fromDate", nullptr, "fromDate"},
            {"TimeSlotDto", "fromDate", "1741611600000", "fromDate"},
            {"TimeSlotDto", "toDate", "null", "toDate"},
            {"TimeSlotDto", "toDate", "true", "toDate"},
            {"TimeSlotDto", "status", "\"0\"", "status"},
            {"TimeSlotDto", "status", "false", "status"},
            {"TimeSlotDto", "professionalId", "7", "professionalId"},
            {"DayAvailabilityDto", "date", nullptr, "date"},
            {"DayAvailabilityDto", "date", "20250310", "date"},
            {"DayAvailabilityDto", "freeSlotCount", "\"4\"", "freeSlotCount"},
            {"DayAvailabilityDto", "isBookable", "1", "isBookable"},
        };
        addWrongValueRows(others);
    }

    void aValueOfTheWrongKindFailsTheWholeRead()
    {
        // The helper is given just the record kinds, so it takes the row's values from the current
        // test data itself.
        expectWrongValueFails(kinds());
    }

    void unparsableDatesFailAsFormatErrors_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("valueText");
        // These values are JSON strings, the right kind for a date, so the failure has to come
        // from parsing their text. The rows try a plain word, month 13 and a day-first date with
        // slashes.
        QTest::newRow("slot start") << QByteArray("TimeSlotDto") << QByteArray("fromDate") << QByteArray("\"mañana\"");
        QTest::newRow("slot end") << QByteArray("TimeSlotDto") << QByteArray("toDate")
                                  << QByteArray("\"2025-13-10T10:00:00Z\"");
        QTest::newRow("day") << QByteArray("DayAvailabilityDto") << QByteArray("date") << QByteArray("\"10/03/2025\"");
    }

    void unparsableDatesFailAsFormatErrors()
    {
        QFETCH(QByteArray, record);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, valueText);
        // The changed object is built from the full one, so the date is the one thing in it that
        // can fail. Naming JsonFormatError keeps this case apart from the wrong-kind errors tested
        // above.
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, roundTrip(record, withKey(fullObject(record), key, valueText)));
    }

    void slotInstantsAreUtcWhateverTheTextSays_data()
    {
        QTest::addColumn<QByteArray>("fromText");
        // All four texts mean 13:00 UTC. Text without a zone is taken as UTC and not as the
        // machine's local time, and 10:00 at offset -03:00 becomes 13:00 by adding the three
        // hours.
        QTest::newRow("zone designator") << QByteArray("2025-03-10T13:00:00Z");
        QTest::newRow("no zone reads as UTC") << QByteArray("2025-03-10T13:00:00");
        QTest::newRow("offset") << QByteArray("2025-03-10T10:00:00-03:00");
        QTest::newRow("fraction") << QByteArray("2025-03-10T13:00:00.0000000");
    }

    void slotInstantsAreUtcWhateverTheTextSays()
    {
        QFETCH(QByteArray, fromText);
        // withKey takes JSON text, so the quotes are added here to make the row's value a string.
        const Json object = withKey(jsonOf(kFullSlot), "fromDate", "\"" + fromText + "\"");
        const TimeSlotDto slot = TimeSlotDto::fromJson(object);
        QCOMPARE(slot.fromDate(), QDateTime(QDate(2025, 3, 10), QTime(13, 0), Qt::UTC));
        QCOMPARE(textOf(slot.toJson().at("fromDate")), QByteArray(R"("2025-03-10T13:00:00.000Z")"));
        // The same moment read from any of these texts is the same slot.
        QCOMPARE(slot, TimeSlotDto::fromJson(jsonOf(kFullSlot)));
        // Equal slots have to hash alike or a QSet could hold the same slot twice. The hash must
        // therefore come from the instant and not from the text it was read from.
        QCOMPARE(slot.hash(), TimeSlotDto::fromJson(jsonOf(kFullSlot)).hash());
    }

    void aDayKeepsOnlyItsCalendarDate_data()
    {
        QTest::addColumn<QByteArray>("dateText");
        // The date is kept as written, without any change of zone. The 23:30Z row shows why that
        // matters: moved to a zone one hour ahead of UTC it would be 00:30 on 11 March, and the
        // day would be wrong.
        QTest::newRow("date") << QByteArray("2025-03-10");
        QTest::newRow("date-time") << QByteArray("2025-03-10T13:00:00");
        QTest::newRow("late UTC date-time stays on its day") << QByteArray("2025-03-10T23:30:00Z");
        QTest::newRow("written form") << QByteArray("2025-03-10T00:00:00.000");
    }

    void aDayKeepsOnlyItsCalendarDate()
    {
        QFETCH(QByteArray, dateText);
        const DayAvailabilityDto day = DayAvailabilityDto::fromJson(withKey(jsonOf(kFullDay), "date", "\"" + dateText + "\""));
        QCOMPARE(day.date(), QDate(2025, 3, 10));
        QCOMPARE(textOf(day.toJson().at("date")), QByteArray(R"("2025-03-10T00:00:00.000")"));
    }

    void equalityCoversEveryFieldAndHashesFollowIt_data()
    {
        // The shared helper receives no more than kinds(), so it has to fetch these columns by
        // name. Renaming one here means changing the helper too.
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("otherValue");
        // Every value differs from the one in the full object, so each changed record must be
        // unequal to the full one. There is one row for each key of each record; a new key needs
        // its own row to be covered. The null rows set a missing value against a text, and the bio
        // row sets an empty text against a filled one.
        const QList<std::tuple<const char *, const char *, const char *>> changes = {
            {"ProfessionalDto", "id", "\"pro-2\""},
            {"ProfessionalDto", "localId", "\"loc-2\""},
            {"ProfessionalDto", "slug", "\"otra\""},
            {"ProfessionalDto", "name", "\"Bea\""},
            {"ProfessionalDto", "displayName", "null"},
            {"ProfessionalDto", "userId", "\"user-8\""},
            {"ProfessionalDto", "country", "\"UY\""},
            {"ProfessionalDto", "specialty", "\"Psiquiatría\""},
            {"ProfessionalDto", "timeZoneId", "\"America/Montevideo\""},
            {"ProfessionalDto", "bio", "\"\""},
            {"ProfessionalDto", "photoUrl", "null"},
            {"ProfessionalDto", "status", "2"},
            {"ProfessionalDto", "maxFutureReservationsPerConsumer", "4"},
            {"ProfessionalDto", "bookingWindowDays", "61"},
            {"ProfessionalDto", "minAdvanceHours", "13"},
            {"ProfessionalDto", "cancellationCutoffHours", "47"},
            {"PracticeDto", "id", "\"pr-2\""},
            {"PracticeDto", "name", "\"Centro\""},
            {"PracticeDto", "description", "null"},
            {"PracticeDto", "timeZoneId", "\"America/Argentina/Cordoba\""},
            {"PracticeDto", "isActive", "true"},
            {"PracticeDto", "professionals", "[]"},
            {"TimeSlotDto", "fromDate", "\"2025-03-10T13:10:00Z\""},
            {"TimeSlotDto", "toDate", "\"2025-03-10T14:00:00Z\""},
            {"TimeSlotDto", "status", "0"},
            {"TimeSlotDto", "professionalId", "\"pro-2\""},
            {"DayAvailabilityDto", "date", "\"2025-03-11\""},
            {"DayAvailabilityDto", "freeSlotCount", "5"},
            {"DayAvailabilityDto", "isBookable", "false"},
        };
        for (const auto &[record, key, value] : changes)
            QTest::addRow("%s %s", record, key) << QByteArray(record) << QByteArray(key) << QByteArray(value);
    }

    void equalityCoversEveryFieldAndHashesFollowIt()
    {
        expectEqualityFollowsEveryKey(kinds());
    }

    void practicesCompareTheirProfessionalsInOrder()
    {
        Json swapped = fullPractice();
        // Both practices hold the same two professionals, so a comparison that ignored their order
        // would call them equal.
        std::swap(swapped["professionals"][0], swapped["professionals"][1]);
        QVERIFY(PracticeDto::fromJson(swapped) != PracticeDto::fromJson(fullPractice()));
        // Unequal records may share a hash in general. Asking for different hashes for this pair
        // rules out a hash that mixes the list without regard to order.
        QVERIFY(PracticeDto::fromJson(swapped).hash() != PracticeDto::fromJson(fullPractice()).hash());
    }

    void slotsWithTheSameTimesButAnotherProfessionalAreNotTheChosenOne()
    {
        const TimeSlotDto chosen = TimeSlotDto::fromJson(jsonOf(kFullSlot));
        const QList<TimeSlotDto> offered = {
            TimeSlotDto::fromJson(withKey(jsonOf(kFullSlot), "professionalId", "\"pro-2\"")),
            TimeSlotDto::fromJson(jsonOf(kFullSlot)),
        };
        // indexOf gives the first equal element. The slot at index 0 has the same times and
        // status, so an answer of 0 would mean that professionalId was left out of the comparison.
        QCOMPARE(offered.indexOf(chosen), 1);
        const QSet<TimeSlotDto> set(offered.begin(), offered.end());
        QCOMPARE(set.size(), 2);
        QVERIFY(set.contains(chosen));
    }

    void recordsAreBuiltDirectlyWithTheSameDefaults()
    {
        // Fields that are not named keep the defaults of the Fields struct, so the comparison ties
        // those defaults to the ones fromJson uses. A default changed on one side alone fails
        // here. Designated initializers must follow the order in which the struct declares its
        // members.
        const ProfessionalDto built(ProfessionalDto::Fields{.id = "pro-1", .practiceId = "loc-1", .name = "Ana"});
        QCOMPARE(built, ProfessionalDto::fromJson(jsonOf(kMinimalProfessional)));
        const PracticeDto practice(PracticeDto::Fields{.id = "pr-1", .name = "Centro"});
        QCOMPARE(practice, PracticeDto::fromJson(jsonOf(R"({"id": "pr-1", "name": "Centro"})")));
    }

    void textFormNamesTheRecordAndEveryField()
    {
        QCOMPARE(TimeSlotDto::fromJson(jsonOf(kFullSlot)).toString(),
                 QString("TimeSlotDto(fromDate: 2025-03-10T13:00:00.000Z, toDate: 2025-03-10T13:50:00.000Z, "
                         "status: 1, professionalId: pro-1)"));
        // The day is printed as a bare date, although its JSON form carries midnight.
        QCOMPARE(DayAvailabilityDto::fromJson(jsonOf(kFullDay)).toString(),
                 QString("DayAvailabilityDto(date: 2025-03-10, freeSlotCount: 4, isBookable: true)"));
        // The printed names are those of the record, so localId appears as practiceId. An empty
        // slug prints as nothing before the comma, whereas an optional text without a value prints
        // as null.
        QCOMPARE(ProfessionalDto::fromJson(jsonOf(kMinimalProfessional)).toString(),
                 QString("ProfessionalDto(id: pro-1, practiceId: loc-1, slug: , name: Ana, displayName: null, "
                         "userId: null, country: UY, specialty: null, timeZoneId: null, bio: null, photoUrl: null, "
                         "status: 0, maxFutureReservationsPerConsumer: 2, bookingWindowDays: 30, "
                         "minAdvanceHours: 24, cancellationCutoffHours: 24)"));
        // Just the start and the end of this long text are compared. The last professional in the
        // list is the minimal one with a cutoff of 24, the first has 48, so the ending also shows
        // that the list is printed in order.
        const QString practice = PracticeDto::fromJson(fullPractice()).toString();
        QVERIFY2(practice.startsWith("PracticeDto(id: pr-1, name: Consultorio Pocitos, description: Planta baja, "
                                     "timeZoneId: America/Montevideo, isActive: false, professionals: "
                                     "[ProfessionalDto(id: pro-1, "),
                 qPrintable(practice));
        QVERIFY(practice.endsWith("cancellationCutoffHours: 24)])"));
    }
};

// Runs the tests with a core application and without a GUI. The class with Q_OBJECT is declared in
// this .cpp, so the moc output has to be included after it.
QTEST_GUILESS_MAIN(TestProfessionalRecords)
#include "test_professional_records.moc"
