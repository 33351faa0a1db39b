#include "dev_today_demo.h"

#include "dev_patient_notes.h"
#include "dev_server.h"
#include "notes_hub.h"

#include <QDateTime>
#include <QTimeZone>

void seedTodayDemo(DevServer &server)
{
    DevStore &store = server.store();
    const auto lucia = store.professionalById(QString::fromLatin1(devdemo::professionalId));
    if (!lucia)
        return;
    const QTimeZone zone(lucia->timeZoneId.toLatin1());
    const qint64 now = server.nowUtcMs();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(now, zone);
    const QList<DevPaciente> pacientes = store.pacientesOf(lucia->id);
    if (pacientes.size() < 18)
        return;

    // Over at least ten minutes ago: an hour ago on the quarter hour, or the
    // latest free start of the practice's hours before that, when that still
    // falls on the clinic's today.
    const qint64 anHourAgo = now - 3'600'000LL;
    const QDateTime earlier = QDateTime::fromMSecsSinceEpoch(
        store.freeStart(lucia->id, anHourAgo - anHourAgo % (15 * 60'000LL), 50, true, true), zone);
    if (earlier.date() == local.date()) {
        const DevPaciente &rodrigo = pacientes.at(17);
        DevReservation reservation;
        reservation.professionalId = lucia->id;
        reservation.patientUserId = rodrigo.userId.value_or(QString());
        reservation.pacienteId = rodrigo.id;
        reservation.clientName = rodrigo.nombreCompleto();
        reservation.startUtcMs = earlier.toMSecsSinceEpoch();
        reservation.status = 2;
        reservation.modality = 0;
        reservation.price = 2500;
        reservation.createdUtcMs = reservation.startUtcMs - 14LL * 86'400'000;
        reservation = store.addReservation(reservation);

        DevSesion sesion;
        sesion.terapeutaId = QString::fromLatin1(devdemo::therapistId);
        sesion.reservationId = reservation.id;
        sesion.pacienteId = rodrigo.id;
        sesion.pacienteNombre = rodrigo.nombreCompleto();
        sesion.titulo = QStringLiteral("El conflicto con su jefe");
        sesion.resumen = QStringLiteral("Retomamos el conflicto con su jefe; registra menos rumiación antes de dormir.");
        sesion.hitos = {QStringLiteral("Le planteó a su jefe los plazos que puede cumplir.")};
        sesion.estadoTranscripcion = 3;
        sesion.creadaMs = reservation.startUtcMs;
        sesion.iniciadaMs = reservation.startUtcMs;
        sesion.finalizadaMs = reservation.endUtcMs();
        sesion.duracionGrabadaSeg = reservation.minutes * 60 - 60;
        sesion.totalTramos = reservation.minutes - 1;
        // Transcribed, with the draft that cites it waiting for review.
        sesion.transcripcion = devnotes::inPatientsWords(devnotes::demoTranscript(3), rodrigo);
        DevSesion &added = server.sessions().add(sesion);
        // The draft tells what his session's card tells.
        nlohmann::ordered_json contenido = devnotes::demoDraftContent();
        contenido["titulo"] = added.titulo->toStdString();
        contenido["resumen"] = added.resumen->toStdString();
        contenido["hitos"] = nlohmann::ordered_json::array({added.hitos.first().toStdString()});
        nlohmann::ordered_json nota = devnotes::demoNote(
            added.id, 3, contenido, DevSessions::wireTime(*added.finalizadaMs + 60'000).toStdString(), QString());
        nota["numeroVersion"] = 1;
        nota["sugerencias"][1]["sesionReferidaId"] = "";
        devnotes::fitNoteToPatient(nota, rodrigo);
        added.nota = nota;
    }

    // A recording of the day before left open, begun in the practice's hours
    // at a time nobody else had: the server closed it after 90 minutes.
    const DevPaciente &lorena = pacientes.at(16);
    DevSesion abierta;
    abierta.terapeutaId = QString::fromLatin1(devdemo::therapistId);
    abierta.pacienteId = lorena.id;
    abierta.pacienteNombre = lorena.nombreCompleto();
    const qint64 dayBefore = now - 26 * 3'600'000LL;
    abierta.creadaMs = store.freeStart(lucia->id, dayBefore - dayBefore % (15 * 60'000LL), 90, true, true);
    abierta.iniciadaMs = abierta.creadaMs;
    const QString abiertaId = server.sessions().add(abierta).id;
    server.sessions().closeOverdue(now);
    // The program came back later and sent the end it owed: 50 minutes of
    // tramos, transcribed. The notice of the close is still to be seen.
    if (DevSesion *closed = server.sessions().find(abiertaId)) {
        for (int i = 0; i < 50; ++i) {
            DevTramo tramo;
            tramo.indice = i;
            tramo.audioInicioMs = qint64(i) * 60'000;
            tramo.audioFinMs = tramo.audioInicioMs + 65'000;
            tramo.tramoSegundos = 60;
            tramo.tieneVoz = true;
            tramo.fileName = QStringLiteral("tramo-%1.webm").arg(i, 3, 10, QLatin1Char('0'));
            DevSessions::transcribe(tramo);
            devnotes::tramoInPatientsWords(tramo, lorena);
            closed->tramos.insert(i, tramo);
        }
        closed->totalTramos = 50;
        closed->duracionGrabadaSeg = 50 * 60;
        closed->estadoTranscripcion = 3;
        closed->titulo = QStringLiteral("Sesión");
    }

    // Both take their places among their patients' sessions.
    store.numberSessions();
}
