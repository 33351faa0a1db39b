// Changes to the practice's patient records ("/api/app/pacientes"): the general
// note, and reading handwritten notes. The records are the practice's own
// (DevStore); listing and reading them is in practice_routes.cpp. Another
// therapist's patients answer 404 as if they did not exist.
#include "dev_multipart.h"
#include "dev_routes.h"
#include "dev_server.h"
#include "dev_store.h"

namespace {

using Json = nlohmann::ordered_json;

std::optional<DevPaciente> own(DevServer &server, const DevRequest &request, const DevUser &user)
{
    const std::optional<DevProfessional> professional = server.store().professionalOfUser(user.id);
    std::optional<DevPaciente> found = server.store().pacienteById(request.pathParams.value(QStringLiteral("id")));
    if (!professional || !found || found->professionalId != professional->id)
        return std::nullopt;
    return found;
}

DevReply noEncontrado()
{
    return DevReply::error(404, QStringLiteral("No encontramos ese paciente."));
}

} // namespace

void registerPacienteRoutes(DevServer &server)
{
    const QString base = QStringLiteral("/api/app/pacientes");
    // Only the keys sent change.
    server.routeWithBearer("PUT", base + QStringLiteral("/{id}"), [&server](const DevRequest &request, const DevUser &user) {
        std::optional<DevPaciente> p = own(server, request, user);
        if (!p)
            return noEncontrado();
        if (!request.json || !request.json->is_object())
            return DevReply::error(400, QStringLiteral("Se esperaba un objeto JSON."));
        const Json &body = *request.json;
        if (body.contains("notaGeneral")) {
            if (!body["notaGeneral"].is_string() && !body["notaGeneral"].is_null())
                return DevReply::error(400, QStringLiteral("notaGeneral debe ser un texto."));
            const QString nota = body["notaGeneral"].is_string()
                                     ? QString::fromStdString(body["notaGeneral"].get<std::string>())
                                     : QString();
            p->notaGeneral = nota.isEmpty() ? std::nullopt : std::optional<QString>(nota);
            p->notaGeneralActualizadaMs = server.nowUtcMs();
        }
        if (body.contains("consentimientoNotas") && body["consentimientoNotas"].is_boolean())
            p->consentimientoNotas = body["consentimientoNotas"].get<bool>();
        if (body.contains("nombre") && body["nombre"].is_string())
            p->nombre = QString::fromStdString(body["nombre"].get<std::string>());
        server.store().updatePaciente(*p);
        return DevReply::json(devPacienteJson(server, *p));
    });
    // Reads handwritten notes: a file whose name holds "ilegible" has no text.
    server.routeWithBearer("POST", base + QStringLiteral("/transcribir-notas"), [](const DevRequest &request, const DevUser &) {
        const auto parts = parseMultipart(request);
        if (!parts)
            return DevReply::error(400, QStringLiteral("Se esperaba un formulario multipart."));
        for (const DevMultipartPart &part : *parts) {
            if (part.name != QStringLiteral("archivo") || part.fileName.isEmpty())
                continue;
            Json body = Json::object();
            if (part.fileName.contains(QStringLiteral("ilegible"), Qt::CaseInsensitive) || part.data.isEmpty()) {
                body["texto"] = nullptr;
            } else {
                body["texto"] = QStringLiteral("  Notas de «%1»: refiere mejor descanso y menos discusiones en casa.\n")
                                    .arg(part.fileName)
                                    .toStdString();
            }
            return DevReply::json(body);
        }
        return DevReply::error(400, QStringLiteral("Falta el archivo \"archivo\"."));
    });
}
