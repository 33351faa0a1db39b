// The demo therapist's patients: "/api/app/pacientes". The records live in
// memory beside the server, seeded with a small practice; one patient already
// has a general note with headings and a list. Another therapist's patients
// answer 404 as if they did not exist.
#include "dev_multipart.h"
#include "dev_routes.h"
#include "dev_server.h"
#include "dev_store.h"

#include <QDateTime>
#include <QList>
#include <QUuid>

namespace {

using Json = nlohmann::ordered_json;

struct DevPaciente
{
    QString id;
    QString terapeutaId;
    QString nombre;
    QString apellido;
    QString telefono;
    QString email;
    QString notaGeneral;
    qint64 notaGeneralActualizadaMs = 0;
    int cantidadSesiones = 0;
    bool consentimientoNotas = false;
};

class PacienteStore : public QObject
{
public:
    explicit PacienteStore(QObject *parent) : QObject(parent)
    {
        setObjectName(QStringLiteral("dev-pacientes"));
        const QString terapeuta = QString::fromLatin1(devdemo::therapistId);
        pacientes = {
            {QStringLiteral("8c3e1f20-4a5b-4c6d-8e9f-0a1b2c3d6001"), terapeuta, QStringLiteral("Martín"),
             QStringLiteral("Pereira"), QStringLiteral("+598 99 123 456"), QStringLiteral("paciente@halvora.app"),
             QStringLiteral("**Motivo de consulta**\n\nAnsiedad en el trabajo desde el cambio de puesto; "
                            "dificultad para dormir entre semana.\n\n"
                            "**Antecedentes**\n\n- Tratamiento breve en 2021 por un duelo\n"
                            "- Sin internaciones\n\n"
                            "**Medicación**\n\nNinguna por ahora.\n\n"
                            "**Acuerdos**\n\n1. Sesiones semanales los martes\n2. Registro de sueño entre sesiones"),
             1767261600000, 6, true},
            {QStringLiteral("8c3e1f20-4a5b-4c6d-8e9f-0a1b2c3d6002"), terapeuta, QStringLiteral("Sofía"),
             QStringLiteral("Rodríguez"), QStringLiteral("+598 98 765 432"), QStringLiteral("sofia.rodriguez@correo.uy"),
             QString(), 0, 0, false},
            {QStringLiteral("8c3e1f20-4a5b-4c6d-8e9f-0a1b2c3d6003"), terapeuta, QStringLiteral("Lucía"),
             QStringLiteral("Gómez"), QStringLiteral("+54 11 5555 0101"), QStringLiteral("lucia.gomez@correo.ar"),
             QStringLiteral("Consulta por duelo reciente. Vive con su hermana."), 1767348000000, 2, true},
        };
    }
    QList<DevPaciente> pacientes;
};

PacienteStore &storeOf(DevServer &server)
{
    if (auto *store = server.findChild<PacienteStore *>(QStringLiteral("dev-pacientes"), Qt::FindDirectChildrenOnly))
        return *store;
    return *new PacienteStore(&server);
}

DevPaciente *own(DevServer &server, const DevRequest &request, const DevUser &user)
{
    for (DevPaciente &p : storeOf(server).pacientes)
        if (p.id == request.pathParams.value(QStringLiteral("id")) && p.terapeutaId == user.id)
            return &p;
    return nullptr;
}

std::string iso(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
}

Json pacienteJson(const DevPaciente &p)
{
    Json body = Json::object();
    body["id"] = p.id.toStdString();
    body["nombre"] = p.nombre.toStdString();
    body["apellido"] = p.apellido.toStdString();
    body["nombreCompleto"] = (p.nombre + QLatin1Char(' ') + p.apellido).trimmed().toStdString();
    body["telefono"] = p.telefono.toStdString();
    body["email"] = p.email.toStdString();
    body["cantidadSesiones"] = p.cantidadSesiones;
    body["notaGeneral"] = p.notaGeneral.isEmpty() ? Json(nullptr) : Json(p.notaGeneral.toStdString());
    body["notaGeneralActualizadaEn"] = p.notaGeneralActualizadaMs ? Json(iso(p.notaGeneralActualizadaMs)) : Json(nullptr);
    body["consentimientoNotas"] = p.consentimientoNotas;
    body["tieneCuenta"] = false;
    return body;
}

DevReply noEncontrado()
{
    return DevReply::error(404, QStringLiteral("No se encontró el paciente."));
}

} // namespace

// For tests: the stored general note of a patient.
QString devPacienteNotaGeneral(DevServer &server, const QString &id)
{
    for (const DevPaciente &p : storeOf(server).pacientes)
        if (p.id == id)
            return p.notaGeneral;
    return {};
}

void registerPacienteRoutes(DevServer &server)
{
    const QString base = QStringLiteral("/api/app/pacientes");
    server.routeWithBearer("GET", base, [&server](const DevRequest &request, const DevUser &user) {
        const QString filter = request.queryValue(QStringLiteral("Filter")).value_or(QString()).trimmed();
        const int max = request.queryValue(QStringLiteral("MaxResultCount")).value_or(QStringLiteral("10")).toInt();
        Json items = Json::array();
        int total = 0;
        for (const DevPaciente &p : storeOf(server).pacientes) {
            if (p.terapeutaId != user.id)
                continue;
            if (!filter.isEmpty() && !(p.nombre + QLatin1Char(' ') + p.apellido).contains(filter, Qt::CaseInsensitive))
                continue;
            ++total;
            if (int(items.size()) < max)
                items.push_back(pacienteJson(p));
        }
        Json page = Json::object();
        page["totalCount"] = total;
        page["items"] = items;
        return DevReply::json(page);
    });
    server.routeWithBearer("GET", base + QStringLiteral("/{id}"), [&server](const DevRequest &request, const DevUser &user) {
        DevPaciente *p = own(server, request, user);
        return p ? DevReply::json(pacienteJson(*p)) : noEncontrado();
    });
    // Only the keys sent change.
    server.routeWithBearer("PUT", base + QStringLiteral("/{id}"), [&server](const DevRequest &request, const DevUser &user) {
        DevPaciente *p = own(server, request, user);
        if (!p)
            return noEncontrado();
        if (!request.json || !request.json->is_object())
            return DevReply::error(400, QStringLiteral("Se esperaba un objeto JSON."));
        const Json &body = *request.json;
        if (body.contains("notaGeneral")) {
            if (!body["notaGeneral"].is_string() && !body["notaGeneral"].is_null())
                return DevReply::error(400, QStringLiteral("notaGeneral debe ser un texto."));
            p->notaGeneral = body["notaGeneral"].is_string() ? QString::fromStdString(body["notaGeneral"].get<std::string>())
                                                             : QString();
            p->notaGeneralActualizadaMs = server.nowUtcMs();
        }
        if (body.contains("consentimientoNotas") && body["consentimientoNotas"].is_boolean())
            p->consentimientoNotas = body["consentimientoNotas"].get<bool>();
        if (body.contains("nombre") && body["nombre"].is_string())
            p->nombre = QString::fromStdString(body["nombre"].get<std::string>());
        return DevReply::json(pacienteJson(*p));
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
