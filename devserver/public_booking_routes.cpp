// The patient side of public booking: what an intake link opens, and the
// signed-in patient's portal.
#include "dev_routes.h"
#include "dev_server.h"

#include <QDateTime>

namespace {

using Json = nlohmann::ordered_json;

Json text(const QString &value)
{
    return value.toStdString();
}

// The therapist as public replies carry it: "professionalId" rather than "id",
// and no practice.
Json publicProfessional(const DevProfessional &professional)
{
    Json body;
    body["professionalId"] = text(professional.id);
    body["slug"] = text(professional.slug);
    body["displayName"] = text(professional.name);
    body["specialty"] = text(professional.specialty);
    body["timeZoneId"] = text(professional.timeZoneId);
    return body;
}

Json formulario(const DevIntakeForm &form)
{
    Json questions = Json::array();
    int index = 0;
    for (const QString &question : form.preguntas) {
        Json item;
        item["id"] = text(QStringLiteral("%1-q%2").arg(form.id).arg(++index));
        item["pregunta"] = text(question);
        item["tipo"] = 0;
        item["obligatoria"] = index == 1;
        questions.push_back(item);
    }
    Json body;
    body["id"] = text(form.id);
    body["nombre"] = text(form.nombre);
    body["descripcion"] = text(form.descripcion);
    body["preguntas"] = questions;
    body["enLink"] = true;
    return body;
}

QString isoUtc(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate);
}

// The form id wins over the slug; either alone names the therapist.
std::optional<std::pair<DevProfessional, DevIntakeForm>> intakeTarget(DevStore &store, const DevRequest &request)
{
    const QString formId = request.queryValue(QStringLiteral("formId")).value_or(QString());
    const QString slug = request.queryValue(QStringLiteral("slug")).value_or(QString());
    if (!formId.isEmpty()) {
        const auto form = store.intakeFormById(formId);
        if (!form)
            return std::nullopt;
        const auto professional = store.professionalById(form->professionalId);
        if (!professional)
            return std::nullopt;
        return std::make_pair(*professional, *form);
    }
    const auto professional = store.professionalBySlug(slug);
    if (!professional)
        return std::nullopt;
    const auto form = store.intakeFormById(professional->intakeFormId);
    if (!form)
        return std::nullopt;
    return std::make_pair(*professional, *form);
}

DevReply intakeContext(DevStore &store, const DevRequest &request)
{
    const auto target = intakeTarget(store, request);
    if (!target)
        return DevReply::error(404, QStringLiteral("No encontramos ese formulario."));
    Json body;
    body["professional"] = publicProfessional(target->first);
    body["formulario"] = formulario(target->second);
    return DevReply::json(body);
}

// Only the patient's own therapist appears here; an intake link the patient
// arrived with is the application's to resolve through the intake context.
DevReply patientPortal(DevStore &store, const DevUser &user)
{
    Json body = Json::object();
    const auto care = store.careOf(user.id);
    const auto professional = care ? store.professionalById(care->professionalId) : std::nullopt;
    body["professional"] = professional ? publicProfessional(*professional) : Json(nullptr);
    const auto form = professional ? store.intakeFormById(professional->intakeFormId) : std::nullopt;
    body["formulario"] = form ? formulario(*form) : Json(nullptr);
    body["patientName"] = text(QStringList({user.name, user.surname}).join(QLatin1Char(' ')).trimmed());
    body["hasCompletedIntake"] = care && care->intakeCompleted;
    body["completedIntake"] = nullptr;
    Json reservations = Json::array();
    for (const DevPortalAppointment &appointment : store.appointmentsOf(user.id)) {
        Json item;
        item["id"] = text(appointment.id);
        item["startUtc"] = text(isoUtc(appointment.startUtcMs));
        item["endUtc"] = text(isoUtc(appointment.startUtcMs + qint64(appointment.minutes) * 60'000));
        item["status"] = appointment.status;
        item["modality"] = appointment.modality;
        item["number"] = appointment.number;
        reservations.push_back(item);
    }
    body["reservations"] = reservations;
    return DevReply::json(body);
}

} // namespace

void registerPublicBookingRoutes(DevServer &server)
{
    server.routeWithBearer("GET", QStringLiteral("/api/app/public-booking/intake-context"),
                           [&server](const DevRequest &request, const DevUser &) {
                               return intakeContext(server.store(), request);
                           });
    server.routeWithBearer("GET", QStringLiteral("/api/app/public-booking/patient-portal"),
                           [&server](const DevRequest &, const DevUser &user) {
                               return patientPortal(server.store(), user);
                           });
}
