#include "dev_sessions.h"

#include "dev_store.h"

#include <QDateTime>
#include <QTimeZone>

DevSesion &DevSessions::add(DevSesion sesion)
{
    if (sesion.id.isEmpty())
        sesion.id = DevStore::newId();
    _sesiones.append(std::move(sesion));
    return _sesiones.last();
}

DevSesion *DevSessions::find(const QString &id)
{
    for (DevSesion &sesion : _sesiones) {
        if (sesion.id == id)
            return &sesion;
    }
    return nullptr;
}

const DevSesion *DevSessions::find(const QString &id) const
{
    for (const DevSesion &sesion : _sesiones) {
        if (sesion.id == id)
            return &sesion;
    }
    return nullptr;
}

bool DevSessions::remove(const QString &id)
{
    for (qsizetype i = 0; i < _sesiones.size(); ++i) {
        if (_sesiones[i].id == id) {
            _sesiones.removeAt(i);
            return true;
        }
    }
    return false;
}

void DevSessions::setNota(const QString &sesionId, const Json &nota, const QString &terapeutaId)
{
    DevSesion *sesion = find(sesionId);
    if (!sesion) {
        DevSesion created;
        created.id = sesionId;
        created.terapeutaId = terapeutaId;
        created.pacienteNombre = QStringLiteral("Paciente de prueba");
        created.estadoTranscripcion = 3;
        sesion = &add(std::move(created));
    }
    sesion->nota = nota;
}

QString DevSessions::wireTime(qint64 utcMs)
{
    return QDateTime::fromMSecsSinceEpoch(utcMs, QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

namespace {

nlohmann::ordered_json textOrNull(const std::optional<QString> &text)
{
    return text ? nlohmann::ordered_json(text->toStdString()) : nlohmann::ordered_json();
}

nlohmann::ordered_json intOrNull(const std::optional<int> &value)
{
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json();
}

nlohmann::ordered_json timeOrNull(const std::optional<qint64> &ms)
{
    return ms ? nlohmann::ordered_json(DevSessions::wireTime(*ms).toStdString()) : nlohmann::ordered_json();
}

} // namespace

DevSessions::Json DevSessions::sesionJson(const DevSesion &s)
{
    Json j = Json::object();
    j["id"] = s.id.toStdString();
    j["terapeutaId"] = s.terapeutaId.toStdString();
    j["reservationId"] = textOrNull(s.reservationId);
    j["pacienteId"] = textOrNull(s.pacienteId);
    j["pacienteNombre"] = s.pacienteNombre.toStdString();
    j["titulo"] = textOrNull(s.titulo);
    j["resumen"] = textOrNull(s.resumen);
    Json hitos = Json::array();
    for (const QString &hito : s.hitos)
        hitos.push_back(hito.toStdString());
    j["hitos"] = hitos;
    j["esPrueba"] = s.esPrueba;
    j["esArchivo"] = s.esArchivo;
    j["estadoTranscripcion"] = s.estadoTranscripcion;
    j["grabacionIniciadaEn"] = timeOrNull(s.iniciadaMs);
    j["grabacionFinalizadaEn"] = timeOrNull(s.finalizadaMs);
    j["duracionGrabadaSeg"] = intOrNull(s.duracionGrabadaSeg);
    j["totalTramos"] = intOrNull(s.totalTramos);
    j["numeroSesion"] = intOrNull(s.numeroSesion);
    j["cerradaAutomaticamente"] = s.cerradaAutomaticamente;
    j["creationTime"] = wireTime(s.creadaMs).toStdString();
    return j;
}

DevSessions::Json DevSessions::tramoJson(const DevTramo &t)
{
    Json j = Json::object();
    j["indice"] = t.indice;
    j["estado"] = t.estado;
    j["inicioSeg"] = int(t.audioInicioMs / 1000);
    j["finSeg"] = int(t.audioFinMs / 1000);
    j["texto"] = nullptr;
    j["turnos"] = Json::array();
    return j;
}

DevSessions::Json DevSessions::transcripcionJson(const DevSesion &s)
{
    if (s.transcripcion)
        return *s.transcripcion;
    Json j = Json::object();
    j["estado"] = s.estadoTranscripcion;
    j["textoCompleto"] = "";
    Json tramos = Json::array();
    for (const DevTramo &tramo : s.tramos)
        tramos.push_back(tramoJson(tramo));
    j["tramos"] = tramos;
    j["turnos"] = Json::array();
    return j;
}
