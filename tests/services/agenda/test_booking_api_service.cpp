/*
 * Checks the booking client end to end by running its coroutine calls synchronously over a real
 * network transport against an in-process development server. Each test either uses the server's
 * stored data or queues a canned reply for one path, then compares the decoded models, the
 * exception raised or the exact bytes of the request the server recorded. A fresh server,
 * transport, API service and booking service are built around one fake clock before every test and
 * torn down in reverse afterwards. The clinic time zone is shared static state, so setup puts it
 * back before each run.
 */
#include "services/agenda/booking_api_service.h"

#include "core/format_error.h"
#include "core/http_failure.h"
#include "core/url_helpers.h"
#include "dev_server.h"
#include "fakes/fake_scheduler.h"
#include "platform/network_transport.h"
#include "services/session/api_service.h"
#include "support/bearer_interceptor.h"
#include "support/dev_access.h"
#include "support/record_json.h"
#include "support/run_sync.h"
#include "time/clinic_time.h"

#include "support/test_browser.h"

#include <QTest>

#include <memory>

using models::ReservationDto;
using testing_support::jsonOf;
using testing_support::runSync;
using Json = nlohmann::ordered_json;

namespace {

// Runs the task to its end and hands back whatever it threw, or a null pointer when it succeeded.
// A result value is dropped, so tests that need the result call runSync directly.
template <class T>
std::exception_ptr failureOf(core::Task<T> task)
{
    try {
        runSync(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Rethrowing is the only way to learn the type held by an exception_ptr. Catching by const
// reference also accepts classes derived from E. The pointer must not be null, because rethrowing
// a null one is undefined.
template <class E>
bool is(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const E &) {
        return true;
    } catch (...) {
        return false;
    }
}

// Sorts failures into three ranges: the HTTP status when a response arrived, 0 for an HttpFailure
// that carries no response, and -1 for any other exception. The pointer must not be null here
// either.
int statusOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const core::HttpFailure &failure) {
        return failure.response() ? failure.response()->status : 0;
    } catch (...) {
        return -1;
    }
}

// Wraps raw JSON text as a successful reply, so a test controls the exact bytes the client has to
// decode, including shapes the development server would not produce itself.
DevReply jsonReply(const QByteArray &text)
{
    DevReply reply;
    reply.status = 200;
    reply.body = text;
    reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")));
    return reply;
}

// A valid reservation with nothing but id, start, end and status. Its timestamps carry no zone on
// purpose, and it doubles as the healthy neighbour placed before malformed items.
const QByteArray kStaffReservation =
    R"({"id":"r1","startUtc":"2025-03-10T13:00:00","endUtc":"2025-03-10T13:50:00","status":2})";

} // namespace

// Qt Test runs all the private slots on a single instance, so anything a test changes in a field
// lasts until init() sets it again. Slots ending in _data supply the rows for the slot with the
// same name.
class TestBookingApiService : public QObject
{
    Q_OBJECT

private:
    // The declaration order follows the dependencies: the clock feeds the server and transport,
    // and the API service is built on both. Members are destroyed in reverse, so a later one never
    // outlives what it was built from.
    std::unique_ptr<FakeScheduler> _clock;
    std::unique_ptr<DevServer> _server;
    std::unique_ptr<platform::NetworkTransport> _wire;
    std::unique_ptr<ApiService> _api;
    std::unique_ptr<BookingApiService> _booking;
    // The booking service reads this through a lambda, not as a fixed value, so a test can change
    // or clear it midway and the next call sees the new user. An empty optional means signed out.
    std::optional<QString> _userId = QString::fromLatin1(devdemo::therapistId);

    // Needs at least one recorded request, since last() on an empty list is invalid. After several
    // calls it shows only the newest, so each request must be inspected before the next one is
    // made.
    DevRequest lastRequest() const { return _server->requests().last(); }
    QByteArray lastBody() const { return lastRequest().body; }

    // Takes one or more JSON items already joined by commas and adds the array brackets. It must
    // be called before the agenda request that is to receive the reply.
    void answerAgendaWith(const QByteArray &items)
    {
        _server->faults().answerNext("/api/app/staff/agenda", jsonReply("[" + items + "]"));
    }

