#include "ui/views/agenda/turno_manual/turno_manual_view_model.h"

#include "services/agenda/booking_api_service.h"
#include "time/clinic_time.h"

#include <algorithm>

using models::StaffAppointmentRow;

// A manual booking whose answer never came, looked for in the agenda.

core::Task<bool> TurnoManualViewModel::_buscarSinRespuesta()
{
    const TurnoSinRespuesta buscado = *_sinRespuesta;
    // The clinic's midnights around its first day: appointment days are clinic days.
    const QDateTime start =
        ClinicTime::instantFromWall(core::CivilDateTime::atMidnight(buscado.fecha)).toQDateTimeUtc();
    const QDateTime end =
        ClinicTime::instantFromWall(core::CivilDateTime::atMidnight(buscado.fecha.addDays(1))).toQDateTimeUtc();
    const QList<StaffAppointmentRow> rows = co_await _booking.getAgendaRows(start, end);
    const auto mismo = [&buscado](const StaffAppointmentRow &row) {
        if (row.date() != buscado.fecha || row.start() != buscado.inicio)
            return false;
        if (buscado.pacienteId)
            return row.pacienteId() == buscado.pacienteId;
        return row.clientName().trimmed().compare(buscado.nombre, Qt::CaseInsensitive) == 0;
    };
    const bool found = std::any_of(rows.begin(), rows.end(), mismo);
    co_return found;
}
