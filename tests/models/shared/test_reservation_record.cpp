/*
 * Checks how a ReservationDto is read from JSON, written back, copied with one field changed,
 * compared, hashed and printed. The tests start from one of two JSON texts, one with every key and
 * one with just the required four, or from a record built directly, and many of them vary a single
 * key before reading. A read is then judged by the getters, by the exact text written back, or by
 * the kind and path of the error. Expected values are parsed anew for each use, and the shared
 * constants and the table of copy functions are never changed, so the tests do not depend on their
 * order.
 */
#include "models/shared/reservation_dto.h"

#include "support/record_json.h"
#include "support/record_tables.h"

#include <QSet>
#include <QTest>

#include <functional>

using core::Json;
using core::JsonFormatError;
using core::JsonTypeError;
using models::Modality;
using models::PaymentMethod;
using models::PracticeDto;
using models::ProfessionalDto;
using models::RecurrenceCadence;
using models::ReservationDto;
using models::ReservationStatus;
using testing_support::addWrongValueRows;
using testing_support::expectTypeErrorAt;
using testing_support::jsonOf;
using testing_support::variedObject;
using testing_support::WrongValueRow;
using testing_support::keysOf;
using testing_support::textOf;
using testing_support::withKey;
using testing_support::withoutKey;

namespace {

// An appointment as the paged reservation list sends it, every key present and
// in the canonical written form, so reading and writing it gives the same text.
const QByteArray kFull = R"({
    "id": "res-1", "localId": "loc-1",
    "startDate": "2025-03-10T13:00:00.000Z", "endDate": "2025-03-10T13:50:00.000Z",
    "status": 2, "patientName": "Lucía Fernández", "pacienteId": "pac-1",
    "professionalId": "pro-1", "serviceProviderId": "sp-1", "number": 12, "modality": 1,
    "price": 2500.5, "depositAmount": 500.0, "isManual": true,
    "patientNote": "Prefiero la tarde", "statusMessage": "Confirmada por la profesional",
    "paymentMethod": 2, "localDate": "2025-03-10T00:00:00.000", "localStart": "10:00", "localEnd": "10:50",
    "cadence": 1, "seriesWeekday": 1, "seriesId": "ser-1",
    "practice": {"id": "pr-1", "name": "Consultorio Pocitos", "description": null,
                 "timeZoneId": "America/Montevideo", "isActive": true, "professionals": []},
    "professional": {"id": "pro-1", "localId": "loc-1", "slug": "ana", "name": "Ana", "displayName": null,
                     "userId": "user-1", "country": "UY", "specialty": null, "timeZoneId": "America/Montevideo",
                     "bio": null, "photoUrl": null, "status": 0, "maxFutureReservationsPerConsumer": 2,
                     "bookingWindowDays": 30, "minAdvanceHours": 24, "cancellationCutoffHours": 24}})";

// The four keys that must be present. The dates have no milliseconds here, so unlike kFull this
// text is not written back as it was read: 13:00:00Z comes out as 13:00:00.000Z.
const QByteArray kMinimal =
    R"({"id": "res-1", "startDate": "2025-03-10T13:00:00Z", "endDate": "2025-03-10T13:50:00Z", "status": 2})";

// The exact order in which toJson() has to emit the keys, which is also their order in kFull. A
// new or moved key has to change in both places, or the round trip test fails.
const QStringList kWireKeys = {
    "id", "localId", "startDate", "endDate", "status", "patientName", "pacienteId", "professionalId",
    "serviceProviderId", "number", "modality", "price", "depositAmount", "isManual", "patientNote",
    "statusMessage", "paymentMethod", "localDate", "localStart", "localEnd", "cadence", "seriesWeekday",
    "seriesId", "practice", "professional"};

// Parses the text on each call, so a test can compare a record it has worked on with a second one
// that nothing has touched.
ReservationDto full()
{
    return ReservationDto::fromJson(jsonOf(kFull));
}

// Reads kMinimal with one key set, whether or not kMinimal already has it; the other optional
// fields keep their defaults. valueText is JSON source, so a string value brings its own quotes.
// Errors from the read pass through to the caller, which unparsableDatesFail relies on.
ReservationDto readWith(const QByteArray &key, const QByteArray &valueText)
{
    return ReservationDto::fromJson(withKey(jsonOf(kMinimal), key, valueText));
}

