/*
 * Maps each patient filter to its Spanish pill label; a value outside the enum gives an empty
 * string.
 */
#include "ui/views/patients/patients/patients_filter.h"

QString patientsFilterLabel(PatientsFilter filter)
{
    switch (filter) {
    case PatientsFilter::todos:
        return QStringLiteral("Todos");
    case PatientsFilter::estaSemana:
        return QStringLiteral("Esta semana");
    case PatientsFilter::sinCuenta:
        return QStringLiteral("Sin cuenta");
    }
    return {};
}
