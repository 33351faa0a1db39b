#pragma once

#include "app_export.h"

#include <QString>

// The filters of the desktop patient list, in the order of their pills.
enum class PatientsFilter {
    todos,      // every loaded patient
    estaSemana, // with an appointment before the end of this week
    sinCuenta,  // without an account of their own
};

// "Todos", "Esta semana", "Sin cuenta".
APP_EXPORT QString patientsFilterLabel(PatientsFilter filter);
