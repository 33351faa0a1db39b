// The demo patient's own corner of the portal (README.md: paciente@halvora.app):
// besides the weekly sessions of the practice, a session he asked for online
// that Lucía has not answered yet, past sessions in several states, and the
// intake he sent with his first request, on an older form that still has a
// question without an id.
#include "dev_store.h"

#include <QTimeZone>

namespace {

QString portalId(int group, int index)
{
    return QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3e%1%2")
        .arg(group, 2, 10, QLatin1Char('0'))
        .arg(index, 2, 10, QLatin1Char('0'));
}

} // namespace

void DevStore::seedPatientPortalDemo()
{
    const std::optional<DevProfessional> lucia = professionalBySlug(QStringLiteral("lucia-fernandez"));
    if (!lucia)
        return;
    const QString martin = QString::fromLatin1(devdemo::patientId);
    const QTimeZone zone(lucia->timeZoneId.toUtf8());
    const QDate today = QDateTime::fromMSecsSinceEpoch(_nowUtcMs(), zone).date();
    // Inside the practice's hours and clear of its other sessions: earlier
    // for one in the past, later for one ahead.
    const auto at = [&](int days, int hour) {
        return freeStart(lucia->id, QDateTime(today.addDays(days), QTime(hour, 0), zone).toMSecsSinceEpoch(), 50,
                         days < 0, true);
    };
    int index = 0;
    const auto appointment = [&](qint64 startUtcMs, int status, int modality, bool listsModality) {
        DevReservation reservation;
        reservation.id = portalId(70, ++index);
        reservation.professionalId = lucia->id;
        reservation.patientUserId = martin;
        reservation.clientName = QStringLiteral("Martín Pereira");
        reservation.startUtcMs = startUtcMs;
        reservation.status = status;
        reservation.modality = modality;
        reservation.number = 1;
        reservation.price = 2500;
        reservation.listsModality = listsModality;
        reservation.createdUtcMs = std::min(startUtcMs, _nowUtcMs()) - 7LL * 86'400'000;
        addReservation(reservation);
    };
    // Asked for through the public page, online, not answered yet.
    appointment(at(9, 18), 1, 1, true);
    // Past: one held, one the therapist turned down, one written before
    // the modality was recorded.
    appointment(at(-15, 18), 4, 0, true);
    appointment(at(-22, 18), 3, 1, true);
    const qint64 first = at(-60, 9);
    appointment(first, 2, 0, false);

    // The intake he sent with his first request.
    DevIntakeForm older;
    older.id = portalId(71, 1);
    older.professionalId = lucia->id;
    older.nombre = QStringLiteral("Primera consulta");
    older.descripcion = QStringLiteral("El formulario que usaba Lucía antes del actual.");
    const auto question = [](int n, const char *text, int tipo) {
        DevIntakeQuestion q;
        q.id = n > 0 ? portalId(72, n) : QString();
        q.pregunta = QString::fromUtf8(text);
        q.tipo = tipo;
        return q;
    };
    older.preguntas = {question(1, "¿Qué te trae a consulta?", 1), question(2, "¿Hiciste terapia antes?", 2),
                       question(0, "¿Algo más que quieras contarle a Lucía?", 1),
                       question(3, "¿Qué días te quedan mejor?", 3)};
    addIntakeForm(older);
    // Stored as the older form had it: addIntakeForm gives every question an id.
    for (DevIntakeForm &stored : _intakeForms)
        if (stored.id == older.id)
            stored.preguntas[2].id.clear();
    DevIntakeAnswer sent;
    sent.id = portalId(73, 1);
    sent.formularioId = older.id;
    sent.pacienteId = martin;
    sent.createdUtcMs = first - 10LL * 86'400'000;
    sent.respuestas = {
        {older.preguntas[0].id, QStringLiteral("Ando con mucha ansiedad por el trabajo y me cuesta dormir."), {}},
        {older.preguntas[1].id, QStringLiteral("Sí, hace años"), {}},
        // The question without an id is answered under its text.
        {older.preguntas[2].pregunta, QStringLiteral("Prefiero que las sesiones sean después de las 18."), {}},
        {older.preguntas[3].id, std::nullopt, {QStringLiteral("Lunes"), QStringLiteral("Jueves")}},
    };
    addIntakeAnswer(sent);
}
