/*
 * Turns calls of the booking screens into HTTP requests and the JSON replies into models, for the
 * staff agenda, public booking, the professionals' directory and payment linking. The methods
 * share one pattern: build path, query or body, await the client, check the shape of the reply,
 * then read it. Instants go out in UTC, calendar days as plain dates. No reply is cached, but
 * `staffMe` and `getCurrentProfessional` also set the clinic time zone that other code uses.
 * Failures reach the caller as exceptions.
 */
#include "services/agenda/booking_api_service.h"

#include "models/agenda/staff_reservation_reader.h"
#include "core/url_helpers.h"
#include "services/session/api_service.h"
#include "time/clinic_time.h"

using models::ReservationDto;

namespace {

const QString kStaff = QStringLiteral("/api/app/staff/");
const QString kPublicBooking = QStringLiteral("/api/app/public-booking/");
const QString kMpLink = QStringLiteral("/api/mp/link");

// Absent and empty values are treated alike and left out. When both are given both are sent, slug
// first; with neither, the request goes out without a query.
core::HttpParams targetQuery(const std::optional<QString> &formId, const std::optional<QString> &slug)
{
    core::HttpParams query;
    if (slug && !slug->isEmpty())
        query.append({QStringLiteral("slug"), *slug});
    if (formId && !formId->isEmpty())
        query.append({QStringLiteral("formId"), *formId});
    return query;
}

QString instantText(const QDateTime &instant)
{
    // Converted so that the text names the same moment whatever zone the value was built in: 10:00
    // at UTC-3 goes out as 13:00 UTC.
    return core::formatInstant(instant.toUTC());
}

// A body that must be a JSON object; an absent one reads as `{}` when the
// operation allows it, and otherwise fails like a missing value.
core::Json objectBody(const core::HttpResponse &response, bool absentIsEmpty)
{
    if (!response.hasBody()) {
        if (absentIsEmpty)
            return core::Json::object();
        throw core::JsonTypeError::missing(QString(), QStringLiteral("an object"));
    }
    if (!response.body->is_object())
        throw core::JsonTypeError::wrongKind(QString(), QStringLiteral("an object"), *response.body);
    return response.body->toJson();
}

// A list body: absent is the empty list; every item must be an object, and
// one item that does not read fails the whole list.
template <class F>
auto objectList(const core::HttpResponse &response, F &&itemReader)
{
    using T = core::JsonItemResult<F>;
    // The return type is deduced, so this early return must have the same list type as the
    // reader's result below.
    if (!response.hasBody())
        return QList<T>();
    return core::readJsonObjectList(*response.body, std::forward<F>(itemReader), core::OnBadItem::Fail);
}

} // namespace

BookingApiService::BookingApiService(ApiService &api, UserIdSource userId) : _api(api), _userId(std::move(userId))
{
}

QString BookingApiService::staffPath(const QString &id, const char *action)
{
    // The id passes through the segment helper before it is joined, while the action is a literal
    // chosen by the calling method. Id "abc" with action "accept" gives /api/app/staff/abc/accept.
    return kStaff + QString::fromLatin1(core::UrlHelpers::segment(id)) + QLatin1Char('/') + QLatin1String(action);
}

