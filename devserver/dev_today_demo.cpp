#include "dev_today_demo.h"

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

    // Two hours ago on the quarter hour, when that still falls on the clinic's today.
    const qint64 twoHoursAgo = now - 2 * 3'600'000LL;
    const QDateTime earlier = QDateTime::fromMSecsSinceEpoch(twoHoursAgo - twoHoursAgo % (15 * 60'000LL), zone);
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
        sesion.estadoTranscripcion = 3;
        sesion.creadaMs = reservation.startUtcMs;
        sesion.iniciadaMs = reservation.startUtcMs;
        sesion.finalizadaMs = reservation.endUtcMs();
        sesion.duracionGrabadaSeg = reservation.minutes * 60 - 60;
        sesion.totalTramos = reservation.minutes - 1;
        // Transcribed, with the draft that cites it waiting for review.
        sesion.transcripcion = devnotes::demoTranscript(3);
        DevSesion &added = server.sessions().add(sesion);
        nlohmann::ordered_json nota = devnotes::demoNote(
            added.id, 3, devnotes::demoDraftContent(), DevSessions::wireTime(*added.finalizadaMs + 60'000).toStdString(),
            QString());
        nota["numeroVersion"] = 1;
        nota["sugerencias"][1]["sesionReferidaId"] = "";
        added.nota = nota;
    }

    // Yesterday's recording left open: the server closed it after 90 minutes.
    const DevPaciente &lorena = pacientes.at(16);
    DevSesion abierta;
    abierta.terapeutaId = QString::fromLatin1(devdemo::therapistId);
    abierta.pacienteId = lorena.id;
    abierta.pacienteNombre = lorena.nombreCompleto();
    abierta.creadaMs = now - 26 * 3'600'000LL;
    abierta.iniciadaMs = abierta.creadaMs;
    const QString id = server.sessions().add(abierta).id;
    server.sessions().closeAutomatically(id, *abierta.iniciadaMs + 90 * 60'000LL);

    // Both take their places among their patients' sessions.
    store.numberSessions();
}
