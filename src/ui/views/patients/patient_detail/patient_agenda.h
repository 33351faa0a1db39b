#pragma once

#include "app_export.h"
#include "models/shared/reservation_dto.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// A patient's coming appointments, taken from the therapist's agenda, and the
// fixed series they belong to, as the record's "Sesiones fijas" card shows it.
class APP_EXPORT PatientAgenda
{
public:
    // Keeps `pacienteId`'s appointments of `reservations` that have not ended
    // by `now`, in order of start.
    void apply(const QList<models::ReservationDto> &reservations, const std::optional<QString> &pacienteId,
               const QDateTime &now);

    const QList<models::ReservationDto> &reservations() const { return _reservations; }
    // An agenda was applied at least once.
    bool loaded() const { return _loaded; }

    // The appointment on `today`, if any.
    std::optional<models::ReservationDto> on(QDate today) const;
    // The first appointment that belongs to a repeating series.
    std::optional<models::ReservationDto> serie() const;
    // The series' weekday (1 = Monday) and start time.
    std::optional<int> serieWeekday() const;
    std::optional<QString> serieHora() const;
    // "Martes 10:30 · cada semana".
    std::optional<QString> serieTitulo() const;
    // Where the series ends, how many are booked and how; without a series,
    // the next appointment, or an invitation to book one.
    QString serieDetalle() const;

    // A reservation's clinic date and start time.
    static QDate diaDe(const models::ReservationDto &reservation);
    static QString horaDe(const models::ReservationDto &reservation);
    static QString frecuencia(models::RecurrenceCadence cadence);

private:
    QList<models::ReservationDto> _reservations;
    bool _loaded = false;
};
