#include "models/agenda/staff_appointment_row.h"

namespace models {

std::optional<QString> StaffAppointmentRow::numberLabel() const
{
    if (number < 1)
        return std::nullopt;
    return QLatin1Char('#') + QString::number(number);
}

} // namespace models
