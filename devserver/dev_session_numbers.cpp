// Session numbers of a practice's patients: one count from the sessions held
// before the patient was registered, then every confirmed appointment and
// every recorded session without one, in the order they happen. The agenda,
// the recorded sessions and the patient record then read the same numbers.
#include "dev_sessions.h"
#include "dev_store.h"

#include <QHash>

#include <algorithm>

namespace {

// One numbered place in a patient's therapy: an appointment (with the
// sessions recorded for it) or a session recorded without one.
struct Place {
    qint64 atMs = 0;
    qsizetype reservation = -1;
    QStringList sesionIds;
};

} // namespace

void DevStore::numberSessions(const QString &pacienteId)
{
    for (const DevPaciente &paciente : _pacientes) {
        if (!pacienteId.isEmpty() && paciente.id != pacienteId)
            continue;
        QList<Place> places;
        QStringList booked;
        for (qsizetype i = 0; i < _reservations.size(); ++i) {
            const DevReservation &reservation = _reservations.at(i);
            if (reservation.pacienteId == paciente.id && reservation.isConfirmed()) {
                places.append({reservation.startUtcMs, i, {}});
                booked.append(reservation.id);
            }
        }
        // Sessions recorded for an appointment take its number.
        QHash<QString, QStringList> recordedFor;
        if (_recordings)
            for (const DevSesion &sesion : _recordings->all()) {
                if (sesion.pacienteId != paciente.id || sesion.esPrueba)
                    continue;
                if (sesion.reservationId && booked.contains(*sesion.reservationId))
                    recordedFor[*sesion.reservationId].append(sesion.id);
                else
                    places.append({sesion.iniciadaMs.value_or(sesion.creadaMs), -1, {sesion.id}});
            }
        std::stable_sort(places.begin(), places.end(), [](const Place &a, const Place &b) { return a.atMs < b.atMs; });
        int number = paciente.sesionesPrevias;
        for (const Place &place : places) {
            ++number;
            QStringList sesionIds = place.sesionIds;
            if (place.reservation >= 0) {
                DevReservation &reservation = _reservations[place.reservation];
                reservation.number = number;
                sesionIds = recordedFor.value(reservation.id);
            }
            for (const QString &id : sesionIds)
                if (DevSesion *sesion = _recordings->find(id))
                    sesion->numeroSesion = number;
        }
    }
}

int DevStore::sessionsHeld(const DevPaciente &paciente) const
{
    int held = paciente.sesionesPrevias;
    if (_recordings)
        for (const DevSesion &sesion : _recordings->all())
            held += sesion.pacienteId == paciente.id && !sesion.esPrueba;
    return held;
}
