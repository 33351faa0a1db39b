// The patient side of public booking: what an intake link opens, and the
// signed-in patient's portal.
#include "dev_agenda.h"
#include "dev_routes.h"
#include "dev_server.h"

#include <QDateTime>

namespace {

using Json = nlohmann::ordered_json;

// Qt strings go into JSON as UTF-8 through std::string, since the JSON library does not know
// QString. A null or empty QString becomes "", never JSON null, so callers that need null write
// Json(nullptr) themselves.
Json text(const QString &value)
{
    return value.toStdString();
}

// The therapist as public replies carry it: "professionalId" rather than "id",
// and no practice.
Json publicProfessional(const DevProfessional &professional)
{
    // Only these five keys go out. A field added to DevProfessional stays private until it is also
    // listed here.
    Json body;
    body["professionalId"] = text(professional.id);
    body["slug"] = text(professional.slug);
    body["displayName"] = text(professional.name);
    body["specialty"] = text(professional.specialty);
    body["timeZoneId"] = text(professional.timeZoneId);
    return body;
}

Json formulario(const DevStore &store, const DevIntakeForm &form)
{
    // The form's owner is looked up to tell whether this is the form the therapist currently uses.
    // A therapist can own several forms, and the flag is true only for the one named by
    // intakeFormId; it is false if the owner is not found.
    const auto professional = store.professionalById(form.professionalId);
    return intakeFormJson(form, professional && professional->intakeFormId == form.id, store.intakeAnswerCount(form.id));
}

QString isoUtc(qint64 ms)
{
    // Qt::ISODate writes whole seconds, so milliseconds are dropped: 1500 becomes
    // "1970-01-01T00:00:01Z". The UTC time spec is what puts the final "Z" there.
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate);
}

// The form id wins over the slug; either alone names the therapist.
std::optional<std::pair<DevProfessional, DevIntakeForm>> intakeTarget(DevStore &store, const DevRequest &request)
{
    // A missing parameter and an empty one are the same from here on: both come out as an empty
    // string.
    const QString formId = request.queryValue(QStringLiteral("formId")).value_or(QString());
    const QString slug = request.queryValue(QStringLiteral("slug")).value_or(QString());
    // Once a form id is given it decides alone. An unknown id ends in nullopt even if the request
    // also carries a valid slug.
    if (!formId.isEmpty()) {
        const auto form = store.intakeFormById(formId);
        if (!form)
            return std::nullopt;
        const auto professional = store.professionalById(form->professionalId);
        if (!professional)
            return std::nullopt;
        return std::make_pair(*professional, *form);
    }
    // Reached only without a form id. If the slug is missing too, the lookup runs with an empty
    // string.
    const auto professional = store.professionalBySlug(slug);
    if (!professional)
        return std::nullopt;
    // The slug leads to the therapist's current intake form, while a form id can reach any form
    // whose owner exists, current or not.
    const auto form = store.intakeFormById(professional->intakeFormId);
    if (!form)
        return std::nullopt;
    return std::make_pair(*professional, *form);
}

DevReply intakeContext(DevStore &store, const DevRequest &request)
{
    // An unknown form, an unknown slug and a therapist without a form all come back as nullopt, so
    // the client sees the same 404 for each.
    const auto target = intakeTarget(store, request);
    if (!target)
        return DevReply::error(404, QStringLiteral("No encontramos ese formulario."));
    Json body;
    body["professional"] = publicProfessional(target->first);
    body["formulario"] = formulario(store, target->second);
    return DevReply::json(body);
}

