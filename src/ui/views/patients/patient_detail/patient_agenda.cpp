/*
 * Narrows a list of reservations to one patient's unfinished ones, sorted by start, and derives
 * from it the texts that describe a repeating series. Everything reads the list that apply stores,
 * so before the first apply the lookups give nullopt and serieDetalle gives its invitation text.
 * The serie methods each search again through serie(), so they all describe the same first match.
 */
#include "ui/views/patients/patient_detail/patient_agenda.h"

#include "time/clinic_time.h"
#include "time/date_labels.h"

#include <algorithm>

namespace {

const char *const kWeekdays[] = {"Lunes", "Martes", "Miércoles", "Jueves", "Viernes", "Sábado", "Domingo"};

} // namespace

void PatientAgenda::apply(const QList<models::ReservationDto> &reservations, const std::optional<QString> &pacienteId,
                          const QDateTime &now)
{
    QList<models::ReservationDto> mine;
    // The end is compared, not the start, so a session in progress still counts, while one that
    // ends exactly at `now` is dropped.
    for (const models::ReservationDto &reservation : reservations)
        if (reservation.pacienteId() == pacienteId && reservation.endDate() > now)
            mine.append(reservation);
    // Reservations with the same start keep their input order. The methods below take the first or
    // last entry as the earliest or latest, so they depend on this sort.
    std::stable_sort(mine.begin(), mine.end(), [](const models::ReservationDto &a, const models::ReservationDto &b) {
        return a.startDate() < b.startDate();
    });
    _reservations = mine;
    _loaded = true;
}

QDate PatientAgenda::diaDe(const models::ReservationDto &reservation)
{
    if (reservation.localDate())
        return *reservation.localDate();
    return ClinicTime::wall(reservation.startDate()).date();
}

QString PatientAgenda::horaDe(const models::ReservationDto &reservation)
{
    // Keeps hours and minutes, so "10:30:00" becomes "10:30"; a missing or shorter text falls back
    // to the start instant.
    if (reservation.localStart() && reservation.localStart()->size() >= 5)
        return reservation.localStart()->left(5);
    return date_labels::clockTime(reservation.startDate());
}

QString PatientAgenda::frecuencia(models::RecurrenceCadence cadence)
{
    switch (models::codeOf(cadence)) {
    case 2:
        return QStringLiteral("cada 2 semanas");
    case 3:
        return QStringLiteral("cada mes");
    default:
        return QStringLiteral("cada semana");
    }
}

std::optional<models::ReservationDto> PatientAgenda::on(QDate today) const
{
    for (const models::ReservationDto &reservation : _reservations)
        if (diaDe(reservation) == today)
            return reservation;
    return std::nullopt;
}

std::optional<models::ReservationDto> PatientAgenda::serie() const
{
    // An empty series id counts as none, and a reservation with a series id but cadence `once` is
    // passed over.
    for (const models::ReservationDto &reservation : _reservations)
        if (reservation.seriesId() && !reservation.seriesId()->isEmpty()
            && reservation.recurrenceCadence() != models::RecurrenceCadence::once)
            return reservation;
    return std::nullopt;
}

std::optional<int> PatientAgenda::serieWeekday() const
{
    const std::optional<models::ReservationDto> found = serie();
    if (!found)
        return std::nullopt;
    if (found->seriesWeekday())
        return found->seriesWeekday();
    // Qt numbers the days from 1 for Monday to 7 for Sunday, which is what serieTitulo expects.
    return diaDe(*found).dayOfWeek();
}

std::optional<QString> PatientAgenda::serieHora() const
{
    const std::optional<models::ReservationDto> found = serie();
    if (!found)
        return std::nullopt;
    return horaDe(*found);
}

std::optional<QString> PatientAgenda::serieTitulo() const
{
    const std::optional<models::ReservationDto> found = serie();
    const std::optional<int> weekday = serieWeekday();
    if (!found || !weekday)
        return std::nullopt;
    // The names start at index 0, so weekday 2 reads index 1, "Martes". A number outside 1 to 7
    // gives an empty name instead of reading past the array.
    const QString dia = *weekday >= 1 && *weekday <= 7 ? QString::fromUtf8(kWeekdays[*weekday - 1]) : QString();
    return dia + QLatin1Char(' ') + horaDe(*found) + QStringLiteral(" · ") + frecuencia(found->recurrenceCadence());
}

QString PatientAgenda::serieDetalle() const
{
    const std::optional<models::ReservationDto> found = serie();
    if (!found) {
        if (_reservations.isEmpty())
            return QStringLiteral("Reserva el mismo día y horario en tu agenda.");
        const models::ReservationDto &first = _reservations.first();
        return QStringLiteral("Próxima: ") + date_labels::shortDate(diaDe(first)) + QStringLiteral(" · ")
               + horaDe(first);
    }
    QList<models::ReservationDto> enSerie;
    // `found` comes from this same list, so at least one entry matches and last() below is valid;
    // the sort makes it the latest booked date.
    for (const models::ReservationDto &reservation : _reservations)
        if (reservation.seriesId() == found->seriesId())
            enSerie.append(reservation);
    const int count = int(enSerie.size());
    const QString reservadas = count == 1 ? QStringLiteral("1 reservada") : QStringLiteral("%1 reservadas").arg(count);
    return QStringLiteral("Hasta el ") + date_labels::dayMonth(diaDe(enSerie.last())) + QStringLiteral(" · ")
           + reservadas + QStringLiteral(" · ")
           + (found->isOnline() ? QStringLiteral("online") : QStringLiteral("presencial"));
}