// One copy-with per field: the wire key it shows under and a value other than
// the one of kFull.
struct Replacement {
    // The key as it stands in the JSON, which can differ from the name of the copy function:
    // localId goes with withPracticeId, patientName with withOwnerName and cadence with
    // withRecurrenceCadence.
    const char *key;
    // Takes the record as const and returns a new one, so the same original can be compared with
    // the result afterwards.
    std::function<ReservationDto(const ReservationDto &)> apply;
};

// One table serves both the slot that makes the rows and the slot that runs them, so a row number
// means the same entry in both. A field without an entry here is not covered by the copy test.
const QList<Replacement> &replacements()
{
    // Built on the first call and kept until the program ends, which keeps the returned reference
    // valid.
    static const QList<Replacement> table = {
        {"id", [](const ReservationDto &r) { return r.withId("res-2"); }},
        {"localId", [](const ReservationDto &r) { return r.withPracticeId("loc-2"); }},
        {"startDate", [](const ReservationDto &r) { return r.withStartDate(r.startDate().addSecs(600)); }},
        {"endDate", [](const ReservationDto &r) { return r.withEndDate(r.endDate().addSecs(600)); }},
        {"status", [](const ReservationDto &r) { return r.withStatus(ReservationStatus::unpaidRequest); }},
        {"patientName", [](const ReservationDto &r) { return r.withOwnerName(std::nullopt); }},
        {"pacienteId", [](const ReservationDto &r) { return r.withPacienteId(QString("pac-2")); }},
        {"professionalId", [](const ReservationDto &r) { return r.withProfessionalId(std::nullopt); }},
        {"serviceProviderId", [](const ReservationDto &r) { return r.withServiceProviderId(QString("sp-2")); }},
        {"number", [](const ReservationDto &r) { return r.withNumber(13); }},
        {"modality", [](const ReservationDto &r) { return r.withModality(Modality::inPerson); }},
        {"price", [](const ReservationDto &r) { return r.withPrice(3000.0); }},
        {"depositAmount", [](const ReservationDto &r) { return r.withDepositAmount(0.0); }},
        {"isManual", [](const ReservationDto &r) { return r.withIsManual(false); }},
        {"patientNote", [](const ReservationDto &r) { return r.withPatientNote(std::nullopt); }},
        {"statusMessage", [](const ReservationDto &r) { return r.withStatusMessage(QString("Reprogramada")); }},
        {"paymentMethod", [](const ReservationDto &r) { return r.withPaymentMethod(PaymentMethod::online); }},
        {"localDate", [](const ReservationDto &r) { return r.withLocalDate(std::nullopt); }},
        {"localStart", [](const ReservationDto &r) { return r.withLocalStart(QString("11:00")); }},
        {"localEnd", [](const ReservationDto &r) { return r.withLocalEnd(std::nullopt); }},
        {"cadence", [](const ReservationDto &r) { return r.withRecurrenceCadence(RecurrenceCadence::monthly); }},
        {"seriesWeekday", [](const ReservationDto &r) { return r.withSeriesWeekday(std::nullopt); }},
        {"seriesId", [](const ReservationDto &r) { return r.withSeriesId(QString("ser-2")); }},
        {"practice", [](const ReservationDto &r) { return r.withPractice(std::nullopt); }},
        {"professional",
         [](const ReservationDto &r) {
             // The new professional has the id pro-2 while the record's own professionalId stays
             // pro-1. The test demands exactly that: replacing the nested record must leave the
             // separate id key alone.
             return r.withProfessional(ProfessionalDto(ProfessionalDto::Fields{.id = "pro-2", .practiceId = "loc-1", .name = "Bea"}));
         }},
    };
    return table;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data is not a test itself:
// it fills the table for the slot of the same name, which then runs once per row and picks up its
// values with QFETCH under the column names.
class TestReservationRecord : public QObject
{
    Q_OBJECT

private slots:
    void roundTripKeepsEveryKeyInOrder()
    {
        // The checks go from coarse to fine: first the keys and their order, then the whole text,
        // then a second read. A missing key is thus reported as a short list and not as a
        // difference between two long texts.
        const Json written = full().toJson();
        QCOMPARE(keysOf(written), kWireKeys);
        // kFull is parsed and written again before the comparison, which removes its line breaks
        // and spacing. What remains is the order of keys, the values and the form of numbers, so
        // 500.0 must not turn into 500.
        QCOMPARE(textOf(written), textOf(jsonOf(kFull)));
        QCOMPARE(ReservationDto::fromJson(written), full());
    }

    // Pins the default of every optional field. The enums and numbers fall back to the value with
    // code 0, and most texts and the nested records are absent.
    void onlyTheFourRequiredKeysReadWithTheDefaults()
    {
        const ReservationDto r = ReservationDto::fromJson(jsonOf(kMinimal));
        QCOMPARE(r.id(), QString("res-1"));
        QCOMPARE(r.startDate(), QDateTime(QDate(2025, 3, 10), QTime(13, 0), Qt::UTC));
        QCOMPARE(r.endDate(), QDateTime(QDate(2025, 3, 10), QTime(13, 50), Qt::UTC));
        QCOMPARE(r.status(), ReservationStatus::confirmed);
        // A missing localId reads as an empty string and not as an absent value, unlike the other
        // optional texts below.
        QCOMPARE(r.practiceId(), QString(""));
        QCOMPARE(r.number(), 0);
        QCOMPARE(r.modality(), Modality::inPerson);
        QCOMPARE(r.price(), 0.0);
        QCOMPARE(r.depositAmount(), 0.0);
        QCOMPARE(r.isManual(), false);
        QCOMPARE(r.paymentMethod(), PaymentMethod::notRecorded);
        QCOMPARE(r.recurrenceCadence(), RecurrenceCadence::once);
        // These getters return optionals, so the test is for presence: an empty string or a
        // weekday of 0 would count as present and fail here.
        QVERIFY(!r.ownerName() && !r.pacienteId() && !r.professionalId() && !r.serviceProviderId());
        QVERIFY(!r.patientNote() && !r.statusMessage() && !r.localDate() && !r.localStart() && !r.localEnd());
        QVERIFY(!r.seriesWeekday() && !r.seriesId() && !r.practice() && !r.professional());

        // Written back: every key, absent values as null, money as reals.
        const Json written = r.toJson();
        QCOMPARE(keysOf(written), kWireKeys);
        // The full text is compared because the values alone would not show whether a price of
        // zero is written as 0.0 or 0, or whether an absent key is written as null or left out.
        QCOMPARE(textOf(written),
                 QByteArray(R"({"id":"res-1","localId":"","startDate":"2025-03-10T13:00:00.000Z",)"
                            R"("endDate":"2025-03-10T13:50:00.000Z","status":2,"patientName":null,"pacienteId":null,)"
                            R"("professionalId":null,"serviceProviderId":null,"number":0,"modality":0,"price":0.0,)"
                            R"("depositAmount":0.0,"isManual":false,"patientNote":null,"statusMessage":null,)"
                            R"("paymentMethod":0,"localDate":null,"localStart":null,"localEnd":null,"cadence":0,)"
                            R"("seriesWeekday":null,"seriesId":null,"practice":null,"professional":null})"));
    }

    // Each row sets or omits one key and gives the text expected for that key after reading and
    // writing. Null and a missing key must have the same effect, while a value that merely looks
    // empty, such as 0 or an empty string, must survive.
    void nullAndMissingGiveTheDefaultPresentValuesWin_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("valueText"); // "" leaves the key out
        QTest::addColumn<QByteArray>("written");   // the value written back
        QTest::newRow("localId null is empty") << QByteArray("localId") << QByteArray("null") << QByteArray(R"("")");
        QTest::newRow("localId missing is empty") << QByteArray("localId") << QByteArray() << QByteArray(R"("")");
        QTest::newRow("seriesWeekday missing stays absent") << QByteArray("seriesWeekday") << QByteArray() << QByteArray("null");
        QTest::newRow("seriesWeekday null stays absent") << QByteArray("seriesWeekday") << QByteArray("null") << QByteArray("null");
        // Tells a stored 0 from an absent weekday: 0 is written back as 0, where null and a
        // missing key give null.
        QTest::newRow("seriesWeekday 0 is kept") << QByteArray("seriesWeekday") << QByteArray("0") << QByteArray("0");
        QTest::newRow("number null is 0") << QByteArray("number") << QByteArray("null") << QByteArray("0");
        QTest::newRow("isManual null is false") << QByteArray("isManual") << QByteArray("null") << QByteArray("false");
        QTest::newRow("price null is 0") << QByteArray("price") << QByteArray("null") << QByteArray("0.0");
        // An integer in the JSON is accepted for a money field but becomes a real, so 4500 is
        // written back as 4500.0.
        QTest::newRow("whole price is a real") << QByteArray("price") << QByteArray("4500") << QByteArray("4500.0");
        QTest::newRow("patientName empty is kept") << QByteArray("patientName") << QByteArray(R"("")") << QByteArray(R"("")");
        QTest::newRow("practice null is absent") << QByteArray("practice") << QByteArray("null") << QByteArray("null");
        QTest::newRow("cadence null is once") << QByteArray("cadence") << QByteArray("null") << QByteArray("0");
    }

    void nullAndMissingGiveTheDefaultPresentValuesWin()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, valueText);
        QFETCH(QByteArray, written);
        // variedObject is used instead of readWith because some rows leave the key out, which an
        // empty valueText stands for.
        const Json object = variedObject(jsonOf(kMinimal), key, valueText);
        QCOMPARE(textOf(ReservationDto::fromJson(object).toJson().at(key.toStdString())), written);
    }

    // Integer and enum fields accept a JSON number with a fraction and drop the fraction. The
    // expected text has no decimal point, so 3.0 must come back as 3.
    void integersAreTruncatedTowardZero_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("valueText");
        QTest::addColumn<QByteArray>("written");
        // Rounding to the nearest integer would give 3 here and change the status.
        QTest::newRow("status 2.9") << QByteArray("status") << QByteArray("2.9") << QByteArray("2");
        QTest::newRow("seriesWeekday 3.0") << QByteArray("seriesWeekday") << QByteArray("3.0") << QByteArray("3");
        QTest::newRow("number 7.9") << QByteArray("number") << QByteArray("7.9") << QByteArray("7");
        // The negative case separates truncation from rounding down: -1.5 gives -1, where a floor
        // would give -2.
        QTest::newRow("number -1.5") << QByteArray("number") << QByteArray("-1.5") << QByteArray("-1");
        QTest::newRow("modality 1.7") << QByteArray("modality") << QByteArray("1.7") << QByteArray("1");
        QTest::newRow("cadence 2.2") << QByteArray("cadence") << QByteArray("2.2") << QByteArray("2");
        QTest::newRow("paymentMethod 0.5") << QByteArray("paymentMethod") << QByteArray("0.5") << QByteArray("0");
    }

    void integersAreTruncatedTowardZero()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, valueText);
        QFETCH(QByteArray, written);
        QCOMPARE(textOf(readWith(key, valueText).toJson().at(key.toStdString())), written);
    }

    // Each row breaks one key and names the path that the error must report. No value is converted
    // from another kind: a quoted number is not a number, 1 is not a boolean and true is not a
    // code.
    void aValueOfTheWrongKindFailsTheWholeRead_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("valueText"); // "" removes the key
        QTest::addColumn<QString>("errorPath");
        // Keys appear twice where two kinds of wrong value are worth telling apart, such as a list
        // and a string for practice. The last row is a number, but 1e12 is far above 2147483647,
        // the largest 32-bit int, and must be refused rather than cut down.
        const QList<std::pair<const char *, const char *>> wrong = {
            {"id", "5"},
            {"localId", "1"},
            {"startDate", "1741611600000"},
            {"endDate", "true"},
            {"status", "\"2\""},
            {"status", "true"},
            {"patientName", "3"},
            {"pacienteId", "false"},
            {"professionalId", "[]"},
            {"serviceProviderId", "{}"},
            {"number", "\"12\""},
            {"modality", "true"},
            {"price", "\"2500\""},
            {"depositAmount", "false"},
            {"isManual", "1"},
            {"patientNote", "1"},
            {"statusMessage", "[\"x\"]"},
            {"paymentMethod", "\"1\""},
            {"localDate", "20250310"},
            {"localStart", "9"},
            {"localEnd", "{}"},
            {"cadence", "\"1\""},
            {"seriesWeekday", "true"},
            {"seriesId", "1"},
            {"practice", "[]"},
            {"practice", "\"pr-1\""},
            {"professional", "1"},
            {"number", "1e12"},
        };
        for (const auto &[key, value] : wrong)
            QTest::addRow("%s %s", key, value) << QByteArray(key) << QByteArray(value) << QString::fromLatin1(key);
        // For the four required keys a null is as bad as a missing key, whereas the optional keys
        // take their default in both cases.
        for (const char *key : {"id", "startDate", "endDate", "status"}) {
            QTest::addRow("%s missing", key) << QByteArray(key) << QByteArray() << QString::fromLatin1(key);
            QTest::addRow("%s null", key) << QByteArray(key) << QByteArray("null") << QString::fromLatin1(key);
        }
        // Nested records fail with the path inside them.
        QTest::newRow("practice without name") << QByteArray("practice") << QByteArray(R"({"id": "pr-1"})")
                                               << QString("practice.name");
        // The other keys of this professional are valid, so the quoted status is the value that
        // has to be reported, with the outer key in front of the inner one.
        QTest::newRow("professional with a bad status")
            << QByteArray("professional") << QByteArray(R"({"id": "p", "localId": "l", "name": "n", "status": "1"})")
            << QString("professional.status");
    }

    void aValueOfTheWrongKindFailsTheWholeRead()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, valueText);
        QFETCH(QString, errorPath);
        // Starts from kFull so that every other key is present and valid. The error can then come
        // only from the key of the row.
        const Json object = variedObject(jsonOf(kFull), key, valueText);
        expectTypeErrorAt([&] { ReservationDto::fromJson(object); }, errorPath);
    }

    // These values are strings, the right JSON kind for a date, but their content cannot be read
    // as one. That is reported as JsonFormatError, not as the JsonTypeError of the wrong-kind
    // rows.
    void unparsableDatesFail_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("valueText");
        QTest::newRow("start") << QByteArray("startDate") << QByteArray(R"("mañana a las diez")");
        QTest::newRow("end month 13") << QByteArray("endDate") << QByteArray(R"("2025-13-10T10:00:00Z")");
        // An instant needs a time of day. The same text is accepted for localDate, which needs
        // only the day.
        QTest::newRow("date only is no instant") << QByteArray("startDate") << QByteArray(R"("2025-03-10")");
        QTest::newRow("local date") << QByteArray("localDate") << QByteArray(R"("10/03/2025")");
    }

    void unparsableDatesFail()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, valueText);
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, readWith(key, valueText));
    }

    // Feeds one text without a zone to both kinds of date field. startDate takes it as 13:00 UTC,
    // and localDate keeps the day and drops the time.
    void aZoneLessTextIsUtcAsAnInstantAndACalendarDayAsLocalDate()
    {
        const QByteArray text = R"("2025-03-10T13:00:00")";
        const ReservationDto r = ReservationDto::fromJson(
            withKey(withKey(jsonOf(kMinimal), "startDate", text), "localDate", text));
        QCOMPARE(r.startDate(), QDateTime(QDate(2025, 3, 10), QTime(13, 0), Qt::UTC));
        QCOMPARE(r.localDate(), std::optional<QDate>(QDate(2025, 3, 10)));
        const Json written = r.toJson();
        QCOMPARE(textOf(written.at("startDate")), QByteArray(R"("2025-03-10T13:00:00.000Z")"));
        // A calendar day is written as midnight without a trailing Z, which keeps it apart from an
        // instant.
        QCOMPARE(textOf(written.at("localDate")), QByteArray(R"("2025-03-10T00:00:00.000")"));
        // A late evening in UTC stays on the day the server named.
        QCOMPARE(readWith("localDate", R"("2025-03-10T23:30:00Z")").localDate(), std::optional<QDate>(QDate(2025, 3, 10)));
        QCOMPARE(readWith("localDate", R"("2025-03-10")").localDate(), std::optional<QDate>(QDate(2025, 3, 10)));
    }

    // Fixes which codes the three yes-or-no questions answer with true. Of the codes listed, only
    // modality 1 is online, only status 0 is an unpaid request, and both status 2 and status 4
    // count as confirmed.
    void codesOtherSubsystemsRead_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<bool>("unpaidRequest");
        // Status is 2 unless the row is about it.
        QTest::newRow("modality 0 in person") << QByteArray("modality") << 0 << false << true << false;
        QTest::newRow("modality 1 online") << QByteArray("modality") << 1 << true << true << false;
        QTest::newRow("modality 2 in person") << QByteArray("modality") << 2 << false << true << false;
        // The status rows set no modality, so it defaults to in person and online is false in all
        // of them.
        QTest::newRow("status 0 unpaid request") << QByteArray("status") << 0 << false << false << true;
        QTest::newRow("status 1 not confirmed") << QByteArray("status") << 1 << false << false << false;
        QTest::newRow("status 2 confirmed") << QByteArray("status") << 2 << false << true << false;
        QTest::newRow("status 3 not confirmed") << QByteArray("status") << 3 << false << false << false;
        QTest::newRow("status 4 confirmed") << QByteArray("status") << 4 << false << true << false;
        QTest::newRow("status 7 not confirmed") << QByteArray("status") << 7 << false << false << false;
    }

    void codesOtherSubsystemsRead()
    {
        QFETCH(QByteArray, key);
        QFETCH(int, code);
        QFETCH(bool, online);
        QFETCH(bool, confirmed);
        QFETCH(bool, unpaidRequest);
        // All three answers are checked in every row, so a change of modality that affected
        // isConfirmed() would show up too.
        const ReservationDto r = readWith(key, QByteArray::number(code));
        QCOMPARE(r.isOnline(), online);
        QCOMPARE(r.isConfirmed(), confirmed);
        QCOMPARE(r.isUnpaidRequest(), unpaidRequest);
        // Codes without a name survive the round trip.
        QCOMPARE(textOf(r.toJson().at(key.toStdString())), QByteArray::number(code));
    }

    void unknownPaymentMethodsAndCadencesAreKept()
    {
        // Code 3 matches neither of the two named methods, yet it is kept in the enum value and
        // codeOf() gives it back. Code that branches on the payment method therefore has to expect
        // values outside the named ones.
        const ReservationDto r = readWith("paymentMethod", "3");
        QVERIFY(r.paymentMethod() != PaymentMethod::online && r.paymentMethod() != PaymentMethod::cashOrTransfer);
        QCOMPARE(models::codeOf(r.paymentMethod()), 3);
        QCOMPARE(readWith("cadence", "2").recurrenceCadence(), RecurrenceCadence::everyTwoWeeks);
        QVERIFY(!models::repeats(readWith("cadence", "0").recurrenceCadence()));
        QVERIFY(models::repeats(readWith("cadence", "3").recurrenceCadence()));
    }

    // The weekday numbers agree with Qt::DayOfWeek, where Monday is 1 and Sunday is 7. Numbers
    // outside that range are read without an error but give no day: 0, 8 and -1 all end as none.
    void seriesWeekdaysRunMondayToSunday_data()
    {
        QTest::addColumn<QByteArray>("valueText");
        QTest::addColumn<int>("dayOfWeek"); // 0: none
        QTest::newRow("absent") << QByteArray("null") << 0;
        QTest::newRow("0") << QByteArray("0") << 0;
        QTest::newRow("Monday") << QByteArray("1") << int(Qt::Monday);
        QTest::newRow("Wednesday") << QByteArray("3") << int(Qt::Wednesday);
        QTest::newRow("Sunday") << QByteArray("7") << int(Qt::Sunday);
        QTest::newRow("8") << QByteArray("8") << 0;
        QTest::newRow("-1") << QByteArray("-1") << 0;
    }

    void seriesWeekdaysRunMondayToSunday()
    {
        QFETCH(QByteArray, valueText);
        QFETCH(int, dayOfWeek);
        const std::optional<Qt::DayOfWeek> day = readWith("seriesWeekday", valueText).seriesDayOfWeek();
        // Folds a missing day into 0 so that one int column can hold both outcomes. This is
        // unambiguous because Qt numbers its days from 1.
        QCOMPARE(day ? int(*day) : 0, dayOfWeek);
    }

    // An id of nothing but spaces counts as no series, just like an empty or absent one, so
    // testing seriesId() for presence is not the same as calling belongsToSeries().
    void blankSeriesIdsBelongToNoSeries_data()
    {
        QTest::addColumn<QByteArray>("valueText");
        QTest::addColumn<bool>("inSeries");
        QTest::newRow("absent") << QByteArray("null") << false;
        QTest::newRow("empty") << QByteArray(R"("")") << false;
        QTest::newRow("blank") << QByteArray(R"("  ")") << false;
        QTest::newRow("id") << QByteArray(R"("ser-1")") << true;
    }

    void blankSeriesIdsBelongToNoSeries()
    {
        QFETCH(QByteArray, valueText);
        QFETCH(bool, inSeries);
        QCOMPARE(readWith("seriesId", valueText).belongsToSeries(), inSeries);
    }

    // Each row changes one key of kFull to a valid other value. Some differences are small on
    // purpose, such as a single millisecond in startDate or 2500.25 against 2500.5, to show that
    // nothing is rounded before comparing. The practice row with the same id shows that nested
    // records are compared by content and not by id.
    void equalityCoversEveryFieldAndHashesFollowIt_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("otherValue");
        const QList<std::pair<const char *, const char *>> changes = {
            {"id", R"("res-2")"},
            {"localId", R"("")"},
            {"startDate", R"("2025-03-10T13:00:00.001Z")"},
            {"endDate", R"("2025-03-10T14:00:00Z")"},
            {"status", "4"},
            {"patientName", "null"},
            {"pacienteId", R"("pac-2")"},
            {"professionalId", "null"},
            {"serviceProviderId", R"("sp-2")"},
            {"number", "0"},
            {"modality", "2"},
            {"price", "2500.25"},
            {"depositAmount", "0"},
            {"isManual", "false"},
            {"patientNote", R"("")"},
            {"statusMessage", "null"},
            {"paymentMethod", "3"},
            {"localDate", R"("2025-03-11")"},
            {"localStart", R"("10:01")"},
            {"localEnd", "null"},
            {"cadence", "0"},
            {"seriesWeekday", "2"},
            {"seriesId", "null"},
            {"practice", R"({"id": "pr-1", "name": "Consultorio Pocitos", "isActive": false})"},
            {"practice", "null"},
            {"professional", "null"},
        };
        for (const auto &[key, value] : changes)
            QTest::addRow("%s %s", key, value) << QByteArray(key) << QByteArray(value);
    }

    void equalityCoversEveryFieldAndHashesFollowIt()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, otherValue);
        const ReservationDto changed = ReservationDto::fromJson(withKey(jsonOf(kFull), key, otherValue));
        QVERIFY(changed != full());
        // Unequal records may share a hash in general, so this is stricter than a hash table
        // needs. For these fixed values it reveals a field that was left out of hash().
        QVERIFY(changed.hash() != full().hash());
    }

    // Equality is about the values read and not the text they came from: 10:00 at offset -03:00 is
    // the same instant as 13:00 UTC, and 500 is the same deposit as 500.0.
    void theSameAppointmentFromOtherTextsIsEqualAndHashesAlike()
    {
        // Another offset, whole reals written as integers, keys in another order.
        Json other = withKey(withKey(jsonOf(kFull), "startDate", R"("2025-03-10T10:00:00-03:00")"), "depositAmount", "500");
        // Taking the id out and adding it again moves it from the first place to the last.
        other = withKey(withoutKey(other, "id"), "id", R"("res-1")");
        const ReservationDto a = full();
        const ReservationDto b = ReservationDto::fromJson(other);
        QCOMPARE(a, b);
        QCOMPARE(a.hash(), b.hash());
        // Equal records must also agree when a seed is mixed in, since Qt's hash containers call
        // qHash with one.
        QCOMPARE(qHash(a, 11), qHash(b, 11));
        // The set uses the hash and the equality together. The two equal records take one place
        // and the record with status 4 another, so the size is 2; if equal records hashed
        // differently, both could remain.
        QCOMPARE(QSet<ReservationDto>({a, b, readWith("status", "4")}).size(), 2);
    }

    void copyWithReplacesExactlyTheGivenField_data()
    {
        QTest::addColumn<int>("row");
        // The row holds an index and not the function itself, because an int column needs no extra
        // type registration. The wire key serves as the row name in the test output.
        for (int i = 0; i < replacements().size(); ++i)
            QTest::addRow("%s", replacements()[i].key) << i;
    }

    void copyWithReplacesExactlyTheGivenField()
    {
        QFETCH(int, row);
        const Replacement &replacement = replacements()[row];
        const ReservationDto original = full();
        const ReservationDto copy = replacement.apply(original);
        // Guards the table itself: a replacement equal to the value in kFull would prove nothing
        // about its copy function.
        QVERIFY(copy != original);

        const Json before = original.toJson();
        const Json after = copy.toJson();
        QCOMPARE(keysOf(after), kWireKeys);
        // Compares the written forms key by key. The flag must be false for the replaced key and
        // true for the others, so a copy function that changes nothing fails, and so does one that
        // changes a second field. Moving startDate by 600 seconds, for example, must leave
        // localDate and localStart as they were.
        for (const QString &key : kWireKeys) {
            const bool same = before.at(key.toStdString()) == after.at(key.toStdString());
            QVERIFY2(same == (key != QLatin1String(replacement.key)), qPrintable(key));
        }
        // The original is untouched.
        QCOMPARE(original, full());
    }

    void copyWithOfTheSameValuesIsEqual()
    {
        const ReservationDto r = full();
        // Passes values straight from the getters back into the copy functions, optionals
        // included, and expects nothing to be lost on the way.
        const ReservationDto same = r.withId(r.id())
                                        .withOwnerName(r.ownerName())
                                        .withStartDate(r.startDate())
                                        .withPractice(r.practice())
                                        .withSeriesWeekday(r.seriesWeekday());
        QCOMPARE(same, r);
        QCOMPARE(same.hash(), r.hash());
    }

    // Shows how a short answer is completed from the record held before. The three values missing
    // from it are copied over one by one, and its own id and start must survive that.
    void aRescheduleAnswerCarriesTheEarlierPracticeProfessionalAndModality()
    {
        const ReservationDto earlier = full();
        const ReservationDto answer = ReservationDto::fromJson(
            withKey(withKey(jsonOf(kMinimal), "id", R"("res-9")"), "startDate", R"("2025-03-12T13:00:00Z")"));
        // Each call returns a new record that the next one works on, so the result has to be taken
        // from the end of the chain; answer itself stays as read.
        const ReservationDto carried =
            answer.withPractice(earlier.practice()).withProfessional(earlier.professional()).withModality(earlier.modality());
        QCOMPARE(carried.id(), QString("res-9"));
        QCOMPARE(carried.startDate(), QDateTime(QDate(2025, 3, 12), QTime(13, 0), Qt::UTC));
        QCOMPARE(carried.practice(), earlier.practice());
        QCOMPARE(carried.professional(), earlier.professional());
        // Holds only because the modality was carried over: the short answer alone has none and
        // would default to in person.
        QVERIFY(carried.isOnline());
    }

    void twoAppointmentsThatDifferOnlyInTheirPracticeAreNotEqual()
    {
        const ReservationDto a = full();
        // This is a copy of the practice's fields, so switching isActive off does not reach the
        // practice inside a. The last check of this test depends on that, since it puts the
        // original practice back and expects a again.
        PracticeDto::Fields inactive = a.practice()->fields();
        inactive.isActive = false;
        const ReservationDto b = a.withPractice(PracticeDto(inactive));
        QVERIFY(a != b);
        QVERIFY(a.hash() != b.hash());
        QCOMPARE(b.withPractice(a.practice()), a);
    }

    // A record can be made from Fields or from JSON, and both ways must fill the unnamed fields
    // alike. If a default is changed for one way only, this comparison fails.
    void recordsBuiltDirectlyCarryTheSameDefaults()
    {
        // C++ requires designated initializers to follow the order in which the members are
        // declared, so these cannot be rearranged freely.
        const ReservationDto built(ReservationDto::Fields{
            .id = "res-1",
            .startDate = QDateTime(QDate(2025, 3, 10), QTime(13, 0), Qt::UTC),
            .endDate = QDateTime(QDate(2025, 3, 10), QTime(13, 50), Qt::UTC),
            .status = ReservationStatus::confirmed});
        QCOMPARE(built, ReservationDto::fromJson(jsonOf(kMinimal)));
    }

    // The text form uses the names of the C++ fields and not the JSON keys: practiceId for
    // localId, ownerName for patientName and recurrenceCadence for cadence. Enums appear as their
    // codes, an absent value as null, and an empty practiceId as nothing after the colon.
    void textFormNamesTheRecordAndEveryFieldInOrder()
    {
        const QString text = ReservationDto::fromJson(jsonOf(kMinimal)).toString();
        QCOMPARE(text,
                 QString("ReservationDto(id: res-1, practiceId: , startDate: 2025-03-10T13:00:00.000Z, "
                         "endDate: 2025-03-10T13:50:00.000Z, status: 2, ownerName: null, pacienteId: null, "
                         "professionalId: null, serviceProviderId: null, number: 0, modality: 0, price: 0.0, "
                         "depositAmount: 0.0, isManual: false, patientNote: null, statusMessage: null, "
                         "paymentMethod: 0, localDate: null, localStart: null, localEnd: null, "
                         "recurrenceCadence: 0, seriesWeekday: null, seriesId: null, practice: null, "
                         "professional: null)"));
        // The full record covers what the minimal one cannot: a nested practice printed in its own
        // text form, and reals with a fraction.
        const QString withPractice = full().toString();
        QVERIFY2(withPractice.contains(", practice: PracticeDto(id: pr-1, name: Consultorio Pocitos, "),
                 qPrintable(withPractice));
        QVERIFY(withPractice.contains(", price: 2500.5, depositAmount: 500.0, "));
    }
};

// Runs the tests without a GUI application, so no display is needed. The moc file is included
// after the class because Q_OBJECT is used in a source file, and the generated code needs the
// class definition above it.
QTEST_GUILESS_MAIN(TestReservationRecord)
#include "test_reservation_record.moc"