// Only the patient's own therapist appears here; an intake link the patient
// arrived with is the application's to resolve through the intake context.
DevReply patientPortal(DevStore &store, const DevUser &user)
{
    Json body = Json::object();
    // Care, therapist and form are looked up in a chain, each only if the one before was found. A
    // user with no care record therefore still gets a 200, with "professional" and "formulario" as
    // null.
    const auto care = store.careOf(user.id);
    const auto professional = care ? store.professionalById(care->professionalId) : std::nullopt;
    body["professional"] = professional ? publicProfessional(*professional) : Json(nullptr);
    const auto form = professional ? store.intakeFormById(professional->intakeFormId) : std::nullopt;
    body["formulario"] = form ? formulario(store, *form) : Json(nullptr);
    // Trimming after the join removes the separator when one part is empty: "Ana" and "" join to
    // "Ana ", which becomes "Ana".
    body["patientName"] = text(QStringList({user.name, user.surname}).join(QLatin1Char(' ')).trimmed());
    // This flag comes from the care record, while completedIntake below comes from the stored
    // answers. They can differ: after a change of therapist without new answers the flag is false,
    // yet the older answers are still found.
    body["hasCompletedIntake"] = care && care->intakeCompleted;
    body["completedIntake"] = nullptr;
    // The intake this patient sent last with a request, as the form kept it.
    const QList<DevIntakeAnswer> answers = store.intakeAnswers();
    // The walk goes from the end of the list and stops at the first match, so the patient's last
    // stored answers win. The index has to be signed: for an empty list it starts at -1 and the
    // loop is skipped.
    for (qsizetype i = answers.size() - 1; i >= 0; --i) {
        const DevIntakeAnswer &sent = answers[i];
        if (sent.pacienteId != user.id)
            continue;
        // The form may no longer be found. The answers are still reported then, with an empty name
        // and an empty list of questions.
        const auto sentForm = store.intakeFormById(sent.formularioId);
        Json intake;
        intake["id"] = text(sent.id);
        intake["formularioId"] = text(sent.formularioId);
        intake["formularioNombre"] = text(sentForm ? sentForm->nombre : QString());
        intake["pacienteId"] = text(sent.pacienteId);
        intake["reservationId"] = text(sent.reservationId);
        intake["creationTime"] = text(isoUtc(sent.createdUtcMs));
        // The questions are taken out of the full form JSON, so they have the same shape here as
        // under "formulario".
        intake["preguntas"] = sentForm ? formulario(store, *sentForm)["preguntas"] : Json::array();
        Json items = Json::array();
        for (const DevIntakeAnswerItem &item : sent.respuestas) {
            Json one;
            one["preguntaId"] = text(item.preguntaId);
            // Null means that no text was sent for the question; an empty text that was sent stays
            // "".
            one["texto"] = item.texto ? text(*item.texto) : Json(nullptr);
            Json values = Json::array();
            for (const QString &value : item.valores)
                values.push_back(text(value));
            one["valores"] = values;
            items.push_back(one);
        }
        intake["respuestas"] = items;
        body["completedIntake"] = intake;
        break;
    }
    Json reservations = Json::array();
    for (const DevReservation &appointment : store.appointmentsOf(user.id)) {
        Json item;
        item["id"] = text(appointment.id);
        item["startUtc"] = text(isoUtc(appointment.startUtcMs));
        item["endUtc"] = text(isoUtc(appointment.endUtcMs()));
        // Local times need the therapist's time zone. Without a therapist the three local keys are
        // left out, not set to null, and the client has only the UTC instants.
        if (professional) {
            const QDateTime localStart = devagenda::clinicTime(*professional, appointment.startUtcMs);
            const QDateTime localEnd = devagenda::clinicTime(*professional, appointment.endUtcMs());
            item["localDate"] = text(localStart.date().toString(Qt::ISODate));
            item["localStart"] = text(localStart.toString(QStringLiteral("HH:mm")));
            item["localEnd"] = text(localEnd.toString(QStringLiteral("HH:mm")));
        }
        item["status"] = appointment.status;
        item["modality"] = appointment.modality;
        item["number"] = appointment.number;
        reservations.push_back(item);
    }
    body["reservations"] = reservations;
    return DevReply::json(body);
}

// ---- Slots and requests of the public page -------------------------------------------