QString BookingApiService::_dateOnly(QDate date)
{
    // Pads with zeros, so 5 March 2024 becomes "2024-03-05". The date must be valid: an invalid
    // QDate has 0 for each part and would go out as "0000-00-00".
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

ReservationDto BookingApiService::_fromStaff(const core::JsonReader &r)
{
    // Lists and single replies of the staff endpoints go through this one function, so a change
    // here affects the agenda, the pending requests and the answer to each staff action.
    return models::StaffReservationReader::reservation(r);
}

// ---- Staff agenda ---------------------------------------------------------------

core::Task<core::Json> BookingApiService::staffMe()
{
    const QString requestPath = kStaff + QStringLiteral("me");
    const core::HttpResponse response = co_await _api.client().get(requestPath);
    core::Json profile = objectBody(response, true);
    const core::JsonReader reader(profile);
    // A side effect beyond the returned profile: the clinic time zone is set on every successful
    // call. A profile without the field passes an empty text, so the call is not skipped in that
    // case.
    ClinicTime::setTimeZoneId(reader.opt<QString>("timeZoneId").value_or(QString()));
    co_return profile;
}

core::Task<QList<ReservationDto>> BookingApiService::getAgenda(QDateTime from, QDateTime to)
{
    // Both limits are moments, not days. A caller who wants whole clinic days has to work out
    // their start and end before calling.
    const core::HttpParams query{{QStringLiteral("from"), instantText(from)}, {QStringLiteral("to"), instantText(to)}};
    const QString requestPath = kStaff + QStringLiteral("agenda");
    const core::HttpResponse response = co_await _api.client().get(requestPath, query);
    co_return objectList(response, &BookingApiService::_fromStaff);
}

core::Task<QList<models::StaffAppointmentRow>> BookingApiService::getAgendaRows(QDateTime from, QDateTime to)
{
    const core::HttpParams query{{QStringLiteral("from"), instantText(from)}, {QStringLiteral("to"), instantText(to)}};
    const QString requestPath = kStaff + QStringLiteral("agenda");
    const core::HttpResponse response = co_await _api.client().get(requestPath, query);
    // Same endpoint and query as `getAgenda`, but the body goes to the row reader as it came,
    // possibly absent. The rule of `objectList` that one bad item fails the list is therefore not
    // applied here; the row reader decides.
    QList<models::StaffAppointmentRow> rows = models::StaffReservationReader::agendaRows(response.body);
    co_return rows;
}

core::Task<QList<ReservationDto>> BookingApiService::getPendingRequests()
{
    const QString requestPath = kStaff + QStringLiteral("pending-requests");
    const core::HttpResponse response = co_await _api.client().get(requestPath);
    co_return objectList(response, &BookingApiService::_fromStaff);
}

core::Task<ReservationDto> BookingApiService::acceptRequest(QString id, bool waiveDeposit)
{
    const QString path = staffPath(id, "accept");
    // The flag travels in the query, with an empty body. It is added only when true, so a plain
    // acceptance carries no parameter at all.
    core::HttpParams query;
    if (waiveDeposit)
        query.append({QStringLiteral("waiveDeposit"), QStringLiteral("true")});
    const core::HttpRequestBody requestBody;
    const core::HttpResponse response = co_await _api.client().post(path, requestBody, query);
    // The server has already answered the POST at this point. An exception from an absent or
    // unreadable reply therefore does not prove that the request is still pending; reload before
    // trying again.
    const core::Json body = objectBody(response, false);
    co_return _fromStaff(core::JsonReader(body));
}

core::Task<ReservationDto> BookingApiService::rejectStaff(QString id, std::optional<QString> reason)
{
    const QString path = staffPath(id, "reject");
    core::JsonWriter body;
    // Uses `put`, not the `putIfPresent` of other optional fields, so the writer is handed the
    // reason even when it is unset.
    body.put("reason", reason);
    const core::HttpRequestBody requestBody = body.json();
    const core::HttpResponse response = co_await _api.client().post(path, requestBody);
    const core::Json answer = objectBody(response, false);
    co_return _fromStaff(core::JsonReader(answer));
}

core::Task<ReservationDto> BookingApiService::rescheduleStaff(QString id, QDateTime newStart)
{
    const QString path = staffPath(id, "reschedule");
    core::JsonWriter body;
    // Only the new start is sent. The new end is whatever the reply says, so callers should take
    // the returned reservation and not shift the old one themselves.
    body.put("newStartUtc", instantText(newStart));
    const core::HttpRequestBody requestBody = body.json();
    const core::HttpResponse response = co_await _api.client().post(path, requestBody);
    const core::Json answer = objectBody(response, false);
    co_return _fromStaff(core::JsonReader(answer));
}

core::Task<ReservationDto> BookingApiService::cancelStaff(QString id)
{
    const QString path = staffPath(id, "cancel");
    const core::HttpResponse response = co_await _api.client().post(path);
    // Posts without a body, yet the reply must hold the reservation as an object; an empty reply
    // throws.
    const core::Json answer = objectBody(response, false);
    co_return _fromStaff(core::JsonReader(answer));
}

core::Task<> BookingApiService::cancelStaffSeries(QString id)
{
    const QString path = staffPath(id, "cancel-series");
    // The reply is not read. The caller learns that the request went through, but not which
    // reservations it touched, so a shown agenda has to be fetched again.
    co_await _api.client().post(path);
}

core::Task<models::SeriesCancellationPreviewDto> BookingApiService::seriesCancellationPreview(QString id)
{
    const QString path = staffPath(id, "series-cancellation-preview");
    const core::HttpResponse response = co_await _api.client().get(path);
    // An absent body is read as `{}` here, unlike in the methods that return a reservation, and
    // the model's own reading decides what the missing fields become.
    const core::Json answer = objectBody(response, true);
    co_return models::SeriesCancellationPreviewDto::fromJson(answer);
}

core::Json BookingApiService::manualReservationBody(const ManualReservation &m)
{
    core::JsonWriter body;
    // The existing patient and the new one are tested separately. Nothing here makes them exclude
    // each other: with both filled both are sent, with neither the body names no patient. The
    // choice is up to the caller.
    if (m.pacienteId && !m.pacienteId->isEmpty())
        body.put("pacienteId", *m.pacienteId);
    // The name decides whether there is a new patient at all. With an empty name the surname and
    // phone are left out too, even if they were filled in.
    if (m.nombre && !m.nombre->isEmpty()) {
        core::JsonWriter patient;
        patient.put("nombre", *m.nombre);
        patient.putIfPresent("apellido", m.apellido);
        patient.putIfPresent("telefono", m.telefono);
        body.put("newPatient", patient);
    }
    // Day and time go out as separate plain values, not as a UTC instant, so no zone conversion
    // happens here. The weekday is written only when it is set.
    body.put("date", _dateOnly(m.firstDate))
        .put("startHHMM", m.startHHMM)
        .put("durationMinutes", m.durationMinutes)
        .put("modality", m.modality)
        .put("cadence", m.cadence)
        .putIfPresent("weekday", m.weekday);
    return body.json();
}

core::Task<models::ManualReservationResult> BookingApiService::createManualReservation(ManualReservation reservation)
{
    const core::Json body = manualReservationBody(reservation);
    const QString requestPath = kStaff + QStringLiteral("manual-reservation");
    const core::HttpRequestBody requestBody = body;
    const core::HttpResponse response = co_await _api.client().post(requestPath, requestBody);
    const core::Json answer = objectBody(response, true);
    const core::JsonReader reader(answer);
    models::ManualReservationResult result;
    // Two reply shapes are accepted: the reservation nested under "appointment", or its fields at
    // the top level of the reply. "skippedDates" is read from the top level in both cases.
    if (const std::optional<core::JsonReader> appointment = reader.optObj("appointment"))
        result.appointment = _fromStaff(*appointment);
    else
        result.appointment = _fromStaff(reader);
    const QStringList skipped = reader.stringList("skippedDates");
    for (qsizetype i = 0; i < skipped.size(); ++i) {
        // One unreadable date fails the whole result. The error carries the position: with a bad
        // second entry `i` is 1, and the path points at that item of "skippedDates".
        const std::optional<QDate> date = core::parseIsoDate(skipped.at(i));
        if (!date)
            throw core::JsonFormatError(core::jsonItemPath(reader.keyPath("skippedDates"), i),
                                        QStringLiteral("an ISO-8601 date"));
        result.skippedDates.append(*date);
    }
    co_return result;
}

core::Task<models::StaffAvailabilityDto> BookingApiService::getAvailability()
{
    const QString requestPath = kStaff + QStringLiteral("availability");
    const core::HttpResponse response = co_await _api.client().get(requestPath);
    // An absent body throws here instead of reading as `{}`, so a missing answer cannot be taken
    // for a therapist with no working hours.
    const core::Json answer = objectBody(response, false);
    co_return models::StaffAvailabilityDto::fromJson(answer);
}

core::Task<> BookingApiService::updateWeeklySchedule(QList<models::StaffWeekDayDto> days)
{
    core::JsonWriter body;
    // The list goes out as one document under "days", each entry written by its own `toJson`. The
    // reply is ignored, so the caller keeps its own copy or calls `getAvailability` again.
    body.putList("days", days, [](const models::StaffWeekDayDto &day) { return day.toJson(); });
    const core::Json json = body.json();
    const QString requestPath = kStaff + QStringLiteral("weekly-schedule");
    const core::HttpRequestBody requestBody = json;
    co_await _api.client().put(requestPath, requestBody);
}

core::Task<QList<models::StaffDayAvailability>> BookingApiService::getDailyAvailability(QDate from, QDate to)
{
    // Sent as calendar days because a conversion to UTC could move them: 23:00 at UTC-3 already
    // falls on the next day.
    const core::HttpParams query{{QStringLiteral("from"), _dateOnly(from)}, {QStringLiteral("to"), _dateOnly(to)}};
    const QString requestPath = kStaff + QStringLiteral("daily-availability");
    const core::HttpResponse response = co_await _api.client().get(requestPath, query);
    co_return objectList(response,
                         [](const core::JsonReader &item) { return models::StaffDayAvailability::fromJson(item); });
}

core::Task<QList<models::StaffDayAvailability>> BookingApiService::updateDailyAvailability(
    QList<models::StaffDayAvailabilityInput> days)
{
    core::JsonWriter body;
    body.putList("days", days, [](const models::StaffDayAvailabilityInput &day) { return day.toJson(); });
    const core::Json json = body.json();
    const QString requestPath = kStaff + QStringLiteral("daily-availability");
    const core::HttpRequestBody requestBody = json;
    const core::HttpResponse response = co_await _api.client().put(requestPath, requestBody);
    // The result is the server's list, not an echo of the argument. An absent body gives an empty
    // list, so an empty result alone does not show that nothing was stored.
    co_return objectList(response,
                         [](const core::JsonReader &item) { return models::StaffDayAvailability::fromJson(item); });
}

core::Task<QList<models::DayAvailabilityDto>> BookingApiService::getMonthAvailability(int year, int month)
{
    // Year and month are sent as given, without padding or a range check: March 2024 becomes
    // year=2024 and month=3.
    const core::HttpParams query{{QStringLiteral("year"), QString::number(year)},
                                 {QStringLiteral("month"), QString::number(month)}};
    const QString requestPath = kStaff + QStringLiteral("month-availability");
    const core::HttpResponse response = co_await _api.client().get(requestPath, query);
    co_return objectList(response, [](const core::JsonReader &item) { return models::DayAvailabilityDto::fromJson(item); });
}

core::Task<QList<models::StaffBlockDto>> BookingApiService::getBlocks()
{
    const QString requestPath = kStaff + QStringLiteral("blocks");
    const core::HttpResponse response = co_await _api.client().get(requestPath);
    co_return objectList(response, [](const core::JsonReader &item) { return models::StaffBlockDto::fromJson(item); });
}

core::Json BookingApiService::blockBody(QDate startDate, QDate endDate, bool fullDay,
                                        const std::optional<QString> &fromHHMM, const std::optional<QString> &toHHMM,
                                        const std::optional<QString> &reason)
{
    core::JsonWriter body;
    body.put("startDate", _dateOnly(startDate)).put("endDate", _dateOnly(endDate)).put("fullDay", fullDay);
    // The hours of a full-day block are dropped even if the caller passes them. For a partial
    // block each limit is written only when present, and nothing here requires both.
    if (!fullDay) {
        body.putIfPresent("fromHHMM", fromHHMM);
        body.putIfPresent("toHHMM", toHHMM);
    }
    // An empty reason counts as none, so a field left blank on a screen adds no key to the body.
    if (reason && !reason->isEmpty())
        body.put("reason", *reason);
    return body.json();
}

core::Task<models::StaffBlockDto> BookingApiService::createBlock(QDate startDate, QDate endDate, bool fullDay,
                                                                 std::optional<QString> fromHHMM,
                                                                 std::optional<QString> toHHMM,
                                                                 std::optional<QString> reason)
{
    const core::Json body = blockBody(startDate, endDate, fullDay, fromHHMM, toHHMM, reason);
    const QString requestPath = kStaff + QStringLiteral("block");
    const core::HttpRequestBody requestBody = body;
    const core::HttpResponse response = co_await _api.client().post(requestPath, requestBody);
    const core::Json answer = objectBody(response, false);
    co_return models::StaffBlockDto::fromJson(answer);
}

core::Task<> BookingApiService::deleteBlock(QString groupId)
{
    // The group's id stands before the word "block": group "g1" is deleted at
    // /api/app/staff/g1/block, while `createBlock` posts to /api/app/staff/block.
    const QString path = staffPath(groupId, "block");
    co_await _api.client().del(path);
}

core::Task<models::StaffNewReservationsDto> BookingApiService::hasNewReservations(QDateTime since)
{
    // The moment is chosen by the caller and nothing is remembered between calls, so whoever polls
    // has to move `since` forward.
    const core::HttpParams query{{QStringLiteral("since"), instantText(since)}};
    const QString requestPath = kStaff + QStringLiteral("has-new-reservations");
    const core::HttpResponse response = co_await _api.client().get(requestPath, query);
    const core::Json answer = objectBody(response, false);
    co_return models::StaffNewReservationsDto::fromJson(answer);
}

core::Task<models::ProfessionalBookingSettingsDto> BookingApiService::getMyBookingSettings()
{
    const QString requestPath = kStaff + QStringLiteral("booking-settings");
    const core::HttpResponse response = co_await _api.client().get(requestPath);
    const core::Json answer = objectBody(response, false);
    co_return models::ProfessionalBookingSettingsDto::fromJson(answer);
}

core::Task<models::ProfessionalBookingSettingsDto> BookingApiService::updateMyBookingSettings(
    models::ProfessionalBookingSettingsDto settings)
{
    // The whole record is sent, so a change to one field should start from settings that were read
    // before. The returned record is read from the reply and may differ from the argument.
    const core::Json body = settings.toJson();
    const QString requestPath = kStaff + QStringLiteral("booking-settings");
    const core::HttpRequestBody requestBody = body;
    const core::HttpResponse response = co_await _api.client().put(requestPath, requestBody);
    const core::Json answer = objectBody(response, false);
    co_return models::ProfessionalBookingSettingsDto::fromJson(answer);
}

// ---- Public booking ---------------------------------------------------------------

core::Task<models::PublicIntakeContext> BookingApiService::getIntakeContext(std::optional<QString> formId,
                                                                            std::optional<QString> slug)
{
    const QString requestPath = kPublicBooking + QStringLiteral("intake-context");
    const core::HttpParams requestQuery = targetQuery(formId, slug);
    const core::HttpResponse response = co_await _api.client().get(requestPath, requestQuery);
    // Only absence is checked here. The kind of the body is left to `fromJson`, which gets the
    // received value itself and not an object checked by `objectBody`.
    if (!response.hasBody())
        throw core::JsonTypeError::missing(QString(), QStringLiteral("an object"));
    co_return models::PublicIntakeContext::fromJson(*response.body);
}

core::Task<models::FormularioAdmision> BookingApiService::getIntakeForm(QString slug)
{
    // The slug is sent even when it is empty, unlike in `targetQuery`, so callers must have one
    // before asking for the form.
    const core::HttpParams query{{QStringLiteral("slug"), slug}};
    const QString requestPath = kPublicBooking + QStringLiteral("intake-form");
    const core::HttpResponse response = co_await _api.client().get(requestPath, query);
    const core::Json answer = objectBody(response, false);
    co_return models::FormularioAdmision::fromJson(answer);
}

core::Task<QList<models::TimeSlotDto>> BookingApiService::getPublicTimeSlots(QDate date, QString slug)
{
    // The day is the plain calendar date. The slots come back as a list in which one unreadable
    // item fails the call, and an absent body means no slots.
    const core::HttpParams query{{QStringLiteral("slug"), slug}, {QStringLiteral("date"), _dateOnly(date)}};
    const QString requestPath = kPublicBooking + QStringLiteral("time-slots");
    const core::HttpResponse response = co_await _api.client().get(requestPath, query);
    co_return objectList(response, [](const core::JsonReader &item) { return models::TimeSlotDto::fromJson(item); });
}

core::Task<QList<models::DayAvailabilityDto>> BookingApiService::getPublicMonthAvailability(int year, int month,
                                                                                            QString slug)
{
    const core::HttpParams query{{QStringLiteral("slug"), slug},
                                 {QStringLiteral("year"), QString::number(year)},
                                 {QStringLiteral("month"), QString::number(month)}};
    const QString requestPath = kPublicBooking + QStringLiteral("month-availability");
    const core::HttpResponse response = co_await _api.client().get(requestPath, query);
    co_return objectList(response, [](const core::JsonReader &item) {
        // Filled field by field, where `getMonthAvailability` uses `fromJson`, because here the
        // bookable flag is worked out from the count: 3 free slots make the day bookable, 0 or a
        // missing count do not.
        models::DayAvailabilityDto::Fields f;
        f.date = item.reqDate("date");
        f.freeSlotCount = item.opt<int>("freeSlotCount").value_or(0);
        // The count as received: any "isBookable" of the answer is not read.
        f.isBookable = item.optReal("freeSlotCount", 0.0) > 0.0;
        return models::DayAvailabilityDto(std::move(f));
    });
}

core::Json BookingApiService::publicRequestBody(const PublicRequest &request)
{
    // Slug, name, modality, start and answers are handed to the writer in every case; surname,
    // phone, email and form id only when present. Nothing is validated here, so the booking form
    // must check its input before sending.
    core::JsonWriter body;
    body.put("slug", request.slug)
        .put("nombre", request.nombre)
        .putIfPresent("apellido", request.apellido)
        .putIfPresent("telefono", request.telefono)
        .putIfPresent("email", request.email)
        .put("modality", request.modality)
        .put("startUtc", instantText(request.startUtc))
        .putIfPresent("formularioId", request.formularioId)
        .putList("respuestas", request.respuestas,
                 [](const models::RespuestaPreguntaDto &respuesta) { return respuesta.toJson(); });
    return body.json();
}

core::Task<core::Json> BookingApiService::createPublicRequest(PublicRequest request)
{
    const core::Json body = publicRequestBody(request);
    const QString requestPath = kPublicBooking + QStringLiteral("request");
    const core::HttpRequestBody requestBody = body;
    const core::HttpResponse response = co_await _api.client().post(requestPath, requestBody);
    // Handed on as raw JSON, with `{}` for an absent body. Callers must therefore expect any key
    // to be missing.
    co_return objectBody(response, true);
}

core::Task<ReservationDto> BookingApiService::reschedulePatientReservation(QDateTime newStart, QString reservationId)
{
    // The id comes last in this path, after the action, so `staffPath`, which puts the id before
    // the action, cannot build it.
    const QString path = kPublicBooking + QStringLiteral("reschedule-patient-reservation/")
                         + QString::fromLatin1(core::UrlHelpers::segment(reservationId));
    core::JsonWriter body;
    body.put("newStartUtc", instantText(newStart));
    const core::Json json = body.json();
    const core::HttpRequestBody requestBody = json;
    const core::HttpResponse response = co_await _api.client().post(path, requestBody);
    // An absent body becomes `{}`, so the fields below are read from an empty object and their
    // fallbacks apply.
    const core::Json answer = objectBody(response, true);
    const core::JsonReader r(answer);
    ReservationDto::Fields f;
    // This reply is read by hand and not with `_fromStaff`. For each end of the appointment the
    // reader is given two possible key names.
    f.startDate = models::StaffReservationReader::instant(r, "startUtc", "startDate");
    f.endDate = models::StaffReservationReader::instant(r, "endUtc", "endDate");
    // A reply without an id keeps the one that was asked for, so the caller can still match the
    // result to its reservation.
    f.id = r.opt<QString>("id").value_or(reservationId);
    // A missing status, number or modality is read as 0, and status and modality are cast to their
    // enums as they come. A 0 in the result may thus mean that the field was absent.
    f.status = static_cast<models::ReservationStatus>(r.opt<int>("status").value_or(0));
    f.number = r.opt<int>("number").value_or(0);
    f.modality = static_cast<models::Modality>(r.opt<int>("modality").value_or(0));
    f.localDate = r.optDate("localDate");
    f.localStart = r.opt<QString>("localStart");
    f.localEnd = r.opt<QString>("localEnd");
    co_return ReservationDto(std::move(f));
}

core::Task<models::PatientPortalDto> BookingApiService::getPatientPortal(std::optional<QString> formId,
                                                                         std::optional<QString> slug)
{
    const QString requestPath = kPublicBooking + QStringLiteral("patient-portal");
    const core::HttpParams requestQuery = targetQuery(formId, slug);
    const core::HttpResponse response = co_await _api.client().get(requestPath, requestQuery);
    // An absent body is read as a portal without any fields, where `getIntakeContext` throws in
    // the same case.
    if (!response.hasBody())
        co_return models::PatientPortalDto::fromJson(core::Json::object());
    co_return models::PatientPortalDto::fromJson(*response.body);
}

// ---- Professionals and reservations ---------------------------------------------------

core::Task<models::PagedResultDto<models::ProfessionalDto>> BookingApiService::getProfessionals(int maxResultCount,
                                                                                                int skipCount)
{
    core::HttpParams query{{QStringLiteral("MaxResultCount"), QString::number(maxResultCount)}};
    // The first page is asked for without a SkipCount, so a skip of 0 and a negative one produce
    // the same request.
    if (skipCount > 0)
        query.append({QStringLiteral("SkipCount"), QString::number(skipCount)});
    const QString requestPath = QStringLiteral("/api/app/professional");
    const core::HttpResponse response = co_await _api.client().get(requestPath, query);
    const core::Json answer = objectBody(response, false);
    // The page reader also gets the size that was asked for and the path, so both must match the
    // request sent above.
    co_return ApiService::pageAtMost<models::ProfessionalDto>(core::JsonReader(answer), maxResultCount, requestPath);
}

core::Task<std::optional<models::ProfessionalDto>> BookingApiService::getCurrentProfessional()
{
    // Without a source function, or with nobody signed in, the result is empty and no request is
    // sent.
    const std::optional<QString> userId = _userId ? _userId() : std::nullopt;
    if (!userId)
        co_return std::nullopt;
    // A directory larger than one page is walked page by page until the
    // user's record turns up, an empty page comes back or the total is reached.
    int skipCount = 0;
    // With pages of 100 and a total of 250 the skips are 0, 100 and 200. After the third page,
    // with 50 items, the skip is 250 and the search ends without a match.
    for (;;) {
        const models::PagedResultDto<models::ProfessionalDto> page =
            co_await getProfessionals(professionalsPageSize, skipCount);
        for (const models::ProfessionalDto &professional : page.items()) {
            if (professional.userId() == *userId) {
                // As in `staffMe`, the clinic time zone is set as a side effect, but only when the
                // user's record is found. A record without a zone passes an empty text.
                ClinicTime::setTimeZoneId(professional.timeZoneId().value_or(QString()));
                // Copied out, because the page that owns the record is destroyed when the loop is
                // left.
                std::optional<models::ProfessionalDto> found = professional;
                co_return found;
            }
        }
        // Advances by the items received, not by the page size: if a page of 100 brings only 40,
        // the next request starts at 40 and leaves out no record.
        skipCount += int(page.items().size());
        // The test for an empty page is needed beside the total. If the total promised more than
        // the server delivers, the skip would stop growing and the same request would repeat
        // without end.
        if (page.items().isEmpty() || skipCount >= page.totalCount())
            co_return std::nullopt;
    }
}

core::Task<std::optional<QString>> BookingApiService::currentProfessionalId()
{
    // Runs the whole directory search on each call, with its requests and its time zone side
    // effect; callers that need the id often should keep it.
    const std::optional<models::ProfessionalDto> professional = co_await getCurrentProfessional();
    std::optional<QString> id;
    if (professional)
        id = professional->id();
    co_return id;
}

core::Task<models::PagedResultDto<ReservationDto>> BookingApiService::getReservations(QDateTime from, QDateTime to,
                                                                                     QString professionalId)
{
    // One request, without the walk over pages in `getCurrentProfessional`, so
    // reservationsMaxResultCount limits what one call asks for. A wide range should be split by
    // the caller. The status filter is fixed and the order is by start date.
    const core::HttpParams query{{QStringLiteral("MaxResultCount"), QString::number(reservationsMaxResultCount)},
                                 {QStringLiteral("Sorting"), QStringLiteral("StartDate")},
                                 {QStringLiteral("Status"), QStringLiteral("2")},
                                 {QStringLiteral("DateFrom"), instantText(from)},
                                 {QStringLiteral("DateTo"), instantText(to)},
                                 {QStringLiteral("ProfessionalId"), professionalId}};
    const QString requestPath = QStringLiteral("/api/app/reservation");
    const core::HttpResponse response = co_await _api.client().get(requestPath, query);
    const core::Json answer = objectBody(response, false);
    co_return ApiService::pageAtMost<ReservationDto>(core::JsonReader(answer), reservationsMaxResultCount, requestPath);
}

// ---- Mercado Pago link --------------------------------------------------------------

core::Task<core::Json> BookingApiService::getMpLinkStatus(std::optional<QString> professionalId)
{
    core::HttpParams query;
    // An empty id is treated like an absent one, and the request then names no professional.
    if (professionalId && !professionalId->isEmpty())
        query.append({QStringLiteral("professionalId"), *professionalId});
    const core::HttpResponse response = co_await _api.client().get(kMpLink, query);
    co_return objectBody(response, true);
}

core::Task<core::Json> BookingApiService::startMpLink(QString professionalId)
{
    core::JsonWriter body;
    // With an empty id the key is left out, but the POST still carries the writer's JSON as its
    // body.
    if (!professionalId.isEmpty())
        body.put("professionalId", professionalId);
    const core::Json json = body.json();
    const QString requestPath = kMpLink + QStringLiteral("/start");
    const core::HttpRequestBody requestBody = json;
    const core::HttpResponse response = co_await _api.client().post(requestPath, requestBody);
    co_return objectBody(response, true);
}

core::Task<> BookingApiService::disconnectMpLink(QString professionalId)
{
    core::HttpParams query;
    if (!professionalId.isEmpty())
        query.append({QStringLiteral("professionalId"), professionalId});
    // The id travels in the query here, not in the body as in `startMpLink`. The empty body is
    // passed because `del` takes it before the query.
    const core::HttpRequestBody requestBody;
    co_await _api.client().del(kMpLink, requestBody, query);
}

core::Task<core::Json> BookingApiService::setMpCollectionMode(bool useBusinessAccount)
{
    core::JsonWriter body;
    body.put("useBusinessAccount", useBusinessAccount);
    const core::Json json = body.json();
    const QString requestPath = kMpLink + QStringLiteral("/collection-mode");
    const core::HttpRequestBody requestBody = json;
    const core::HttpResponse response = co_await _api.client().put(requestPath, requestBody);
    // Returned as raw JSON like the link status, and an absent body reads as `{}`, so a caller
    // cannot rely on the new mode being repeated in the reply.
    co_return objectBody(response, true);
}
