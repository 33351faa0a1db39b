// A patient with years of weekly sessions, for timing the record's screens
// against a history far longer than the demo practice's.
#include "dev_sessions.h"
#include "dev_store.h"
#include "notes_hub.h"

// Fills in a default professional and name where the caller gave none, stores the patient and adds
// one finished session per week. Returns the patient as addPaciente gave it back.
DevPaciente DevStore::seedLongHistory(DevPaciente patient, int sessions)
{
    if (patient.professionalId.isEmpty())
        patient.professionalId = QString::fromLatin1(devdemo::professionalId);
    if (patient.nombre.isEmpty() && patient.apellido.isEmpty()) {
        patient.nombre = QStringLiteral("Historia");
        patient.apellido = QStringLiteral("Larga");
    }
    patient = addPaciente(patient);
    // Without a recordings store the patient is still added, just with no sessions.
    if (!_recordings)
        return patient;
    // About 3 KB of summary in each note.
    const std::string resumen =
        QStringLiteral("Trabajamos la ansiedad anticipatoria y el sueño. ").repeated(60).toStdString();
    const QString nombre = patient.nombreCompleto();
    const qint64 now = nowUtcMs();
    for (int i = 0; i < sessions; ++i) {
        DevSesion sesion;
        sesion.terapeutaId = QString::fromLatin1(devdemo::therapistId);
        sesion.pacienteId = patient.id;
        sesion.pacienteNombre = nombre;
        sesion.titulo = QStringLiteral("Sesión");
        sesion.resumen = QStringLiteral("Seguimiento de los objetivos de la semana.");
        sesion.hitos = {QStringLiteral("Durmió mejor"), QStringLiteral("Habló con su madre"),
                        QStringLiteral("Retomó el gimnasio")};
        sesion.estadoTranscripcion = 4;
        // Runs from oldest to newest and ends a week ago: with 3 sessions, number 1 is dated 21
        // days back and number 3 is dated 7 days back.
        sesion.creadaMs = now - qint64(sessions - i) * 7 * 86'400'000LL;
        sesion.iniciadaMs = sesion.creadaMs;
        sesion.finalizadaMs = sesion.creadaMs + 50 * 60'000;
        sesion.numeroSesion = i + 1;
        // The note is built from the id of the stored session, so the session is added first and
        // its note attached through the returned reference.
        DevSesion &added = _recordings->add(sesion);
        nlohmann::ordered_json nota = devnotes::sampleNote(added.id);
        nota["estado"] = 4;
        nota["contenido"]["resumen"] = resumen;
        added.nota = nota;
    }
    return patient;
}