std::optional<DevProfessional> professionalOfSlug(const DevStore &store, const DevRequest &request)
{
    // A request without a slug is looked up with an empty string, and callers turn a failed lookup
    // into their 404.
    return store.professionalBySlug(request.queryValue(QStringLiteral("slug")).value_or(QString()));
}

// The slots a patient may request on a date: free, at least the notice ahead
// of now and inside the booking window.
QList<qint64> requestableStarts(const DevStore &store, const DevProfessional &professional, QDate date, qint64 nowUtcMs)
{
    // Settings are read on each call, so a change applies to the next request. An absent key falls
    // back to 24 hours of notice and a window of 30 days.
    const Json settings = store.bookingSettings(professional.id);
    // Widening to 64 bits before multiplying matters: 24 hours are 86,400,000 ms, but 600 hours
    // would be 2,160,000,000, more than a 32-bit int can hold.
    const qint64 notice = qint64(settings.value("minAdvanceHours", 24)) * 3'600'000;
    // "Today" is the date on the therapist's clock, which near midnight can differ from the UTC
    // date.
    const QDate today = devagenda::clinicTime(professional, nowUtcMs).date();
    QList<qint64> starts;
    // Both ends are included: with a window of 30, today and the day 30 days ahead pass, and day
    // 31 gives an empty list. Leaving here also spares building the day's slots.
    if (date < today || today.daysTo(date) > settings.value("bookingWindowDays", 30))
        return starts;
    for (const devagenda::Slot &slot : devagenda::dayOf(store, professional, date).hourSlots) {
        if (!slot.free())
            continue;
        // Slots carry a wall-clock "HH:mm", so each start is turned into a UTC instant before it
        // can be compared with now.
        const qint64 start = devagenda::utcMsAt(professional, date, QTime::fromString(slot.start, QStringLiteral("HH:mm")));
        // A start exactly at the limit still counts. With 24 hours of notice at 10:00, tomorrow's
        // 10:00 can be requested and tomorrow's 09:00 cannot.
        if (start >= nowUtcMs + notice)
            starts.append(start);
    }
    return starts;
}

DevReply intakeForm(DevStore &store, const DevRequest &request)
{
    // Unlike intakeContext, this takes only a slug and answers the bare form without the
    // therapist. An unknown therapist and a missing form share one 404.
    const auto professional = professionalOfSlug(store, request);
    const auto form = professional ? store.intakeFormById(professional->intakeFormId) : std::nullopt;
    if (!form)
        return DevReply::error(404, QStringLiteral("No encontramos ese formulario."));
    return DevReply::json(formulario(store, *form));
}

