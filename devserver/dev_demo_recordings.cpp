// The recordings of the demo practice's past sessions: notes ready for most of
// them, the latest one waiting for the therapist's review. The store numbers
// them with the patients' appointments once everything is laid out.
#include "dev_demo_stories.h"
#include "dev_patient_notes.h"
#include "dev_server.h"
#include "notes_hub.h"

#include <QHash>

#include <algorithm>

namespace {

// For a patient without a story of his own (none of the demo's).
const char *const kResumenes[] = {
    "Seguimiento de los objetivos acordados y de la tarea de la semana.",
    "Trabajamos la ansiedad anticipatoria antes de las reuniones de trabajo; registra menos evitación.",
    "Revisamos el vínculo con la madre y los límites en las visitas del fin de semana.",
    "Duelo por la mudanza de su hermana: aparece más enojo que tristeza, lo pudimos nombrar.",
    "Mejor descanso desde que sostiene la rutina nocturna; quedan pendientes los despertares tempranos.",
};

// Each summary's topic, which is how a session is titled (the number is
// shown beside the title, never inside it).
const char *const kTitulos[] = {
    "Objetivos y tarea de la semana",
    "Ansiedad antes de las reuniones",
    "El vínculo con la madre",
    "La mudanza de su hermana",
    "Rutina nocturna y descanso",
};

const char *const kHitos[] = {
    "Pudo decir que no a una tarea extra sin sentir culpa.",
    "Retomó la actividad física dos veces por semana.",
    "Primera semana sin ataques de pánico.",
    "Habló con su pareja sobre la distribución de las tareas.",
};

} // namespace

void seedDemoRecordings(DevSessions &sessions, const DevStore &store, qint64 nowUtcMs)
{
    const QString prefix = QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c60");
    // A snapshot: the loop removes from the list it walks.
    const QList<DevSesion> before = sessions.all();
    for (const DevSesion &sesion : before)
        if (sesion.id.startsWith(prefix))
            sessions.remove(sesion.id);

    QList<DevReservation> past;
    for (const DevReservation &reservation : store.reservations())
        if (reservation.professionalId == QLatin1String(devdemo::professionalId) && reservation.isConfirmed()
            && reservation.endUtcMs() <= nowUtcMs && !reservation.pacienteId.isEmpty())
            past.append(reservation);
    std::sort(past.begin(), past.end(),
              [](const DevReservation &a, const DevReservation &b) { return a.startUtcMs < b.startUtcMs; });
    int index = 0;
    QHash<QString, int> heldBy;
    for (const DevReservation &reservation : past) {
        ++index;
        // The patient's own topics, in turn.
        const int own = heldBy[reservation.pacienteId]++;
        const DevStory *story = demoStoryOf(reservation.clientName);
        DevSesion sesion;
        sesion.id = prefix + QStringLiteral("%1").arg(index, 2, 10, QLatin1Char('0'));
        sesion.terapeutaId = QString::fromLatin1(devdemo::therapistId);
        sesion.reservationId = reservation.id;
        sesion.pacienteId = reservation.pacienteId;
        sesion.pacienteNombre = reservation.clientName;
        sesion.titulo = story ? story->titulos.at(own % 2) : QString::fromUtf8(kTitulos[index % 5]);
        sesion.resumen = story ? story->resumenes.at(own % 2) : QString::fromUtf8(kResumenes[index % 5]);
        if (index % 3 != 0) {
            if (story)
                sesion.hitos.append(story->hitos.at(own % 2));
            else
                for (int h = 0; h < 1 + index % 2; ++h)
                    sesion.hitos.append(QString::fromUtf8(kHitos[(index + h) % 4]));
        }
        // 3: the transcript is complete and the note waits for review; 4: done.
        sesion.estadoTranscripcion = index == int(past.size()) ? 3 : 4;
        sesion.creadaMs = reservation.startUtcMs;
        sesion.iniciadaMs = reservation.startUtcMs;
        sesion.finalizadaMs = reservation.endUtcMs();
        sesion.duracionGrabadaSeg = reservation.minutes * 60 - 60;
        sesion.totalTramos = reservation.minutes - 1;
        // Every seventh lost tramos and has no summary.
        if (index % 7 == 0)
            sesion.resumen.reset();
        // Notes: written for most sessions (the latest a draft to review),
        // none for every fifth.
        if (index % 5 != 0) {
            nlohmann::ordered_json nota = devnotes::sampleNote(sesion.id);
            nota["estado"] = sesion.estadoTranscripcion == 3 ? 3 : 4;
            // The note tells what the session's card tells.
            nota["contenido"]["titulo"] = sesion.titulo->toStdString();
            nota["contenido"]["resumen"] = sesion.resumen.value_or(QString()).toStdString();
            nlohmann::ordered_json hitos = nlohmann::ordered_json::array();
            for (const QString &hito : sesion.hitos)
                hitos.push_back(hito.toStdString());
            nota["contenido"]["hitos"] = hitos;
            if (const std::optional<DevPaciente> paciente = store.pacienteById(reservation.pacienteId))
                devnotes::fitNoteToPatient(nota, *paciente);
            sesion.nota = nota;
        }
        sessions.add(sesion);
    }

    // Ana Sosa's latest session, recorded without an appointment, is still
    // being transcribed: most of its tramos are back, the last ones in
    // process. It ended a quarter of an hour ago, or at the latest start of
    // the practice's hours before that which nobody else had. Its id is
    // outside the recordings above, which get their notes afterwards.
    const QString anaId = QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c1002");
    const QString transcribingId = QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c7101");
    sessions.remove(transcribingId);
    if (const std::optional<DevPaciente> ana = store.pacienteById(anaId)) {
        DevSesion sesion;
        sesion.id = transcribingId;
        sesion.terapeutaId = QString::fromLatin1(devdemo::therapistId);
        sesion.pacienteId = anaId;
        sesion.pacienteNombre = ana->nombreCompleto();
        // Still being transcribed: no topic yet.
        sesion.titulo = QStringLiteral("Sesión");
        sesion.estadoTranscripcion = 1;
        const qint64 wanted = nowUtcMs - 65 * 60'000;
        sesion.iniciadaMs = store.freeStart(QString::fromLatin1(devdemo::professionalId),
                                            wanted - wanted % (15 * 60'000), 50, true, true);
        sesion.finalizadaMs = *sesion.iniciadaMs + 50 * 60'000;
        sesion.creadaMs = *sesion.iniciadaMs;
        sesion.duracionGrabadaSeg = 50 * 60;
        sesion.totalTramos = 50;
        for (int i = 0; i < 50; ++i) {
            DevTramo tramo;
            tramo.indice = i;
            tramo.audioInicioMs = qint64(i) * 60'000;
            tramo.audioFinMs = tramo.audioInicioMs + 65'000;
            tramo.tramoSegundos = 60;
            tramo.tieneVoz = true;
            tramo.fileName = QStringLiteral("tramo-%1.webm").arg(i, 3, 10, QLatin1Char('0'));
            if (i < 46) {
                DevSessions::transcribe(tramo);
                devnotes::tramoInPatientsWords(tramo, *ana);
            } else {
                tramo.estado = 1;
            }
            sesion.tramos.insert(i, tramo);
        }
        sessions.add(sesion);
    }
}