    // Asks for the single UTC day of 10 March 2025. Tests queue a canned reply first, so what
    // comes back is decided by that reply and not by the stored reservations.
    QList<ReservationDto> agenda()
    {
        return runSync(_booking->getAgenda(QDateTime(QDate(2025, 3, 10), QTime(0, 0), Qt::UTC),
                                           QDateTime(QDate(2025, 3, 11), QTime(0, 0), Qt::UTC)));
    }

private slots:
    // Runs once, ahead of the first init(), which already sets a zone on ClinicTime.
    void initTestCase() { ClinicTime::ensureInitialized(); }

    // Runs before every test and before every data row. The zone is set here because some tests
    // switch ClinicTime to Madrid, and that would otherwise leak into the next one.
    void init()
    {
        ClinicTime::setTimeZoneId(QStringLiteral("America/Montevideo"));
        _clock = std::make_unique<FakeScheduler>();
        _server = std::make_unique<DevServer>();
        // The server has to be listening before baseUrl() is read below, and a result of 0 counts
        // as a failure to listen.
        QVERIFY(_server->listen() != 0);
        // The lambda reads the fake clock on each call, so server and client agree on the current
        // time.
        _server->setClock([this] { return _clock->nowUtcMs(); });
        _server->store().reset();
        _wire = std::make_unique<platform::NetworkTransport>(*_clock);
        _api = std::make_unique<ApiService>(_server->baseUrl(), *_wire, *_clock, *_clock);
        // The token comes from this very server instance, so the interceptor is created anew for
        // each one. It is added before any test sends a request.
        _api->client().addInterceptor(
            std::make_unique<testing_support::BearerInterceptor>(testing_support::devAccessToken(*_server)));
        _userId = QString::fromLatin1(devdemo::therapistId);
        // Captures this, not a copy of the id, which is what lets tests swap _userId after the
        // service exists.
        _booking = std::make_unique<BookingApiService>(*_api, [this] { return _userId; });
    }

    // Releases users before the things they were built from: service, API, transport, server, and
    // last the clock that the server's lambda reads.
    void cleanup()
    {
        _booking.reset();
        _api.reset();
        _wire.reset();
        _server.reset();
        _clock.reset();
    }

    // ---- Reading staff reservations -----------------------------------------------

