/*
 * Checks that an agenda whose rows are read on demand gives the same values, and the same
 * failures, as reading the whole answer first. A JSON text is parsed into a document, which is
 * then read twice: through eagerRows, which serves as the reference, and through
 * StaffReservationReader::agendaRows. The value test compares the second row of both sides
 * accessor by accessor, while the failure test turns both exceptions into text and compares that.
 * The clinic's time zone is set once before the cases, so both reads run under the same zone
 * whatever the machine's own.
 */
#include "core/format_error.h"
#include "core/json.h"
#include "models/agenda/staff_appointment_row.h"
#include "models/agenda/staff_reservation_reader.h"
#include "time/clinic_time.h"

#include <QTest>

#include <exception>
#include <optional>

using models::StaffAppointmentRow;
using models::StaffReservationReader;

namespace {

// The text has to be valid JSON. A syntax error in a test's own data ends the run at once, so it
// can't pass for a failure of the reader under test.
core::JsonDocument documentOf(const QByteArray &text)
{
    const std::optional<core::JsonDocument> document = core::parseJsonDocument(text);
    if (!document)
        qFatal("not JSON: %s", text.constData());
    // qFatal does not return, so the optional holds a document here.
    return *document;
}

// The whole answer read reservation by reservation, each mapped to its row:
// what the agenda did before its rows read on demand.
QList<StaffAppointmentRow> eagerRows(const core::JsonDocument &answer)
{
    // Every reservation is read before the first row is built, so one bad item throws here and no
    // rows come back.
    const QList<models::ReservationDto> reservations =
        core::readJsonObjectList(answer, &StaffReservationReader::reservation);
    QList<StaffAppointmentRow> rows;
    for (const models::ReservationDto &reservation : reservations)
        rows.append(StaffAppointmentRow::fromReservation(reservation));
    return rows;
}

// What a failure says: its type, message and, for a reader's error, path.
QString failureText(const std::exception_ptr &failure)
{
    // An exception_ptr can't be looked into, so it is rethrown and told apart by its handler. It
    // must not be null, which rethrow_exception doesn't allow. The std::exception handler stays
    // last: handlers are tried in order, and it would take any type derived from it. The prefixes
    // keep two types with the same message from comparing equal.
    try {
        std::rethrow_exception(failure);
    } catch (const core::JsonFormatError &error) {
        return QStringLiteral("format at %1: %2").arg(error.path(), QString::fromUtf8(error.what()));
    } catch (const core::JsonTypeError &error) {
        return QStringLiteral("type at %1: %2").arg(error.path(), QString::fromUtf8(error.what()));
    } catch (const core::FormatError &error) {
        return QStringLiteral("text: ") + error.message() + QStringLiteral(" / ") + error.source();
    } catch (const std::exception &error) {
        return QStringLiteral("other: ") + QString::fromUtf8(error.what());
    }
}

// Gives back whatever the call threw, or null if it returned normally. The pointer keeps the
// exception alive after the handler ends, so two failures can be held side by side.
template <class F>
std::exception_ptr failureOf(F &&read)
{
    try {
        read();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

} // namespace

class TestStaffReservationReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ClinicTime::ensureInitialized();
        // Montevideo is three hours behind UTC on the dates used here, so 13:00 UTC is 10:00 at
        // the clinic.
        ClinicTime::setTimeZoneId(QStringLiteral("America/Montevideo"));
    }

