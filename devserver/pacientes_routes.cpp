// Reading handwritten notes ("/api/app/pacientes/transcribir-notas"). The patient
// records themselves, the general note included, are in practice_routes.cpp.
#include "dev_multipart.h"
#include "dev_routes.h"
#include "dev_server.h"
#include "dev_store.h"

namespace {

using Json = nlohmann::ordered_json;

} // namespace

void registerPacienteRoutes(DevServer &server)
{
    const QString base = QStringLiteral("/api/app/pacientes");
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