    void staffReservationsTakeTheirInstantFromStartUtcElseStartDate_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QDateTime>("start");
        const QDateTime thirteen(QDate(2025, 3, 10), QTime(13, 0), Qt::UTC);
        // The two starts are a day apart, so reading the wrong key gives 11 March 09:00 and fails
        // the comparison.
        QTest::newRow("both: startUtc wins")
            << QByteArray(R"({"id":"r","startUtc":"2025-03-10T13:00:00Z","startDate":"2025-03-11T09:00:00Z","endUtc":"2025-03-10T13:50:00Z","status":2})")
            << thirteen;
        QTest::newRow("startUtc null: startDate")
            << QByteArray(R"({"id":"r","startUtc":null,"startDate":"2025-03-10T13:00:00","endDate":"2025-03-10T13:50:00","status":2})")
            << thirteen;
        QTest::newRow("zone-less startUtc is UTC") << kStaffReservation << thirteen;
        // 10:00 at -03:00 is 10:00 + 3 h = 13:00 UTC, the same instant as in the other rows.
        QTest::newRow("with an offset")
            << QByteArray(R"({"id":"r","startUtc":"2025-03-10T10:00:00-03:00","endUtc":"2025-03-10T10:50:00-03:00","status":2})")
            << thirteen;
    }

    void staffReservationsTakeTheirInstantFromStartUtcElseStartDate()
    {
        QFETCH(QByteArray, item);
        QFETCH(QDateTime, start);
        answerAgendaWith(item);
        const QList<ReservationDto> read = agenda();
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.first().startDate(), start);
        // QDateTime equality compares instants whatever their zone, so the check above would pass
        // for 10:00-03:00 too. This one proves that the value was also converted to UTC.
        QCOMPARE(read.first().startDate().offsetFromUtc(), 0);
    }

    void staffReservationsReadEveryKeyWithDefaults()
    {
        // The first item holds the bare minimum and the second fills the remaining keys, so a
        // single reply covers both the defaults and the reading of values.
        answerAgendaWith(kStaffReservation + "," +
                         R"({"id":"r2","localId":"p","startUtc":"2025-03-10T14:00:00Z","endUtc":"2025-03-10T14:50:00Z",)"
                         R"("status":2.9,"clientName":"Ana Sosa","pacienteId":"pa","professionalId":"pr","number":7,)"
                         R"("modality":1,"price":2500,"depositAmount":1500.5,"isManual":true,"patientNote":"Nota",)"
                         R"("statusMessage":"ok","paymentMethod":2,"localDate":"2025-03-10","localStart":"11:00",)"
                         R"("localEnd":"11:50","cadence":1,"seriesWeekday":1,"seriesId":"s"})");
        const QList<ReservationDto> read = agenda();
        QCOMPARE(read.size(), 2);
        // Missing keys fall into two groups: practiceId, number and price become an empty string
        // or zero, while the optional fields stay unset, so callers can tell absent from empty.
        const ReservationDto &bare = read.at(0);
        QCOMPARE(bare.practiceId(), QString());
        QCOMPARE(bare.ownerName(), std::nullopt);
        QCOMPARE(bare.number(), 0);
        QCOMPARE(bare.price(), 0.0);
        QCOMPARE(bare.localDate(), std::nullopt);
        QCOMPARE(bare.seriesWeekday(), std::nullopt);
        QCOMPARE(bare.practice(), std::nullopt);
        const ReservationDto &full = read.at(1);
        // The reply says 2.9 and the code is 2: a fractional status is cut towards zero, not
        // rounded to 3.
        QCOMPARE(models::codeOf(full.status()), 2);
        QCOMPARE(full.ownerName(), std::optional<QString>("Ana Sosa"));
        QCOMPARE(full.depositAmount(), 1500.5);
        QCOMPARE(full.localDate(), std::optional<QDate>(QDate(2025, 3, 10)));
        QCOMPARE(full.localStart(), std::optional<QString>("11:00"));
        QCOMPARE(full.seriesWeekday(), std::optional<int>(1));
        QCOMPARE(full.seriesId(), std::optional<QString>("s"));
        // The item does carry a professionalId, yet serviceProviderId stays unset, so one key does
        // not stand in for the other.
        QCOMPARE(full.serviceProviderId(), std::nullopt);
    }

    void oneMalformedReservationFailsTheWholeAgenda_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<bool>("formatError");
        // The flag picks the expected exception. A missing or wrongly typed value is a
        // JsonTypeError (false), while a string that is present but cannot be parsed as a time is
        // a FormatError (true).
        QTest::newRow("no start at all") << QByteArray(R"({"id":"r","endUtc":"2025-03-10T13:50:00Z","status":2})") << false;
        QTest::newRow("garbled start") << QByteArray(R"({"id":"r","startUtc":"ayer","endUtc":"2025-03-10T13:50:00Z","status":2})") << true;
        QTest::newRow("status missing") << QByteArray(R"({"id":"r","startUtc":"2025-03-10T13:00:00Z","endUtc":"2025-03-10T13:50:00Z"})") << false;
        QTest::newRow("id a number") << QByteArray(R"({"id":4,"startUtc":"2025-03-10T13:00:00Z","endUtc":"2025-03-10T13:50:00Z","status":2})") << false;
        QTest::newRow("item not an object") << QByteArray("\"r\"") << false;
    }

    void oneMalformedReservationFailsTheWholeAgenda()
    {
        QFETCH(QByteArray, item);
        QFETCH(bool, formatError);
        // The valid item comes first, so an error here shows that the reservations already read
        // are not returned as a partial list.
        answerAgendaWith(kStaffReservation + "," + item);
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(_clock->nowUtcMs(), Qt::UTC);
        const std::exception_ptr error = failureOf(_booking->getAgenda(now, now));
        // Guards the checks below, which rethrow the pointer and need it to be non-null.
        QVERIFY(error);
        if (formatError) {
            QVERIFY(is<core::FormatError>(error));
            // The message can only be read from the caught object, so the error is thrown once
            // more after its type is known.
            try {
                std::rethrow_exception(error);
            } catch (const core::FormatError &failure) {
                QCOMPARE(failure.message(), QStringLiteral("Invalid UTC timestamp"));
            }
        } else {
            QVERIFY(is<core::JsonTypeError>(error));
        }
    }

    // ---- Requests as sent ----------------------------------------------------------------

    void manualBookingBodiesFollowTheServersKeyOrder_data()
    {
        QTest::addColumn<QString>("pacienteId");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<bool>("withSurname");
        QTest::addColumn<int>("cadence");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("existing patient, once")
            << QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c1002") << QString() << false << 0
            << QByteArray(R"({"pacienteId":"7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c1002","date":"2031-03-04","startHHMM":"10:00",)"
                          R"("durationMinutes":50,"modality":1,"cadence":0})");
        // A surname that is set but empty is still sent as "apellido":"", and the patient travels
        // as a nested newPatient object in place of pacienteId. 4 March 2031 is a Tuesday,
        // matching weekday 2.
        QTest::newRow("new patient with an empty surname, weekly")
            << QString() << QStringLiteral("Lola") << true << 1
            << QByteArray(R"({"newPatient":{"nombre":"Lola","apellido":"","telefono":"+598 99 000 000"},)"
                          R"("date":"2031-03-04","startHHMM":"10:00","durationMinutes":50,"modality":1,"cadence":1,"weekday":2})");
    }

    void manualBookingBodiesFollowTheServersKeyOrder()
    {
        QFETCH(QString, pacienteId);
        QFETCH(QString, nombre);
        QFETCH(bool, withSurname);
        QFETCH(int, cadence);
        QFETCH(QByteArray, body);
        BookingApiService::ManualReservation m;
        m.cadence = cadence;
        m.firstDate = QDate(2031, 3, 4);
        m.durationMinutes = 50;
        m.modality = 1;
        // An empty table cell means the optional is left unset, not set to an empty string. The
        // two differ in the body: unset drops the key.
        if (!pacienteId.isEmpty())
            m.pacienteId = pacienteId;
        if (!nombre.isEmpty()) {
            m.nombre = nombre;
            m.telefono = QStringLiteral("+598 99 000 000");
        }
        // Sets the optional to an empty string, which is the case that must survive as an empty
        // surname.
        if (withSurname)
            m.apellido = QString();
        m.startHHMM = QStringLiteral("10:00");
        // The weekday belongs to a repeating series only; with cadence 0 it stays unset and the
        // key is absent from the expected body.
        if (cadence != 0)
            m.weekday = 2;
        const models::ManualReservationResult result = runSync(_booking->createManualReservation(m));
        // Compares raw bytes, so key order, spacing and omitted keys all count, not just equal
        // JSON content.
        QCOMPARE(lastBody(), body);
        QCOMPARE(result.appointment.localDate(), std::optional<QDate>(QDate(2031, 3, 4)));
        QVERIFY(result.skippedDates.isEmpty());
    }

    void aManualAnswerWithoutAppointmentIsTheReservationItself()
    {
        // The reply has no wrapping appointment key, so the top-level object is itself read as the
        // reservation. Skipped dates may be plain days or timestamps; "2025-04-14T00:00:00Z" is
        // reduced to 14 April.
        _server->faults().answerNext("/api/app/staff/manual-reservation",
                                     jsonReply(R"({"id":"r9","startUtc":"2025-04-07T13:00:00","endUtc":"2025-04-07T13:50:00",)"
                                               R"("status":2,"skippedDates":["2025-04-07","2025-04-14T00:00:00Z"]})"));
        BookingApiService::ManualReservation m;
        m.firstDate = QDate(2025, 4, 7);
        m.pacienteId = QStringLiteral("p");
        m.startHHMM = QStringLiteral("10:00");
        const models::ManualReservationResult result = runSync(_booking->createManualReservation(m));
        QCOMPARE(result.appointment.id(), QStringLiteral("r9"));
        QCOMPARE(result.skippedDates, QList<QDate>({QDate(2025, 4, 7), QDate(2025, 4, 14)}));

        // A 200 with no body is an error and not an empty result, because there is no reservation
        // to read.
        _server->faults().answerNext("/api/app/staff/manual-reservation", DevReply::empty(200));
        QVERIFY(is<core::JsonTypeError>(failureOf(_booking->createManualReservation(m))));
    }

    void aSeriesOnTakenDatesListsThemAndASingleOneIsRefused()
    {
        // Martín's Monday 10:00 series of this week and the next two is already booked.
        const QTimeZone zone("America/Montevideo");
        // The day is taken in the clinic's zone because the UTC date can already be tomorrow
        // there: 01:00 UTC is 22:00 the evening before at -03:00.
        const QDate today = QDateTime::fromMSecsSinceEpoch(_clock->nowUtcMs(), zone).date();
        // Qt numbers Monday 1 to Sunday 7, so a Wednesday gives 1 - 3 = -2 days and a Sunday 1 - 7
        // = -6. Both land on the Monday of the same week.
        const QDate monday = today.addDays(1 - today.dayOfWeek());
        BookingApiService::ManualReservation m;
        m.cadence = 1;
        m.firstDate = monday;
        m.weekday = 1;
        m.durationMinutes = 50;
        m.pacienteId = QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c1003");
        m.startHHMM = QStringLiteral("10:00");
        const models::ManualReservationResult series = runSync(_booking->createManualReservation(m));
        // A series skips taken dates instead of failing: days 0, 7 and 14 are listed, and the
        // first appointment made is the one on day 21.
        QCOMPARE(series.skippedDates, QList<QDate>({monday, monday.addDays(7), monday.addDays(14)}));
        QCOMPARE(series.appointment.localDate(), std::optional<QDate>(monday.addDays(21)));

        // Reuses the same slot as a single booking. With no later date to move on to, the conflict
        // comes back as 409 with the server's own text as the message.
        m.cadence = 0;
        m.weekday.reset();
        const std::exception_ptr refused = failureOf(_booking->createManualReservation(m));
        QCOMPARE(statusOf(refused), 409);
        QCOMPARE(ApiService::messageFrom(refused), QStringLiteral("Ese horario ya está ocupado."));
    }

    void blockBodiesSendHoursOnlyForPartialDays_data()
    {
        QTest::addColumn<bool>("fullDay");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QByteArray>("body");
        // The test passes 17:00 and 19:00 for both rows, so this one proves that the hours are
        // dropped when the block covers full days.
        QTest::newRow("full day with hours set")
            << true << QStringLiteral("Congreso")
            << QByteArray(R"({"startDate":"2031-03-04","endDate":"2031-03-05","fullDay":true,"reason":"Congreso"})");
        // An empty reason is left out of the body altogether, and the stored block then reports no
        // reason.
        QTest::newRow("partial, empty reason")
            << false << QString()
            << QByteArray(R"({"startDate":"2031-03-04","endDate":"2031-03-05","fullDay":false,"fromHHMM":"17:00","toHHMM":"19:00"})");
    }

    void blockBodiesSendHoursOnlyForPartialDays()
    {
        QFETCH(bool, fullDay);
        QFETCH(QString, reason);
        QFETCH(QByteArray, body);
        const models::StaffBlockDto stored =
            runSync(_booking->createBlock(QDate(2031, 3, 4), QDate(2031, 3, 5), fullDay, QStringLiteral("17:00"),
                                          QStringLiteral("19:00"), reason));
        QCOMPARE(lastBody(), body);
        QCOMPARE(stored.startDate().date(), QDate(2031, 3, 4));
        QCOMPARE(stored.fullDay(), fullDay);
        QCOMPARE(stored.reason(), reason.isEmpty() ? std::nullopt : std::optional<QString>(reason));
        // The block spans two days and is removed through its group id, so the list read
        // afterwards must hold no entry of that group.
        runSync(_booking->deleteBlock(stored.groupId()));
        QCOMPARE(lastRequest().method, QByteArray("DELETE"));
        const QList<models::StaffBlockDto> left = runSync(_booking->getBlocks());
        QVERIFY(std::none_of(left.begin(), left.end(),
                             [&](const models::StaffBlockDto &block) { return block.groupId() == stored.groupId(); }));
    }

    void publicRequestBodies_data()
    {
        QTest::addColumn<bool>("full");
        QTest::addColumn<QByteArray>("body");
        // Unset contact fields vanish, but respuestas is sent even when empty, and modality goes
        // out as 0 without being set.
        QTest::newRow("bare") << false
                              << QByteArray(R"({"slug":"lucia-fernandez","nombre":"Lola","modality":0,)"
                                            R"("startUtc":"2031-03-04T13:00:00.000Z","respuestas":[]})");
        QTest::newRow("everything")
            << true
            << QByteArray(R"({"slug":"lucia-fernandez","nombre":"Lola","apellido":"","telefono":"099","email":"l@x.uy",)"
                          R"("modality":0,"startUtc":"2031-03-04T13:00:00.000Z","formularioId":"f",)"
                          R"("respuestas":[{"preguntaId":"q1","texto":"Ansiedad","valores":[]}]})");
    }

    void publicRequestBodies()
    {
        QFETCH(bool, full);
        QFETCH(QByteArray, body);
        BookingApiService::PublicRequest request;
        request.slug = QStringLiteral("lucia-fernandez");
        request.nombre = QStringLiteral("Lola");
        request.startUtc = QDateTime(QDate(2031, 3, 4), QTime(13, 0), Qt::UTC);
        if (full) {
            request.apellido = QString();
            request.telefono = QStringLiteral("099");
            request.email = QStringLiteral("l@x.uy");
            request.formularioId = QStringLiteral("f");
            models::RespuestaPreguntaDto::Fields answer;
            answer.preguntaId = QStringLiteral("q1");
            answer.texto = QStringLiteral("Ansiedad");
            request.respuestas.append(models::RespuestaPreguntaDto(answer));
        }
        // The body builder is static and called directly, so nothing is sent and key order is
        // checked on the text alone.
        QCOMPARE(core::dumpJson(BookingApiService::publicRequestBody(request)), body);
    }

    void acceptSendsWaiveDepositOnlyWhenWaivingAndAnUnpaidRequestNeedsIt()
    {
        const QString unpaid = QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c4001");
        // Not waiving sends no query at all, instead of waiveDeposit=false. The refusal leaves the
        // request pending, which is why the same id can be accepted below.
        const std::exception_ptr refused = failureOf(_booking->acceptRequest(unpaid, false));
        QCOMPARE(lastRequest().rawQuery, QByteArray());
        QVERIFY(lastRequest().body.isEmpty());
        QCOMPARE(statusOf(refused), 400);
        QCOMPARE(ApiService::messageFrom(refused), QStringLiteral("La seña de esta solicitud todavía no está paga."));

        const ReservationDto accepted = runSync(_booking->acceptRequest(unpaid, true));
        QCOMPARE(lastRequest().rawQuery, QByteArray("waiveDeposit=true"));
        QCOMPARE(models::codeOf(accepted.status()), 2);
        QVERIFY(accepted.pacienteId().has_value());
        // The accepted request has left the pending list, and two others remain.
        const QList<ReservationDto> pending = runSync(_booking->getPendingRequests());
        QCOMPARE(pending.size(), 2);
    }

    void rejectKeepsTheReasonAndSendsNullWithoutOne()
    {
        const ReservationDto rejected =
            runSync(_booking->rejectStaff(QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c4002"), QStringLiteral("Sin lugar")));
        QCOMPARE(lastBody(), QByteArray(R"({"reason":"Sin lugar"})"));
        QCOMPARE(rejected.statusMessage(), std::optional<QString>("Sin lugar"));
        // Without a reason the key stays in the body with a null value, unlike the block body,
        // where an empty reason removes the key.
        runSync(_booking->rejectStaff(QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c4003"), std::nullopt));
        QCOMPARE(lastBody(), QByteArray(R"({"reason":null})"));
    }

    void idsAreOneEncodedSegmentAndDotsAreRefusedBeforeSending_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("path"); // empty: refused
        QTest::newRow("guid") << QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c4002")
                              << QByteArray("/api/app/staff/7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c4002/cancel");
        // The slash becomes %2F and the question mark %3F. Sent raw, they would split the path and
        // start a query, and the call would reach another route.
        QTest::newRow("slash and query") << QStringLiteral("a/b?c") << QByteArray("/api/app/staff/a%2Fb%3Fc/cancel");
        QTest::newRow("empty") << QString() << QByteArray();
        // Dots are not changed by percent-encoding, and URL handling can resolve "." and ".." as
        // path steps, so encoding alone cannot keep them as an id.
        QTest::newRow("dot") << QStringLiteral(".") << QByteArray();
        QTest::newRow("dot dot") << QStringLiteral("..") << QByteArray();
    }

    void idsAreOneEncodedSegmentAndDotsAreRefusedBeforeSending()
    {
        QFETCH(QString, id);
        QFETCH(QByteArray, path);
        // Starts from an empty log, so an empty one afterwards proves that the id was refused
        // before anything was sent.
        _server->clearRequests();
        const std::exception_ptr error = failureOf(_booking->cancelStaff(id));
        if (path.isEmpty()) {
            QVERIFY(is<core::InvalidIdError>(error));
            QVERIFY(_server->requests().isEmpty());
        } else {
            QCOMPARE(lastRequest().path, path);
        }
    }

    void datesAndInstantsInQueries()
    {
        // Availability takes calendar days and sends them unshifted, while the calls below take
        // instants and send them in UTC.
        runSync(_booking->getDailyAvailability(QDate(2025, 3, 1), QDate(2025, 3, 7)));
        QCOMPARE(lastRequest().rawQuery, QByteArray("from=2025-03-01&to=2025-03-07"));
        // Local midnight at -03:00 is 03:00 UTC, so the day runs from 03:00 on the 10th to 03:00
        // on the 11th. The colons are sent as %3A.
        const QDateTime midnight = QDateTime::fromString(QStringLiteral("2025-03-10T00:00:00-03:00"), Qt::ISODate);
        runSync(_booking->getAgenda(midnight, midnight.addDays(1)));
        QCOMPARE(lastRequest().rawQuery,
                 QByteArray("from=2025-03-10T03%3A00%3A00.000Z&to=2025-03-11T03%3A00%3A00.000Z"));
        // The caller gives only the range and the professional; the page size, sorting and status
        // filter are added by the service.
        runSync(_booking->getReservations(midnight, midnight.addDays(1), QStringLiteral("p1")));
        QCOMPARE(lastRequest().rawQuery,
                 QByteArray("MaxResultCount=50&Sorting=StartDate&Status=2&DateFrom=2025-03-10T03%3A00%3A00.000Z"
                            "&DateTo=2025-03-11T03%3A00%3A00.000Z&ProfessionalId=p1"));
    }

    void publicMonthDaysAreBookableExactlyWithFreeSlots()
    {
        // The three days cover the rule that only the slot count decides: 0 slots is not bookable
        // although the reply says isBookable true, a missing count is treated the same way, and
        // 3.8 is cut to 3 and is bookable.
        _server->faults().answerNext("/api/app/public-booking/month-availability",
                                     jsonReply(R"([{"date":"2025-03-01","freeSlotCount":0,"isBookable":true},)"
                                               R"({"date":"2025-03-02"},{"date":"2025-03-03T00:00:00","freeSlotCount":3.8}])"));
        const QList<models::DayAvailabilityDto> days =
            runSync(_booking->getPublicMonthAvailability(2025, 3, QStringLiteral("lucia-fernandez")));
        QCOMPARE(lastRequest().rawQuery, QByteArray("slug=lucia-fernandez&year=2025&month=3"));
        QCOMPARE(days.size(), 3);
        QVERIFY(!days.at(0).isBookable());
        QVERIFY(!days.at(1).isBookable());
        QVERIFY(days.at(2).isBookable());
        QCOMPARE(days.at(2).freeSlotCount(), 3);
        QCOMPARE(days.at(2).date(), QDate(2025, 3, 3));
    }

    void aRescheduleAnswerWithoutIdOrStatusKeepsTheIdSent()
    {
        // The canned reply is registered under the encoded path, so it is used only if the client
        // sends "r/1" as r%2F1.
        const QString path = QStringLiteral("/api/app/public-booking/reschedule-patient-reservation/r%2F1");
        _server->faults().answerNext(path.toLatin1(), jsonReply(R"({"startUtc":"2025-03-10T13:00:00","endUtc":"2025-03-10T13:50:00"})"));
        const ReservationDto moved =
            runSync(_booking->reschedulePatientReservation(QDateTime(QDate(2025, 3, 10), QTime(13, 0), Qt::UTC),
                                                           QStringLiteral("r/1")));
        // The reply names no id, so the one passed in is kept in its unencoded form, and the
        // missing status reads as code 0.
        QCOMPARE(moved.id(), QStringLiteral("r/1"));
        QCOMPARE(models::codeOf(moved.status()), 0);
        QCOMPARE(lastBody(), QByteArray(R"({"newStartUtc":"2025-03-10T13:00:00.000Z"})"));
    }

    void theStaffProfileSetsTheClinicZone()
    {
        // Starts from a different zone so that the change is visible: reading the staff profile
        // also sets the clinic zone as a side effect.
        ClinicTime::setTimeZoneId(QStringLiteral("Europe/Madrid"));
        const core::Json profile = runSync(_booking->staffMe());
        QCOMPARE(QString::fromStdString(profile["professionalId"].get<std::string>()),
                 QString::fromLatin1(devdemo::professionalId));
        QCOMPARE(ClinicTime::timeZoneId(), QStringLiteral("America/Montevideo"));
    }

    // ---- Professionals ---------------------------------------------------------------------

    void theCurrentProfessionalIsFoundPastTheFirstPage()
    {
        // 450 professionals; the signed-in therapist's record is the 301st.
        const QString lucia = QString::fromLatin1(devdemo::professionalId);
        DevStore &store = _server->store();
        // Copies the record before it is removed, since the lookup returns a pointer and the same
        // data is put back further down.
        const DevProfessional own = *store.professionalById(lucia);
        QVERIFY(store.removeProfessional(lucia));
        // Tops the directory up to 449 entries whatever number it starts with; putting the saved
        // record back makes 450.
        for (int i = int(store.professionals().size()); i < 449; ++i) {
            DevProfessional other;
            other.name = QStringLiteral("Profesional %1").arg(i);
            other.practiceId = QStringLiteral("p");
            // A fresh user id for each filler keeps them from matching the signed-in user, and
            // their different time zone would show up if the wrong record were chosen.
            other.userId = DevStore::newId();
            other.timeZoneId = QStringLiteral("America/Argentina/Buenos_Aires");
            store.addProfessional(other);
        }
        // Index 300 lies on the second page, which holds indexes 200 to 399, so the search cannot
        // succeed with the first request.
        store.addProfessional(own, 300);
        QCOMPARE(store.professionals().size(), 450);
        ClinicTime::setTimeZoneId(QStringLiteral("Europe/Madrid"));
        _server->clearRequests();
        const std::optional<models::ProfessionalDto> found = runSync(_booking->getCurrentProfessional());
        QVERIFY(found);
        QCOMPARE(found->id(), lucia);
        QCOMPARE(ClinicTime::timeZoneId(), QStringLiteral("America/Montevideo"));
        const QList<DevRequest> asked = _server->requestsTo("/api/app/professional");
        // The search stops once the record is found: the last 50 entries, from index 400, are not
        // requested.
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked.at(0).rawQuery, QByteArray("MaxResultCount=200"));
        QCOMPARE(asked.at(1).rawQuery, QByteArray("MaxResultCount=200&SkipCount=200"));

        // Not in the directory: every page is looked at, then none.
        _userId = QStringLiteral("someone-else");
        _server->clearRequests();
        QCOMPARE(runSync(_booking->currentProfessionalId()), std::nullopt);
        // 450 entries at 200 a page make pages of 200, 200 and 50, so a search without a match
        // takes three requests and no fourth.
        QCOMPARE(_server->requestsTo("/api/app/professional").size(), 3);

        // Signed out: nothing is sent.
        _userId.reset();
        _server->clearRequests();
        QCOMPARE(runSync(_booking->getCurrentProfessional()), std::nullopt);
        QVERIFY(_server->requests().isEmpty());
    }

    void aSmallDirectoryIsOneRequest()
    {
        _server->clearRequests();
        QCOMPARE(runSync(_booking->currentProfessionalId()), std::optional<QString>(QString::fromLatin1(devdemo::professionalId)));
        // With the record on the first page, a single request is enough and no further page is
        // asked for.
        QCOMPARE(_server->requests().size(), 1);
        QCOMPARE(lastRequest().rawQuery, QByteArray("MaxResultCount=200"));
    }

    // ---- Mercado Pago -----------------------------------------------------------------------

    void mercadoPagoLinkCalls()
    {
        // An empty id is left out of the body, which is still sent as an empty JSON object.
        runSync(_booking->startMpLink(QString()));
        QCOMPARE(lastBody(), QByteArray("{}"));
        const core::Json started = runSync(_booking->startMpLink(QString::fromLatin1(devdemo::professionalId)));
        QVERIFY(started.contains("authorizationUrl"));
        // The therapist authorizes on the page the server named.
        testing_support::TestBrowser browser;
        // Opening the authorization page completes the link on the server; the status read next is
        // Active because of this visit.
        QCOMPARE(browser.get(QUrl(QString::fromStdString(started["authorizationUrl"].get<std::string>()))).status, 200);
        const core::Json link = runSync(_booking->getMpLinkStatus(QString::fromLatin1(devdemo::professionalId)));
        QCOMPARE(link["status"].get<std::string>(), std::string("Active"));
        const core::Json business = runSync(_booking->setMpCollectionMode(true));
        QCOMPARE(lastBody(), QByteArray(R"({"useBusinessAccount":true})"));
        QVERIFY(business["isBusinessAccount"].get<bool>());
        // The account collecting for the practice is not unlinked.
        QVERIFY_THROWS_EXCEPTION(core::HttpFailure, runSync(_booking->disconnectMpLink(QString())));
        // Business collection has to be switched off first. The same disconnect call that was
        // refused above then succeeds.
        runSync(_booking->setMpCollectionMode(false));
        runSync(_booking->disconnectMpLink(QString()));
        QCOMPARE(lastRequest().rawQuery, QByteArray());
        // Reads the status back from the server to confirm that the link is really gone, this time
        // with no professional id given.
        QVERIFY(!runSync(_booking->getMpLinkStatus(std::nullopt))["isLinked"].get<bool>());
    }
};

// Provides a main() with an event loop but no GUI, so the tests run without a display. The moc
// include after it is needed because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_GUILESS_MAIN(TestBookingApiService)
#include "test_booking_api_service.moc"