    void rowsReadOnDemandGiveWhatReadingWholeGives_data()
    {
        QTest::addColumn<QByteArray>("item");
        // A piece of an object without braces or an outer comma: a case puts its own keys before
        // it and the closing brace after it.
        const QByteArray instants = R"("startUtc":"2025-03-10T13:00:00","endUtc":"2025-03-10T13:50:00","status":2)";
        QTest::newRow("bare") << "{\"id\":\"a\"," + instants + "}";
        QTest::newRow("every field") << QByteArray(R"({"id":"7b1e0001-2a9c","localId":"l1","startUtc":"2025-03-10T13:00:00Z",)"
                                        R"("endUtc":"2025-03-10T13:50:00Z","status":4,"clientName":"Martín Pereira",)"
                                        R"("pacienteId":"p1","professionalId":"pr1","number":12,"modality":1,)"
                                        R"("price":2500.5,"depositAmount":500,"isManual":true,)"
                                        R"("patientNote":"Prefiero la tarde.","statusMessage":"ok","paymentMethod":2,)"
                                        R"("localDate":"2025-03-10","localStart":"10:00","localEnd":"10:50",)"
                                        R"("cadence":1,"seriesWeekday":1,"seriesId":"s1","extra":{"a":[1]}})");
        // endUtc is null but endDate has a value, so the end must come from endDate. Without that
        // the item would fail, as the "no end" case below does.
        QTest::newRow("nulls") << QByteArray(R"({"id":"n","localId":null,"startUtc":"2025-03-10T13:00:00","endUtc":null,)"
                                  R"("endDate":"2025-03-10T13:50:00","status":2,"clientName":null,"pacienteId":null,)"
                                  R"("number":null,"modality":null,"price":null,"isManual":null,"patientNote":null,)"
                                  R"("paymentMethod":null,"localDate":null,"localStart":null,"localEnd":null,)"
                                  R"("cadence":null,"seriesWeekday":null,"seriesId":null})");
        // The start key is null and the end key is absent, so both kinds of gap lead to the Date
        // keys. In clinic time this runs from 23:30 on the 10th to 00:20 on the 11th, across local
        // midnight.
        QTest::newRow("fallback instants") << QByteArray(R"({"id":"f","startUtc":null,"startDate":"2025-03-11T02:30:00Z",)"
                                              R"("endDate":"2025-03-11T03:20:00Z","status":2})");
        QTest::newRow("unicode names") << R"({"id":"ñ\u00f1","clientName":"Agustina Fag\u00fandez 😀 \ud83d\ude00",)"
                                          R"("patientNote":"línea\nnueva \u0022citada\u0022",)" + instants + "}";
        QTest::newRow("empty texts") << R"({"id":"","clientName":"","localStart":"","localEnd":"","patientNote":"",)"
                                        + instants + "}";
        // localDate says the 16th while the instants fall on the 10th, so both reads must also
        // agree on which of the two the row shows.
        QTest::newRow("series") << R"({"id":"s","cadence":2,"seriesWeekday":7,"seriesId":"serie-1","number":3,)"
                                   R"("localDate":"2025-03-16","localStart":"08:00",)" + instants + "}";
        QTest::newRow("local day only") << R"({"id":"d","localDate":"2025-03-09",)" + instants + "}";
        QTest::newRow("unchecked local times") << R"({"id":"t","localStart":"9:5","localEnd":"mañana",)" + instants + "}";
        // Forms only the full conversions read: the row then holds its reservation.
        QTest::newRow("real number") << QByteArray(R"({"id":"r","number":12.7,"status":2.0,"modality":1.0,)"
                                        R"("startUtc":"2025-03-10T13:00:00","endUtc":"2025-03-10T13:50:00"})");
        QTest::newRow("other instant forms") << QByteArray(R"({"id":"o","startUtc":"2025-03-10 13:00","endUtc":"20250310T1350Z",)"
                                                R"("localDate":"2025-03-10T00:00:00","status":2})");
        // The id comes last, so a read that counted on the position of a key would show here.
        QTest::newRow("keys in another order") << QByteArray(R"({"status":2,"seriesId":"x","endUtc":"2025-03-10T13:50:00",)"
                                                  R"("clientName":"Z","startUtc":"2025-03-10T13:00:00","id":"k"})");
    }

    void rowsReadOnDemandGiveWhatReadingWholeGives()
    {
        QFETCH(QByteArray, item);
        // The item stands twice and the second row is the one compared, so the reader has to get
        // past a whole item first.
        const core::JsonDocument answer = documentOf("[" + item + "," + item + "]");
        const QList<StaffAppointmentRow> eager = eagerRows(answer);
        // The rows outlive the list and the document they were read from.
        const StaffAppointmentRow row = StaffReservationReader::agendaRows(answer).at(1);
        const StaffAppointmentRow &expected = eager.at(1);
        QCOMPARE(row.id(), expected.id());
        QVERIFY(row.hasId(expected.id()));
        // One character more must not match, or a comparison by prefix would pass unnoticed.
        QVERIFY(!row.hasId(expected.id() + QLatin1Char('x')));
        QCOMPARE(row.number(), expected.number());
        QCOMPARE(row.numberLabel(), expected.numberLabel());
        QCOMPARE(row.clientName(), expected.clientName());
        QCOMPARE(row.start(), expected.start());
        QCOMPARE(row.end(), expected.end());
        QCOMPARE(row.date(), expected.date());
        QCOMPARE(row.pacienteId(), expected.pacienteId());
        QCOMPARE(row.modality(), expected.modality());
        QCOMPARE(row.paymentLabel(), expected.paymentLabel());
        QCOMPARE(row.patientNote(), expected.patientNote());
        QCOMPARE(row.reservation(), expected.reservation());
        QCOMPARE(row.reservation().fields(), expected.reservation().fields());
        // A row rebuilt from copied fields must give the same reservation as one still backed by
        // what it was read from.
        const StaffAppointmentRow::Fields copied = row.fields();
        QCOMPARE(StaffAppointmentRow(copied).reservation(), expected.reservation());
        QCOMPARE(copied.clientName, expected.clientName());
        // A row moved from is empty, not reading what it no longer keeps.
        StaffAppointmentRow moved = row;
        // The move is made from a copy, so `row` itself stays whole.
        const StaffAppointmentRow taken = std::move(moved);
        QCOMPARE(taken.id(), expected.id());
        QCOMPARE(moved.id(), QString()); // NOLINT(bugprone-use-after-move): what is checked
        QCOMPARE(moved.start(), QString());
        QVERIFY(moved.reservation().id().isEmpty());
    }

