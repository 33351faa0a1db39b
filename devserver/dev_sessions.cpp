#include "dev_sessions.h"

#include "dev_patient_notes.h"
#include "dev_store.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <array>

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

bool DevSessions::closeAutomatically(const QString &id, qint64 nowMs)
{
    DevSesion *sesion = find(id);
    if (!sesion)
        return false;
    sesion->finalizadaMs = nowMs;
    sesion->cerradaAutomaticamente = true;
    sesion->avisoCierreVisto = false;
    return true;
}

void DevSessions::closeOverdue(qint64 nowMs)
{
    for (DevSesion &sesion : _sesiones)
        if (!sesion.esPrueba && sesion.iniciadaMs && !sesion.finalizadaMs
            && *sesion.iniciadaMs + kOpenRecordingLimitMs <= nowMs)
            closeAutomatically(sesion.id, *sesion.iniciadaMs + kOpenRecordingLimitMs);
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
    j["texto"] = t.texto ? Json(t.texto->toStdString()) : Json();
    j["turnos"] = t.turnos;
    return j;
}

void DevSessions::seedDemoRecordings(const DevStore &practice, const QString &terapeutaId, qint64 nowMs)
{
    struct Demo {
        const char *pacienteId;
        const char *nombre;
        qint64 hoursAgo;
    };
    // Patients of the demo practice (dev_practice_seed.cpp), so each card
    // names someone the patient list has; the store numbers the recordings
    // among their sessions (DevStore::numberSessions). Each began that many
    // hours ago, or at the latest quarter hour before that in the practice's
    // hours that nobody else had until the server closed it 90 minutes on;
    // the application's demo reads the start from here.
    const Demo demos[3] = {{"7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c1012", "Paula Techera", 2},
                           {"7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c1011", "Bruno Castro", 26},
                           {"7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c1009", "Nicolás Fagúndez", 50}};
    for (int i = 0; i < 3; ++i) {
        DevSesion sesion;
        sesion.id = QString::fromLatin1(demoRecordingIds[i]);
        sesion.terapeutaId = terapeutaId;
        sesion.pacienteId = QString::fromLatin1(demos[i].pacienteId);
        sesion.pacienteNombre = QString::fromUtf8(demos[i].nombre);
        const qint64 wanted = nowMs - demos[i].hoursAgo * 3'600'000;
        sesion.creadaMs = practice.freeStart(QString::fromLatin1(devdemo::professionalId), wanted - wanted % (15 * 60'000),
                                             int(kOpenRecordingLimitMs / 60'000), true, true);
        sesion.iniciadaMs = sesion.creadaMs;
        add(std::move(sesion));
    }
    // Their audio is still on the computer, but the server closed each one at
    // its 90th minute, as it does with any recording left open; the
    // therapist has seen those notices.
    closeOverdue(nowMs);
    for (const char *id : demoRecordingIds) {
        DevSesion *sesion = find(QString::fromLatin1(id));
        if (!sesion)
            continue;
        sesion->avisoCierreVisto = true;
        // Only their first minute reached the server before the program
        // stopped; the server transcribed it and, at the close, consolidated
        // what it had: a transcript with tramos missing and no note yet. The
        // rest, and the end with its totals, the computer still owes: once
        // they come, the finish completes the transcript and writes the note.
        DevTramo first;
        first.indice = 0;
        first.audioInicioMs = 0;
        first.audioFinMs = 65'000;
        first.tramoSegundos = 60;
        first.tieneVoz = true;
        first.fileName = QStringLiteral("tramo-000.wav");
        transcribe(first);
        if (const std::optional<DevPaciente> paciente = practice.pacienteById(sesion->pacienteId.value_or(QString())))
            devnotes::tramoInPatientsWords(first, *paciente);
        sesion->tramos.insert(0, first);
        sesion->estadoTranscripcion = 4;
    }
}

void DevSessions::answerTramosWith(int estado, int times)
{
    for (int i = 0; i < times; ++i)
        _scriptedTramoEstados.append(estado);
}

std::optional<int> DevSessions::takeScriptedTramoEstado()
{
    if (_scriptedTramoEstados.isEmpty())
        return std::nullopt;
    return _scriptedTramoEstados.takeFirst();
}

void DevSessions::transcribe(DevTramo &tramo, int turnCount)
{
    if (!tramo.tieneVoz) {
        tramo.estado = 3;
        tramo.texto.reset();
        tramo.turnos = Json::array();
        return;
    }
    static const char *const lines[] = {
        "Contame cómo estuvo la semana.",
        "Estuve más tranquila, aunque el martes volvió la ansiedad antes de dormir.",
        "¿Qué pasó el martes?",
        "Tuve una discusión con mi hermana y me quedé dando vueltas.",
        "¿Pudiste usar la respiración que practicamos?",
        "Sí, un rato, y me ayudó a bajar un poco.",
        "Bien. Veamos qué pensamientos aparecieron en ese momento.",
        "Que siempre termino cediendo para no pelear.",
    };
    constexpr int lineCount = int(sizeof(lines) / sizeof(lines[0]));
    // Two to four turns by default (2, 3, 4, 2, ...), so the lines of the
    // earlier tramos are known and each tramo goes on where the last stopped.
    const int count = turnCount > 0 ? turnCount : 2 + tramo.indice % 3;
    const int first = turnCount > 0 ? tramo.indice * turnCount
                                    : 9 * (tramo.indice / 3) + std::array{0, 2, 5}[tramo.indice % 3];
    const qint64 span = std::max<qint64>(1, tramo.audioFinMs - tramo.audioInicioMs);
    QStringList texts;
    Json turnos = Json::array();
    for (int i = 0; i < count; ++i) {
        const int line = (first + i) % lineCount;
        const QString text = QString::fromUtf8(lines[line]);
        // The therapist says the even lines and the patient answers, in every tramo.
        const bool therapist = line % 2 == 0;
        Json turno = Json::object();
        turno["orden"] = tramo.indice * std::max(10, count + 1) + i + 1;
        turno["rol"] = therapist ? 1 : 2;
        turno["rolIa"] = therapist ? 1 : 2;
        turno["rolCorregido"] = false;
        turno["hablante"] = therapist ? "A" : "B";
        // Like a transcription service that hears only this tramo: times
        // count from the start of the tramo's own audio.
        turno["inicioMs"] = span * i / count;
        turno["finMs"] = span * (i + 1) / count;
        turno["texto"] = text.toStdString();
        turnos.push_back(turno);
        texts.append(text);
    }
    tramo.estado = 2;
    tramo.texto = texts.join(QLatin1Char(' '));
    tramo.turnos = turnos;
}

DevSessions::Json DevSessions::transcripcionJson(const DevSesion &s)
{
    if (s.transcripcion)
        return *s.transcripcion;
    Json j = Json::object();
    j["estado"] = s.estadoTranscripcion;
    j["textoCompleto"] = "";
    Json tramos = Json::array();
    // The turns of every transcribed tramo in index order, numbered anew.
    Json turnos = Json::array();
    QStringList textos;
    int orden = 0;
    for (const DevTramo &tramo : s.tramos) {
        tramos.push_back(tramoJson(tramo));
        if (tramo.texto)
            textos.append(*tramo.texto);
        if (!tramo.turnos.is_array())
            continue;
        // The session's transcript counts in session time.
        for (Json turno : tramo.turnos) {
            turno["orden"] = ++orden;
            turno["inicioMs"] = turno.value("inicioMs", std::int64_t(0)) + tramo.audioInicioMs;
            turno["finMs"] = turno.value("finMs", std::int64_t(0)) + tramo.audioInicioMs;
            turnos.push_back(turno);
        }
    }
    j["textoCompleto"] = textos.join(QLatin1Char(' ')).toStdString();
    j["tramos"] = tramos;
    j["turnos"] = turnos;
    return j;
}
