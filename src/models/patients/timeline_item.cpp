#include "models/patients/timeline_item.h"

namespace models {

QString timelineFiltroLabel(TimelineFiltro filtro)
{
    switch (filtro) {
    case TimelineFiltro::todo:
        return QStringLiteral("Todo");
    case TimelineFiltro::hitos:
        return QStringLiteral("Hitos");
    case TimelineFiltro::notas:
        return QStringLiteral("Notas");
    }
    return QStringLiteral("Todo");
}

} // namespace models