    void aBadAnswerFailsAsReadingItWholeFails_data()
    {
        QTest::addColumn<QByteArray>("answer");
        const QByteArray good = R"({"id":"a","startUtc":"2025-03-10T13:00:00","endUtc":"2025-03-10T13:50:00","status":2})";
        // The bad item follows a good one, so the path in the error has to point past the first
        // item in both reads.
        const auto second = [&good](const QByteArray &item) { return "[" + good + "," + item + "]"; };
        QTest::newRow("not a list") << QByteArray(R"({"items":[]})");
        QTest::newRow("an item not an object") << second("3");
        QTest::newRow("no id") << second(R"({"startUtc":"2025-03-10T13:00:00","endUtc":"2025-03-10T13:50:00","status":2})");
        QTest::newRow("id a number") << second(R"({"id":7,"startUtc":"2025-03-10T13:00:00","endUtc":"2025-03-10T13:50:00","status":2})");
        QTest::newRow("no status") << second(R"({"id":"b","startUtc":"2025-03-10T13:00:00","endUtc":"2025-03-10T13:50:00"})");
        QTest::newRow("status a text") << second(R"({"id":"b","startUtc":"2025-03-10T13:00:00","endUtc":"2025-03-10T13:50:00","status":"2"})");
        // 1e12 is far above the 2147483647 that a 32-bit integer holds.
        QTest::newRow("number too large") << second(R"({"id":"b","startUtc":"2025-03-10T13:00:00","endUtc":"2025-03-10T13:50:00","status":2,"number":1e12})");
        QTest::newRow("name a number") << second(R"({"id":"b","startUtc":"2025-03-10T13:00:00","endUtc":"2025-03-10T13:50:00","status":2,"clientName":5})");
        QTest::newRow("manual a text") << second(R"({"id":"b","startUtc":"2025-03-10T13:00:00","endUtc":"2025-03-10T13:50:00","status":2,"isManual":"sí"})");
        QTest::newRow("price a text") << second(R"({"id":"b","startUtc":"2025-03-10T13:00:00","endUtc":"2025-03-10T13:50:00","status":2,"price":"10"})");
        QTest::newRow("garbled start") << second(R"({"id":"b","startUtc":"mañana","endUtc":"2025-03-10T13:50:00","status":2})");
        QTest::newRow("start a number") << second(R"({"id":"b","startUtc":5,"endUtc":"2025-03-10T13:50:00","status":2})");
        QTest::newRow("no end") << second(R"({"id":"b","startUtc":"2025-03-10T13:00:00","status":2})");
        // The local day is checked, unlike the local hours: "9:5" and "mañana" pass as hours in
        // the value test, though a number in their place fails in the next case.
        QTest::newRow("garbled local day") << second(R"({"id":"b","startUtc":"2025-03-10T13:00:00","endUtc":"2025-03-10T13:50:00","status":2,"localDate":"lunes"})");
        QTest::newRow("local start a number") << second(R"({"id":"b","startUtc":"2025-03-10T13:00:00","endUtc":"2025-03-10T13:50:00","status":2,"localStart":930})");
    }

    void aBadAnswerFailsAsReadingItWholeFails()
    {
        QFETCH(QByteArray, answer);
        const core::JsonDocument document = documentOf(answer);
        const std::exception_ptr eager = failureOf([&] { eagerRows(document); });
        // No row is asked for anything here, so agendaRows itself has to throw. Reading fields on
        // demand must not put off a failure until a row is shown.
        const std::exception_ptr rows = failureOf([&] { StaffReservationReader::agendaRows(document); });
        // Both must have failed before their texts are compared, since failureText can't take a
        // null pointer.
        QVERIFY(eager);
        QVERIFY(rows);
        QCOMPARE(failureText(rows), failureText(eager));
    }

    // No answer, a JSON null and an empty list give no rows and no error, whereas an object in
    // place of the list fails in the test above.
    void anAbsentAnswerIsAnEmptyAgenda()
    {
        QVERIFY(StaffReservationReader::agendaRows(std::nullopt).isEmpty());
        QVERIFY(StaffReservationReader::agendaRows(documentOf("null")).isEmpty());
        QVERIFY(StaffReservationReader::agendaRows(documentOf("[]")).isEmpty());
    }
};

// Runs with a core application and no GUI. The .moc include is needed because the Q_OBJECT class
// is declared in a source file.
QTEST_GUILESS_MAIN(TestStaffReservationReader)
#include "test_staff_reservation_reader.moc"