DevReply timeSlots(DevStore &store, const DevRequest &request, qint64 nowUtcMs)
{
    // The therapist is checked before the date, so a request with both wrong gets the 404 and not
    // the 400.
    const auto professional = professionalOfSlug(store, request);
    if (!professional)
        return DevReply::error(404, QStringLiteral("No encontramos a ese profesional."));
    const auto date = devagenda::parseDate(request.queryValue(QStringLiteral("date")).value_or(QString()));
    if (!date)
        return DevReply::error(400, QStringLiteral("La fecha pedida no es válida."));
    // Every slot of the therapist's hours that day: free ones with status 0,
    // taken or too close ones with status 1.
    const QList<qint64> requestable = requestableStarts(store, *professional, *date, nowUtcMs);
    Json offered = Json::array();
    for (const devagenda::Slot &hourSlot : devagenda::dayOf(store, *professional, *date).hourSlots) {
        // This test is on `available` and not on free(): a taken slot has to stay in the list so
        // that it can be shown with status 1.
        if (!hourSlot.available)
            continue;
        const qint64 start =
            devagenda::utcMsAt(*professional, *date, QTime::fromString(hourSlot.start, QStringLiteral("HH:mm")));
        Json slot;
        slot["fromDate"] = text(devagenda::wireTime(start));
        // A session of the practice's length at the start of each hour of the therapist's grid.
        slot["toDate"] =
            text(devagenda::wireTime(start + qint64(devagenda::sessionMinutes(store, professional->id)) * 60'000));
        // The instants can be compared for equality because both sides convert the same slot start
        // with the same utcMsAt call. On a date in the past or beyond the booking window the list
        // is empty, so each slot gets status 1.
        slot["status"] = requestable.contains(start) ? 0 : 1;
        slot["professionalId"] = text(professional->id);
        offered.push_back(slot);
    }
    return DevReply::json(offered);
}

DevReply publicMonth(DevStore &store, const DevRequest &request, qint64 nowUtcMs)
{
    const auto professional = professionalOfSlug(store, request);
    if (!professional)
        return DevReply::error(404, QStringLiteral("No encontramos a ese profesional."));
    // toInt gives 0 for a missing or non-numeric value, and the range check below refuses 0 for
    // the year as well as for the month.
    const int year = request.queryValue(QStringLiteral("year")).value_or(QString()).toInt();
    const int month = request.queryValue(QStringLiteral("month")).value_or(QString()).toInt();
    if (year < 1900 || year > 3000 || month < 1 || month > 12)
        return DevReply::error(400, QStringLiteral("El mes pedido no es válido."));
    Json days = Json::array();
    // The loop ends when adding a day changes the month: February 2024 gives 29 entries, and 31
    // December is followed by month 1, which is not 12. It relies on the check above, which
    // guarantees a valid first day.
    for (QDate date(year, month, 1); date.month() == month; date = date.addDays(1)) {
        // Days that are past or outside the window are not skipped; they appear with a count of 0,
        // so the reply has one entry for each day of the month. Counting through requestableStarts
        // keeps the figure equal to the number of status 0 slots timeSlots gives for that day.
        const qsizetype free = requestableStarts(store, *professional, date, nowUtcMs).size();
        // The JSON library reads a braced list of pairs that start with a string as an object, so
        // this is one object with two keys, not nested arrays.
        days.push_back(Json{{"date", text(date.toString(Qt::ISODate))}, {"freeSlotCount", free}});
    }
    return DevReply::json(days);
}

QString bodyText(const DevRequest &request, const char *key)
{
    // No body, a body that is not an object, a missing key and a value of another type all give an
    // empty string. Callers need only one isEmpty() test, but cannot tell these cases apart.
    if (!request.json || !request.json->is_object())
        return {};
    const auto found = request.json->find(key);
    return found != request.json->end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

// A prospective patient's request becomes a pending request of the therapist.
DevReply publicRequest(DevStore &store, const DevRequest &request, const DevUser &user, qint64 nowUtcMs)
{
    // Checks run from the therapist (404) to the data (400) to the slot (409), and nothing is
    // stored until all three pass.
    const auto professional = store.professionalBySlug(bodyText(request, "slug"));
    if (!professional)
        return DevReply::error(404, QStringLiteral("No encontramos a ese profesional."));
    const QString nombre = bodyText(request, "nombre").trimmed();
    const auto start = devagenda::parseInstant(bodyText(request, "startUtc"));
    if (nombre.isEmpty() || !start)
        return DevReply::error(400, QStringLiteral("Faltan datos de la solicitud."));
    // The day has to be the therapist's, not the UTC one. For a therapist at UTC-3, 01:00Z on 11
    // May is 22:00 on 10 May, and the slot is found only among those of the 10th.
    const QDate date = devagenda::clinicTime(*professional, *start).date();
    // The slot is checked again at the moment of the request, since it may have been taken after
    // the page was loaded. The match is exact, so a start that falls between two slots is refused
    // with the same 409.
    if (!requestableStarts(store, *professional, date, nowUtcMs).contains(*start))
        return DevReply::error(409, QStringLiteral("Ese horario ya no está disponible. Elegí otro."));
    const Json settings = store.bookingSettings(professional->id);
    DevReservation reservation;
    reservation.professionalId = professional->id;
    reservation.patientUserId = user.id;
    reservation.clientName = QStringList({nombre, bodyText(request, "apellido").trimmed()}).join(QLatin1Char(' ')).trimmed();
    reservation.startUtcMs = *start;
    // The length comes from the practice's settings; the client sends only the start.
    reservation.minutes = devagenda::sessionMinutes(store, professional->id);
    // The body is dereferenced without a test because a non-empty `nombre` already proved that it
    // exists and is an object. The same holds for the uses of request.json further down.
    reservation.modality = request.json->value("modality", 0);
    reservation.price = settings.value("sessionPrice", 0.0);
    // The type is tested here instead of calling value() with a default: value() covers only an
    // absent key and would throw on a null, which in this way counts as 0 percent.
    const int depositPercent = settings.contains("depositPercent") && settings["depositPercent"].is_number()
                                   ? settings["depositPercent"].get<int>()
                                   : 0;
    // Both are needed, the switch and a percentage above 0. A price of 20000 at 30 percent gives a
    // deposit of 6000 and status 0; with either one missing the deposit is 0 and the status 1.
    const bool needsDeposit = settings.value("requirePayment", false) && depositPercent > 0;
    reservation.depositAmount = needsDeposit ? reservation.price * depositPercent / 100.0 : 0.0;
    reservation.status = needsDeposit ? 0 : 1;
    reservation.number = 1;
    // The stored copy is kept because the answers below and the reply both need its id. This is
    // why the reservation is added before the intake is handled.
    const DevReservation stored = store.addReservation(reservation);

    // The caller becomes the therapist's patient; the answers sent with the
    // request, to one of this therapist's forms, are its completed intake and
    // what the therapist reviews with the request. A patient who already
    // completed the intake and books another session sends no answers: that
    // request leaves the completed intake as it was.
    DevPatientCare care = store.careOf(user.id).value_or(DevPatientCare{user.id, professional->id, false});
    // A care record with another therapist is replaced, not edited, so an intake completed there
    // does not count for the new one.
    if (care.professionalId != professional->id)
        care = DevPatientCare{user.id, professional->id, false};
    const QString formularioId = bodyText(request, "formularioId");
    const auto form = formularioId.isEmpty() ? std::nullopt : store.intakeFormById(formularioId);
    const auto respuestas = request.json->find("respuestas");
    // An empty list counts as sent only while the intake is not completed, so a form without
    // answers can still complete it. Once it is completed, an empty list is ignored and a
    // non-empty one is stored as a new set. This reads `care`, so it must come after the change of
    // therapist above.
    const bool answersSent = respuestas != request.json->end() && respuestas->is_array()
                             && !(respuestas->empty() && care.intakeCompleted);
    // A missing form, or one of another therapist, is no error: the reservation is already stored
    // and the reply stays the same, only no answers are kept.
    if (form && form->professionalId == professional->id && answersSent) {
        DevIntakeAnswer sent;
        sent.id = DevStore::newId();
        sent.formularioId = form->id;
        sent.pacienteId = user.id;
        sent.reservationId = stored.id;
        sent.createdUtcMs = nowUtcMs;
        for (const Json &item : *respuestas) {
            // An item without a usable question id is dropped alone; the rest of the list is still
            // stored.
            if (!item.is_object() || !item.contains("preguntaId") || !item["preguntaId"].is_string())
                continue;
            DevIntakeAnswerItem answer;
            answer.preguntaId = QString::fromStdString(item["preguntaId"].get<std::string>());
            // When no text was sent the optional stays unset, which patientPortal later reports as
            // null.
            if (item.contains("texto") && item["texto"].is_string())
                answer.texto = QString::fromStdString(item["texto"].get<std::string>());
            if (item.contains("valores") && item["valores"].is_array())
                for (const Json &value : item["valores"])
                    if (value.is_string())
                        answer.valores << QString::fromStdString(value.get<std::string>());
            sent.respuestas.append(answer);
        }
        store.addIntakeAnswer(sent);
        care.intakeCompleted = true;
    }
    // Written for each accepted request, with or without answers, because the booking alone
    // already ties the patient to this therapist.
    store.setCare(care);

    Json body;
    body["id"] = text(stored.id);
    body["reservationId"] = text(stored.id);
    body["status"] = stored.status;
    body["startUtc"] = text(devagenda::wireTime(stored.startUtcMs));
    body["endUtc"] = text(devagenda::wireTime(stored.endUtcMs()));
    return DevReply::json(body);
}

DevReply reschedulePatient(DevStore &store, const DevRequest &request, const DevUser &user)
{
    std::optional<DevReservation> reservation = store.reservationById(request.pathParams.value(QStringLiteral("id")));
    // Someone else's reservation gets the same 404 as an unknown id, so the reply does not reveal
    // that it exists.
    if (!reservation || reservation->patientUserId != user.id)
        return DevReply::error(404, QStringLiteral("No encontramos esa reserva."));
    const auto professional = store.professionalById(reservation->professionalId);
    const auto start = devagenda::parseInstant(bodyText(request, "newStartUtc"));
    if (!professional || !start)
        return DevReply::error(400, QStringLiteral("El nuevo horario no es válido."));
    // The check uses the length stored with the reservation, not the practice's current session
    // length, so moving a booking does not change how long it lasts.
    if (devagenda::isTaken(store, professional->id, *start, reservation->minutes, reservation->id))
        return DevReply::error(409, QStringLiteral("Ese horario ya no está disponible. Elegí otro."));
    // `reservation` is a copy; the new time takes effect only through updateReservation.
    reservation->startUtcMs = *start;
    store.updateReservation(*reservation);
    return DevReply::json(devagenda::staffJson(*reservation, *professional));
}

} // namespace

void registerPublicBookingRoutes(DevServer &server)
{
    // The handlers keep a reference to the server, which must outlive them, and ask for the store
    // and the clock at each call. A change of the server's time therefore reaches the next
    // request. Handlers that leave the user unnamed give the same reply to any signed-in caller.
    server.routeWithBearer("GET", QStringLiteral("/api/app/public-booking/intake-context"),
                           [&server](const DevRequest &request, const DevUser &) {
                               return intakeContext(server.store(), request);
                           });
    server.routeWithBearer("GET", QStringLiteral("/api/app/public-booking/patient-portal"),
                           [&server](const DevRequest &, const DevUser &user) {
                               return patientPortal(server.store(), user);
                           });
    server.routeWithBearer("GET", QStringLiteral("/api/app/public-booking/intake-form"),
                           [&server](const DevRequest &request, const DevUser &) {
                               return intakeForm(server.store(), request);
                           });
    server.routeWithBearer("GET", QStringLiteral("/api/app/public-booking/time-slots"),
                           [&server](const DevRequest &request, const DevUser &) {
                               return timeSlots(server.store(), request, server.nowUtcMs());
                           });
    server.routeWithBearer("GET", QStringLiteral("/api/app/public-booking/month-availability"),
                           [&server](const DevRequest &request, const DevUser &) {
                               return publicMonth(server.store(), request, server.nowUtcMs());
                           });
    server.routeWithBearer("POST", QStringLiteral("/api/app/public-booking/request"),
                           [&server](const DevRequest &request, const DevUser &user) {
                               return publicRequest(server.store(), request, user, server.nowUtcMs());
                           });
    // The name in braces must stay "id", because reschedulePatient reads the path parameter under
    // that name.
    server.routeWithBearer("POST", QStringLiteral("/api/app/public-booking/reschedule-patient-reservation/{id}"),
                           [&server](const DevRequest &request, const DevUser &user) {
                               return reschedulePatient(server.store(), request, user);
                           });
}
