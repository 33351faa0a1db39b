// The therapist's side of bookings: profile, agenda, booking requests and
// their answers, cancellations, manual bookings, weekly and per-date
// availability, blocks, the new-reservation check and the booking rules.
#include "dev_agenda.h"
#include "dev_routes.h"
#include "dev_server.h"

#include <QDateTime>

#include <algorithm>

using namespace devagenda;

namespace {

// Serves the staff endpoints under one path prefix, working on the store's reservations, patients,
// schedules, blocks and settings. Each request passes through staffRoute, which turns the bearer's
// user into a professional before the handler runs; the handler then limits its reads and writes
// to that professional's records. Handlers that change data check the request first and write
// afterwards, so a refused request leaves the store as it was. Listings, cancellations and
// previews share the same selection and sorting helpers, and answers whose content the store may
// adjust are read back after the write.
const QString kStaff = QStringLiteral("/api/app/staff/");

DevReply noProfessional()
{
    return DevReply::error(403, QStringLiteral("Tu cuenta no tiene un perfil profesional."));
}

DevReply badRequest(const QString &message)
{
    return DevReply::error(400, message);
}

// An absent key, a value that is not a string and an object of the wrong kind all give an empty
// text. Callers pass the result to a parser or test it for emptiness, so these cases end in the
// same refusal as bad text.
QString jsonText(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return {};
    return QString::fromStdString(found->get<std::string>());
}

// Unlike jsonText, this keeps an empty string apart from a missing one: "" stays a present, empty
// text, while an absent key or a value that is not a string gives no value.
std::optional<QString> jsonOptionalText(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

// The routes of one professional: every handler gets the bearer's professional record.
using StaffHandler = std::function<DevReply(const DevRequest &, DevStore &, const DevProfessional &)>;

// Wraps a handler in the two steps common to the staff routes: finding the professional of the
// authenticated user, with a 403 if there is none, and turning JSON type errors into a 400. The
// stored callback holds the server by reference, so the server has to outlive its routes; the
// handler is held by copy.
void staffRoute(DevServer &server, const QByteArray &method, const QString &path, StaffHandler handler)
{
    server.routeWithBearer(method, path, [&server, handler](const DevRequest &request, const DevUser &user) {
        const std::optional<DevProfessional> professional = server.store().professionalOfUser(user.id);
        if (!professional)
            return noProfessional();
        // Handlers rely on this catch when they read body fields with value() or get(), which
        // throw if the kind is wrong: a durationMinutes sent as "60" in quotes ends here. Only
        // JSON exceptions are turned into a reply; others pass through.
        try {
            return handler(request, server.store(), *professional);
        } catch (const nlohmann::json::exception &) {
            // A value of the wrong kind in the body.
            return badRequest(QStringLiteral("La solicitud no es válida."));
        }
    });
}

// The professional's reservation named in the path, or the 404 to answer.
std::optional<DevReservation> ownReservation(const DevStore &store, const DevProfessional &professional,
                                             const DevRequest &request)
{
    const std::optional<DevReservation> reservation = store.reservationById(request.pathParams.value(QStringLiteral("id")));
    // A reservation of another professional gives the same empty result as an unknown id, so
    // callers answer 404 for both and do not reveal that the id exists.
    if (!reservation || reservation->professionalId != professional.id)
        return std::nullopt;
    return reservation;
}

DevReply notFound()
{
    return DevReply::error(404, QStringLiteral("No encontramos esa reserva."));
}

Json list(const QList<DevReservation> &reservations, const DevProfessional &professional)
{
    // Made an array explicitly because a default Json is null; with no reservations the reply is
    // then [] and not null.
    Json items = Json::array();
    for (const DevReservation &reservation : reservations)
        items.push_back(staffJson(reservation, professional));
    return items;
}

// Takes the list by value, so the caller's list keeps its order. The sort is stable: reservations
// with the same start stay in the order in which the store gave them.
QList<DevReservation> sortedByStart(QList<DevReservation> reservations)
{
    std::stable_sort(reservations.begin(), reservations.end(),
                     [](const DevReservation &a, const DevReservation &b) { return a.startUtcMs < b.startUtcMs; });
    return reservations;
}

// This appointment and every later confirmed one of its series.
QList<DevReservation> seriesFrom(const DevStore &store, const DevReservation &reservation)
{
    // Without a series id there is nothing to match on, and comparing two empty ids would gather
    // unrelated single bookings, so the reservation is returned alone.
    if (!reservation.seriesId || reservation.seriesId->isEmpty())
        return {reservation};
    QList<DevReservation> found;
    // The series is recognised by its shared id, and the start limit leaves earlier sessions out.
    // The >= lets the named appointment itself into the list when it is confirmed. For a series
    // with sessions on days 1, 8 and 15, naming the one on day 8 gives days 8 and 15.
    for (const DevReservation &other : store.reservations())
        if (other.seriesId == reservation.seriesId && other.isConfirmed() && other.startUtcMs >= reservation.startUtcMs)
            found.append(other);
    return sortedByStart(found);
}

// Reads the schedule back from the store, so updateWeekly can use it as its answer after saving
// and shows what was kept, not what was sent. A day without ranges still appears, with an empty
// array.
Json availabilityJson(const DevStore &store, const DevProfessional &professional)
{
    Json days = Json::array();
    for (const DevWeekDay &day : store.weeklySchedule(professional.id)) {
        Json ranges = Json::array();
        for (const auto &[start, end] : day.ranges)
            ranges.push_back(Json{{"start", text(start)}, {"end", text(end)}});
        days.push_back(Json{{"dayOfWeek", day.dayOfWeek}, {"enabled", day.enabled}, {"ranges", ranges}});
    }
    return Json{{"slotDurationMinutes", sessionMinutes(store, professional.id)}, {"days", days}};
}

Json blockJson(const DevBlock &block)
{
    Json body;
    body["groupId"] = text(block.groupId);
    // Block dates are calendar days, written with a midnight time and no zone marker. The hours of
    // a partial block travel apart from them, in fromHHMM and toHHMM, which have no value when the
    // block covers the full day.
    body["startDate"] = text(block.startDate.toString(Qt::ISODate) + QStringLiteral("T00:00:00"));
    body["endDate"] = text(block.endDate.toString(Qt::ISODate) + QStringLiteral("T00:00:00"));
    body["fullDay"] = block.fullDay;
    body["fromHHMM"] = optionalText(block.fromHHMM);
    body["toHHMM"] = optionalText(block.toHHMM);
    body["reason"] = optionalText(block.reason);
    return body;
}

DevReply me(const DevStore &store, const DevProfessional &professional)
{
    Json body;
    body["displayName"] = text(professional.name);
    body["localName"] = text(QStringLiteral("Consultorio Pocitos"));
    body["professionalId"] = text(professional.id);
    body["localId"] = text(professional.practiceId);
    body["timeZoneId"] = text(professional.timeZoneId);
    body["slotDurationMinutes"] = sessionMinutes(store, professional.id);
    // An application still in review (or turned down) has no public link yet
    // and is not verified: the back-end gives neither until it is approved.
    const std::optional<DevUser> owner = store.userById(professional.userId);
    // Any review status other than these two counts as approved, while a professional whose user
    // record cannot be found does not. The slug needs a second condition, since an approved
    // professional may still have an empty one, and the answer is then null.
    const bool approved = owner && owner->reviewStatus != QLatin1String("pending")
                          && owner->reviewStatus != QLatin1String("rejected");
    body["slug"] = approved && !professional.slug.isEmpty() ? text(professional.slug) : Json();
    body["isVerified"] = approved;
    return DevReply::json(body);
}

DevReply agenda(const DevRequest &request, const DevStore &store, const DevProfessional &professional)
{
    const auto from = parseInstant(request.queryValue(QStringLiteral("from")).value_or(QString()));
    const auto to = parseInstant(request.queryValue(QStringLiteral("to")).value_or(QString()));
    if (!from || !to)
        return badRequest(QStringLiteral("Las fechas de la agenda no son válidas."));
    QList<DevReservation> found;
    // Selection goes by start time alone, in a half-open range: a session starting exactly at "to"
    // belongs to the next range, so adjoining ranges never show it twice. One that began before
    // "from" is left out even if it is still running.
    for (const DevReservation &reservation : store.reservations())
        if (reservation.professionalId == professional.id && reservation.isConfirmed()
            && reservation.startUtcMs >= *from && reservation.startUtcMs < *to)
            found.append(reservation);
    return DevReply::json(list(sortedByStart(found), professional));
}

DevReply pendingRequests(const DevStore &store, const DevProfessional &professional)
{
    QList<DevReservation> found;
    for (const DevReservation &reservation : store.reservations())
        if (reservation.professionalId == professional.id && reservation.isRequest())
            found.append(reservation);
    return DevReply::json(list(sortedByStart(found), professional));
}

// Turns a request into a confirmed reservation. It must still be a request, its deposit must be
// settled or waived, and it must end up linked to a patient record, found or newly created, before
// its status is written.
DevReply accept(const DevRequest &request, DevStore &store, const DevProfessional &professional)
{
    std::optional<DevReservation> reservation = ownReservation(store, professional, request);
    if (!reservation)
        return notFound();
    if (!reservation->isRequest())
        return DevReply::error(409, QStringLiteral("Esta solicitud ya fue respondida."));
    // Only the exact text "true" waives the deposit; an absent parameter or another spelling such
    // as "True" counts as no.
    const bool waive = request.queryValue(QStringLiteral("waiveDeposit")) == QStringLiteral("true");
    // Status 0 is the one request state that is held back here, as its deposit is still unpaid. A
    // request in another state passes with or without the waiver.
    if (reservation->status == 0 && !waive)
        return badRequest(QStringLiteral("La seña de esta solicitud todavía no está paga."));
    // A patient of the practice who asks for another session keeps the
    // record they have.
    if (reservation->pacienteId.isEmpty() && !reservation->patientUserId.isEmpty())
        for (const DevPaciente &known : store.pacientesOf(professional.id))
            if (known.userId == reservation->patientUserId)
                reservation->pacienteId = known.id;
    // Reached with an empty id only when the request carried none and no patient of this
    // professional matched its user. The client's name is cut at the first space: of a name with
    // three words, the first becomes nombre and the other two apellido; a single word leaves
    // apellido empty.
    if (reservation->pacienteId.isEmpty()) {
        DevPaciente paciente;
        paciente.professionalId = professional.id;
        paciente.nombre = reservation->clientName.section(QLatin1Char(' '), 0, 0);
        paciente.apellido = reservation->clientName.section(QLatin1Char(' '), 1);
        // Set only when there is a user, so that a patient without an account keeps an absent
        // userId and not an empty one.
        if (!reservation->patientUserId.isEmpty())
            paciente.userId = reservation->patientUserId;
        paciente.modalidadHabitual = reservation->modality;
        reservation->pacienteId = store.addPaciente(paciente).id;
    }
    reservation->status = 2;
    // Confirmed, it takes its place among the patient's sessions (the store
    // numbers them again).
    store.updateReservation(*reservation);
    // Read back from the store because the local copy was taken before the renumbering and would
    // show the old session number.
    return DevReply::json(staffJson(*store.reservationById(reservation->id), professional));
}

// Applies to open requests only, like accept, so an answer that was already given cannot be
// overturned through this route.
DevReply reject(const DevRequest &request, DevStore &store, const DevProfessional &professional)
{
    std::optional<DevReservation> reservation = ownReservation(store, professional, request);
    if (!reservation)
        return notFound();
    if (!reservation->isRequest())
        return DevReply::error(409, QStringLiteral("Esta solicitud ya fue respondida."));
    reservation->status = 3;
    // The body is optional. Without a reason in text form the message is cleared, which also drops
    // one stored earlier.
    reservation->statusMessage = request.json ? jsonOptionalText(*request.json, "reason") : std::nullopt;
    store.updateReservation(*reservation);
    return DevReply::json(staffJson(*reservation, professional));
}

// Moves the start and keeps the length. The clash check runs before anything is changed, so a 409
// leaves the reservation at its old time.
DevReply reschedule(const DevRequest &request, DevStore &store, const DevProfessional &professional)
{
    std::optional<DevReservation> reservation = ownReservation(store, professional, request);
    if (!reservation)
        return notFound();
    const auto start = request.json ? parseInstant(jsonText(*request.json, "newStartUtc")) : std::nullopt;
    if (!start)
        return badRequest(QStringLiteral("El nuevo horario no es válido."));
    // The reservation's own id is passed so that its present place need not count as a clash:
    // moving a 60-minute session from 10:00 to 10:30 overlaps the time it already holds.
    if (isTaken(store, professional.id, *start, reservation->minutes, reservation->id))
        return DevReply::error(409, QStringLiteral("Ese horario ya está ocupado."));
    reservation->startUtcMs = *start;
    store.updateReservation(*reservation);
    return DevReply::json(staffJson(*store.reservationById(reservation->id), professional));
}

DevReply cancel(const DevRequest &request, DevStore &store, const DevProfessional &professional)
{
    std::optional<DevReservation> reservation = ownReservation(store, professional, request);
    if (!reservation)
        return notFound();
    reservation->status = 5;
    store.updateReservation(*reservation);
    return DevReply::json(staffJson(*reservation, professional));
}

// Cancels the reservations that seriesFrom selects, the same selection that seriesPreview shows,
// so both give the same count as long as the store does not change in between. A change to the
// selection rule belongs in seriesFrom, to keep the two in step.
DevReply cancelSeries(const DevRequest &request, DevStore &store, const DevProfessional &professional)
{
    const std::optional<DevReservation> reservation = ownReservation(store, professional, request);
    if (!reservation)
        return notFound();
    const QList<DevReservation> cancelled = seriesFrom(store, *reservation);
    // The loop variable is a copy because the list is const; the new status takes effect only
    // through updateReservation. The list was built before the loop, so changing statuses in the
    // store does not alter which sessions are visited.
    for (DevReservation each : cancelled) {
        each.status = 5;
        store.updateReservation(each);
    }
    return DevReply::json(Json{{"cancelled", cancelled.size()}});
}

DevReply seriesPreview(const DevRequest &request, const DevStore &store, const DevProfessional &professional)
{
    const std::optional<DevReservation> reservation = ownReservation(store, professional, request);
    if (!reservation)
        return notFound();
    const QList<DevReservation> series = seriesFrom(store, *reservation);
    Json whens = Json::array();
    for (const DevReservation &each : series)
        whens.push_back(text(spanishWhen(professional, each.startUtcMs)));
    const qsizetype count = series.size();
    const QString message = count == 1 ? QStringLiteral("Se cancelará 1 sesión de la serie.")
                                       : QStringLiteral("Se cancelarán %1 sesiones de la serie.").arg(count);
    return DevReply::json(Json{{"count", count}, {"message", text(message)}, {"appointmentWhens", whens}});
}

// Books one session or a series straight into the confirmed state. The order matters: validate the
// fields, settle who the patient is, split the dates into free and taken, and only then write.
// Taken dates do not stop the booking as long as one date is free; they are reported back as
// skipped.
DevReply manualReservation(const DevRequest &request, DevStore &store, const DevProfessional &professional)
{
    if (!request.json || !request.json->is_object())
        return badRequest(QStringLiteral("Faltan los datos de la reserva."));
    const Json &body = *request.json;
    const auto date = parseDate(jsonText(body, "date"));
    const auto start = parseHm(jsonText(body, "startHHMM"));
    // A missing key takes the default, while a value of the wrong kind throws and becomes the 400
    // of staffRoute. The defaults are chosen differently in effect: a missing duration gives 0 and
    // fails the check below, but a missing cadence gives 0 and means a booking without a series.
    const int duration = body.value("durationMinutes", 0);
    const int cadence = body.value("cadence", 0);
    const int modality = body.value("modality", 0);
    // More lenient than the fields above: a weekday that is null or text does not throw but
    // becomes 0, which later means that the weekday of the date is used.
    const int weekday = body.contains("weekday") && body["weekday"].is_number() ? body["weekday"].get<int>() : 0;
    if (!date || !start || duration <= 0 || duration > 600 || cadence < 0 || cadence > 3)
        return badRequest(QStringLiteral("Faltan los datos de la reserva."));

    DevPaciente paciente;
    const QString pacienteId = jsonText(body, "pacienteId");
    if (!pacienteId.isEmpty()) {
        // The id comes from the client, so the record's owner is compared as well; a patient of
        // another professional is answered as not found.
        const std::optional<DevPaciente> found = store.pacienteById(pacienteId);
        if (!found || found->professionalId != professional.id)
            return DevReply::error(404, QStringLiteral("No encontramos ese paciente."));
        paciente = *found;
    } else if (body.contains("newPatient") && body["newPatient"].is_object()
               && !jsonText(body["newPatient"], "nombre").trimmed().isEmpty()) {
        const Json &patient = body["newPatient"];
        // The new record is only filled in here and still has no id. That empty id is what tells
        // the later step that it has to be stored.
        paciente.professionalId = professional.id;
        paciente.nombre = jsonText(patient, "nombre").trimmed();
        paciente.apellido = jsonText(patient, "apellido").trimmed();
        paciente.telefono = jsonOptionalText(patient, "telefono");
        paciente.modalidadHabitual = modality;
    } else {
        return badRequest(QStringLiteral("Elegí un paciente o cargá uno nuevo."));
    }

    const QList<QDate> dates = seriesDates(*date, cadence, weekday);
    // The parsed start is a count of minutes since midnight: 870 gives 870 / 60 = 14 and 870 % 60
    // = 30, so 14:30.
    const QTime time(*start / 60, *start % 60);
    QList<QDate> free;
    QList<QDate> skipped;
    // The instant is worked out anew for each date from the same clock time, not by adding fixed
    // spans to the first one, and the booking loop below repeats the same conversion.
    for (const QDate &each : dates) {
        if (isTaken(store, professional.id, utcMsAt(professional, each, time), duration))
            skipped.append(each);
        else
            free.append(each);
    }
    if (free.isEmpty())
        return DevReply::error(409, dates.size() == 1 ? QStringLiteral("Ese horario ya está ocupado.")
                                                      : QStringLiteral("Todos los horarios de la serie están ocupados."));
    // A new patient is stored only now, once at least one date is known to be free, so a refused
    // booking leaves no patient record behind.
    if (paciente.id.isEmpty())
        paciente = store.addPaciente(paciente);

    // One id is made for the whole request and shared by its sessions; seriesFrom finds them by it
    // later. A single booking gets none and is therefore cancelled alone.
    const std::optional<QString> seriesId = cadence == 0 ? std::nullopt : std::optional<QString>(DevStore::newId());
    std::optional<DevReservation> first;
    for (const QDate &each : free) {
        DevReservation reservation;
        reservation.professionalId = professional.id;
        reservation.patientUserId = paciente.userId.value_or(QString());
        reservation.pacienteId = paciente.id;
        reservation.clientName = paciente.nombreCompleto();
        reservation.startUtcMs = utcMsAt(professional, each, time);
        reservation.minutes = duration;
        reservation.status = 2;
        reservation.modality = modality;
        reservation.isManual = true;
        reservation.cadence = cadence;
        // Qt counts weekdays from 1 for Monday to 7 for Sunday, and the same range is accepted
        // here. With weekday 0 and a date that falls on a Wednesday, the stored value is 3.
        if (cadence != 0)
            reservation.seriesWeekday = weekday >= 1 && weekday <= 7 ? weekday : date->dayOfWeek();
        reservation.seriesId = seriesId;
        const DevReservation stored = store.addReservation(reservation);
        if (!first)
            first = stored;
    }
    // Numbering waits until the whole series is stored, so that it covers all of its sessions. The
    // first one is then read again to pick up its number; it is present because an empty list of
    // free dates has already returned.
    store.numberSessions(paciente.id);
    first = store.reservationById(first->id);
    Json skippedDates = Json::array();
    for (const QDate &each : skipped)
        skippedDates.push_back(text(each.toString(Qt::ISODate)));
    return DevReply::json(Json{{"appointment", staffJson(*first, professional)}, {"skippedDates", skippedDates}});
}

// Builds and checks the complete week in memory and stores it in one call at the end, so an
// invalid day or range in the middle of the list changes nothing. The week handed to the store
// holds only the days that were sent; missing ones are not filled in from the old schedule.
DevReply updateWeekly(const DevRequest &request, DevStore &store, const DevProfessional &professional)
{
    // The contains test has to come first: operator[] on a const Json must not be used with a key
    // that is absent. It is also false for a body that is not an object.
    if (!request.json || !request.json->contains("days") || !(*request.json)["days"].is_array())
        return badRequest(QStringLiteral("Faltan los días del horario."));
    QList<DevWeekDay> week;
    for (const Json &item : (*request.json)["days"]) {
        if (!item.is_object() || !item.contains("dayOfWeek") || !item["dayOfWeek"].is_number_integer())
            return badRequest(QStringLiteral("Un día del horario no es válido."));
        DevWeekDay day;
        day.dayOfWeek = item["dayOfWeek"].get<int>();
        day.enabled = item.value("enabled", false);
        // Days run from 0 to 6 here, with Sunday as 0, which is not Qt's numbering;
        // repeatOnWeekday converts between the two.
        if (day.dayOfWeek < 0 || day.dayOfWeek > 6)
            return badRequest(QStringLiteral("Un día del horario no es válido."));
        if (item.contains("ranges") && item["ranges"].is_array()) {
            for (const Json &range : item["ranges"]) {
                const auto a = parseHm(jsonText(range, "start"));
                const auto b = parseHm(jsonText(range, "end"));
                // Start and end are compared as minutes, and equal values are refused too, so a
                // stored range is never empty or reversed. A range therefore cannot run past
                // midnight: 22:00 to 02:00 is 1320 against 120 and fails.
                if (!a || !b || *a >= *b)
                    return badRequest(QStringLiteral("Un rango horario no es válido."));
                day.ranges.append({hm(*a), hm(*b)});
            }
        }
        // If a weekday appears twice in the request, the later entry replaces the earlier one,
        // which keeps at most one entry per weekday.
        week.removeIf([&](const DevWeekDay &other) { return other.dayOfWeek == day.dayOfWeek; });
        week.append(day);
    }
    std::sort(week.begin(), week.end(), [](const DevWeekDay &a, const DevWeekDay &b) { return a.dayOfWeek < b.dayOfWeek; });
    store.setWeeklySchedule(professional.id, week);
    return DevReply::json(availabilityJson(store, professional));
}

DevReply dailyAvailability(const DevRequest &request, const DevStore &store, const DevProfessional &professional)
{
    const auto from = parseDate(request.queryValue(QStringLiteral("from")).value_or(QString()));
    const auto to = parseDate(request.queryValue(QStringLiteral("to")).value_or(QString()));
    // Both ends are included and may be the same day. The limit bounds the work of one request: a
    // distance of 400 days is still accepted and gives 401 entries.
    if (!from || !to || *to < *from || from->daysTo(*to) > 400)
        return badRequest(QStringLiteral("Las fechas pedidas no son válidas."));
    Json days = Json::array();
    for (QDate date = *from; date <= *to; date = date.addDays(1))
        days.push_back(dayJson(dayOf(store, professional, date)));
    return DevReply::json(days);
}

// A day saved to repeat every week becomes its weekday in the weekly
// schedule, which is what the agenda reads to tell working days from days
// off: the hours offered, each a slot long, joined where they touch.
void repeatOnWeekday(DevStore &store, const DevProfessional &professional, const DevDayHours &hours)
{
    QList<int> starts;
    for (const QString &hour : hours.hours)
        if (const auto minutes = parseHm(hour))
            starts.append(*minutes);
    // The merge below needs ascending starts without repeats, as it only compares each start with
    // the end of the range being built.
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    DevWeekDay day;
    // Qt numbers Sunday 7 and the schedule numbers it 0; the remainder maps 7 to 0 and leaves 1 to
    // 6 as they are.
    day.dayOfWeek = hours.date.dayOfWeek() % 7;
    // A day marked as enabled but without hours is stored as a day off, since it would have no
    // range to offer.
    day.enabled = hours.enabled && !starts.isEmpty();
    // Each pass opens a range at one start and extends it while the next start is not past its
    // end. If a slot were 60 minutes, starts 540, 600 and 720 would go like this: 540 ends at 600,
    // the start at 600 touches it and moves the end to 660, and 720 lies beyond. The result is
    // 09:00 to 11:00 and 12:00 to 13:00.
    for (int i = 0; day.enabled && i < starts.size();) {
        int end = starts.at(i) + slotMinutes;
        int j = i + 1;
        while (j < starts.size() && starts.at(j) <= end)
            end = std::max(end, starts.at(j++) + slotMinutes);
        day.ranges.append({hm(starts.at(i)), hm(end)});
        i = j;
    }
    QList<DevWeekDay> week = store.weeklySchedule(professional.id);
    // Only the entry of this weekday is replaced; the other days of the stored schedule are
    // written back unchanged.
    week.removeIf([&](const DevWeekDay &other) { return other.dayOfWeek == day.dayOfWeek; });
    week.append(day);
    std::sort(week.begin(), week.end(), [](const DevWeekDay &a, const DevWeekDay &b) { return a.dayOfWeek < b.dayOfWeek; });
    store.setWeeklySchedule(professional.id, week);
}

// Works in three passes: parse every day, save them all, then read them back for the answer.
// Parsing apart from saving means that one invalid date or hour refuses the whole request before
// the store is touched.
DevReply updateDailyAvailability(const DevRequest &request, DevStore &store, const DevProfessional &professional)
{
    if (!request.json || !request.json->contains("days") || !(*request.json)["days"].is_array())
        return badRequest(QStringLiteral("Faltan los días a guardar."));
    QList<DevDayHours> edited;
    for (const Json &item : (*request.json)["days"]) {
        DevDayHours hours;
        const auto date = item.is_object() ? parseDate(jsonText(item, "date")) : std::nullopt;
        if (!date)
            return badRequest(QStringLiteral("Una fecha no es válida."));
        hours.date = *date;
        hours.enabled = item.value("enabled", false);
        hours.repeatWeekly = item.value("repeatWeekly", false);
        if (item.contains("hours") && item["hours"].is_array()) {
            for (const Json &hour : item["hours"]) {
                const auto minutes = hour.is_string() ? parseHm(QString::fromStdString(hour.get<std::string>())) : std::nullopt;
                if (!minutes)
                    return badRequest(QStringLiteral("Un horario no es válido."));
                hours.hours.append(hm(*minutes));
            }
        }
        edited.append(hours);
    }
    Json stored = Json::array();
    // Days are saved in the order sent, so when two of them repeat weekly on the same weekday, the
    // later one decides the weekly hours.
    for (const DevDayHours &hours : edited) {
        store.setDayHours(professional.id, hours);
        if (hours.repeatWeekly)
            repeatOnWeekday(store, professional, hours);
    }
    // Kept out of the saving loop because a later day may still change the weekly schedule;
    // reading only after the last write lets the answer show the final state of each date.
    for (const DevDayHours &hours : edited)
        stored.push_back(dayJson(dayOf(store, professional, hours.date)));
    return DevReply::json(stored);
}

DevReply monthAvailability(const DevRequest &request, const DevStore &store, const DevProfessional &professional,
                           qint64 nowUtcMs)
{
    // A missing or unreadable number becomes 0 through toInt, which falls outside both ranges and
    // ends in the 400 below.
    const int year = request.queryValue(QStringLiteral("year")).value_or(QString()).toInt();
    const int month = request.queryValue(QStringLiteral("month")).value_or(QString()).toInt();
    if (year < 1900 || year > 3000 || month < 1 || month > 12)
        return badRequest(QStringLiteral("El mes pedido no es válido."));
    // Today is taken from the professional's local time and not from UTC, as the two dates differ
    // for some hours around midnight.
    const QDate today = clinicTime(professional, nowUtcMs).date();
    Json days = Json::array();
    const QDate first(year, month, 1);
    // Runs until the month number changes, so month lengths and leap years need no handling;
    // December ends when the date becomes January, since 1 is not 12.
    for (QDate date = first; date.month() == month; date = date.addDays(1)) {
        const Day day = dayOf(store, professional, date);
        // Days before today count as having no free slots whatever the schedule says, which also
        // makes them not bookable. Today itself is still counted.
        const int free = date < today ? 0 : int(std::count_if(day.hourSlots.begin(), day.hourSlots.end(), [](const Slot &slot) { return slot.free(); }));
        days.push_back(Json{{"date", text(date.toString(Qt::ISODate))}, {"freeSlotCount", free}, {"isBookable", free > 0}});
    }
    return DevReply::json(days);
}

DevReply blocks(const DevStore &store, const DevProfessional &professional)
{
    QList<DevBlock> found = store.blocksOf(professional.id);
    std::sort(found.begin(), found.end(), [](const DevBlock &a, const DevBlock &b) { return a.startDate < b.startDate; });
    Json items = Json::array();
    for (const DevBlock &block : found)
        items.push_back(blockJson(block));
    return DevReply::json(items);
}

DevReply createBlock(const DevRequest &request, DevStore &store, const DevProfessional &professional)
{
    if (!request.json || !request.json->is_object())
        return badRequest(QStringLiteral("Faltan los datos del bloqueo."));
    const Json &body = *request.json;
    DevBlock block;
    block.professionalId = professional.id;
    const auto start = parseDate(jsonText(body, "startDate"));
    const auto end = parseDate(jsonText(body, "endDate"));
    // Equal dates are allowed and make a block of a single day.
    if (!start || !end || *end < *start)
        return badRequest(QStringLiteral("Las fechas del bloqueo no son válidas."));
    block.startDate = *start;
    block.endDate = *end;
    // A block without the flag covers the full day. Hours are then ignored even if sent; only a
    // partial block reads them, and it needs both, with the start before the end.
    block.fullDay = body.value("fullDay", true);
    if (!block.fullDay) {
        const auto from = parseHm(jsonText(body, "fromHHMM"));
        const auto to = parseHm(jsonText(body, "toHHMM"));
        if (!from || !to || *from >= *to)
            return badRequest(QStringLiteral("El horario del bloqueo no es válido."));
        block.fromHHMM = hm(*from);
        block.toHHMM = hm(*to);
    }
    block.reason = jsonOptionalText(body, "reason");
    return DevReply::json(blockJson(store.addBlock(block)));
}

DevReply deleteBlock(const DevRequest &request, DevStore &store, const DevProfessional &professional)
{
    const QString groupId = request.pathParams.value(QStringLiteral("groupId"));
    const QList<DevBlock> own = store.blocksOf(professional.id);
    // Removal takes nothing but the group id, so this search among the professional's own blocks
    // is what keeps one professional from deleting another's.
    const bool found = std::any_of(own.begin(), own.end(), [&](const DevBlock &block) { return block.groupId == groupId; });
    if (!found)
        return DevReply::error(404, QStringLiteral("No encontramos ese bloqueo."));
    store.removeBlock(groupId);
    return DevReply::empty(204);
}

DevReply hasNew(const DevRequest &request, const DevStore &store, const DevProfessional &professional, qint64 nowUtcMs)
{
    const auto since = parseInstant(request.queryValue(QStringLiteral("since")).value_or(QString()));
    if (!since)
        return badRequest(QStringLiteral("La fecha de la consulta no es válida."));
    // The comparison is strict: a request that arrived exactly at "since" does not count as new.
    // The reply also gives the server's own time of the check.
    return DevReply::json(Json{{"hasNewReservations", store.lastRequestUtcMs(professional.id) > *since},
                               {"checkedAtUtc", text(wireTime(nowUtcMs))}});
}

// The booking rules the service keeps, and whether each is a boolean (the
// others are numbers). A PUT sets any of them, also one a partly seeded record
// lacks; other keys are ignored, as the service's record has no place for them.
struct BookingSettingKey {
    const char *key;
    bool boolean;
};
// This table decides both which keys updateSettings stores and which kind it accepts for them, so
// a new rule needs a row here to be saved.
constexpr BookingSettingKey kBookingSettingKeys[] = {
    {"maxFutureReservationsPerConsumer", false}, {"bookingWindowDays", false},
    {"minAdvanceHours", false},                  {"cancellationCutoffHours", false},
    {"sessionPrice", false},                     {"depositPercent", false},
    {"requirePayment", true},                    {"autoApproveBookings", true},
    {"whatsAppRemindersEnabled", true},          {"whatsAppReminderLeadHours", false},
    {"sessionDurationMinutes", false},
};

// Compares by content, since the std::string operator is used against the literal. A null result
// means that the key is not a known rule, and updateSettings relies on that to skip it.
const BookingSettingKey *bookingSettingKey(const std::string &key)
{
    for (const BookingSettingKey &known : kBookingSettingKeys)
        if (key == known.key)
            return &known;
    return nullptr;
}

// Changes only the keys that were sent. The first loop checks the entire body before the second
// one applies it, so one bad value refuses the request with no setting saved.
DevReply updateSettings(const DevRequest &request, DevStore &store, const DevProfessional &professional)
{
    if (!request.json || !request.json->is_object())
        return badRequest(QStringLiteral("Faltan las configuraciones."));
    for (auto it = request.json->begin(); it != request.json->end(); ++it) {
        // A number, boolean or null where the record keeps one; anything
        // else is refused the way the service refuses a malformed body.
        const Json &value = it.value();
        const bool scalar = value.is_number() || value.is_boolean() || value.is_null();
        const BookingSettingKey *known = bookingSettingKey(it.key());
        // The kind has to match in both directions: requirePayment sent as 1 is refused, and so is
        // bookingWindowDays sent as true. Null passes for either kind. An unknown key is ignored
        // when its value is scalar, but an array or object is refused under any key.
        if (!scalar || (known && !value.is_null() && known->boolean != value.is_boolean()))
            return badRequest(QStringLiteral("El valor de %1 no es válido.").arg(QString::fromStdString(it.key())));
    }
    // Starting from the stored settings keeps the rules that the request does not mention.
    Json settings = store.bookingSettings(professional.id);
    for (auto it = request.json->begin(); it != request.json->end(); ++it)
        if (bookingSettingKey(it.key()))
            settings[it.key()] = it.value();
    store.setBookingSettings(professional.id, settings);
    return DevReply::json(settings);
}

} // namespace

// Binds each path and verb to its handler through staffRoute. Functions that already have the
// StaffHandler parameters are passed by name; the others are wrapped in a lambda that drops the
// unused request or adds the current time. The names in braces must match those the handlers look
// up in pathParams, "id" and "groupId".
void registerStaffRoutes(DevServer &server)
{
    staffRoute(server, "GET", kStaff + QStringLiteral("me"),
               [](const DevRequest &, DevStore &store, const DevProfessional &p) { return me(store, p); });
    staffRoute(server, "GET", kStaff + QStringLiteral("agenda"), agenda);
    staffRoute(server, "GET", kStaff + QStringLiteral("pending-requests"),
               [](const DevRequest &, DevStore &store, const DevProfessional &p) { return pendingRequests(store, p); });
    staffRoute(server, "POST", kStaff + QStringLiteral("{id}/accept"), accept);
    staffRoute(server, "POST", kStaff + QStringLiteral("{id}/reject"), reject);
    staffRoute(server, "POST", kStaff + QStringLiteral("{id}/reschedule"), reschedule);
    staffRoute(server, "POST", kStaff + QStringLiteral("{id}/cancel"), cancel);
    staffRoute(server, "POST", kStaff + QStringLiteral("{id}/cancel-series"), cancelSeries);
    staffRoute(server, "GET", kStaff + QStringLiteral("{id}/series-cancellation-preview"), seriesPreview);
    staffRoute(server, "POST", kStaff + QStringLiteral("manual-reservation"), manualReservation);
    staffRoute(server, "GET", kStaff + QStringLiteral("availability"),
               [](const DevRequest &, DevStore &store, const DevProfessional &p) {
                   return DevReply::json(availabilityJson(store, p));
               });
    staffRoute(server, "PUT", kStaff + QStringLiteral("weekly-schedule"), updateWeekly);
    staffRoute(server, "GET", kStaff + QStringLiteral("daily-availability"), dailyAvailability);
    staffRoute(server, "PUT", kStaff + QStringLiteral("daily-availability"), updateDailyAvailability);
    staffRoute(server, "GET", kStaff + QStringLiteral("month-availability"),
               [&server](const DevRequest &request, DevStore &store, const DevProfessional &p) {
                   // The time is read inside the lambda, at each request; read outside, it would
                   // stay fixed at the moment of registration.
                   return monthAvailability(request, store, p, server.nowUtcMs());
               });
    staffRoute(server, "GET", kStaff + QStringLiteral("blocks"),
               [](const DevRequest &, DevStore &store, const DevProfessional &p) { return blocks(store, p); });
    staffRoute(server, "POST", kStaff + QStringLiteral("block"), createBlock);
    staffRoute(server, "DELETE", kStaff + QStringLiteral("{groupId}/block"), deleteBlock);
    staffRoute(server, "GET", kStaff + QStringLiteral("has-new-reservations"),
               [&server](const DevRequest &request, DevStore &store, const DevProfessional &p) {
                   return hasNew(request, store, p, server.nowUtcMs());
               });
    staffRoute(server, "GET", kStaff + QStringLiteral("booking-settings"),
               [](const DevRequest &, DevStore &store, const DevProfessional &p) {
                   return DevReply::json(store.bookingSettings(p.id));
               });
    staffRoute(server, "PUT", kStaff + QStringLiteral("booking-settings"), updateSettings);
}
