#pragma once

#include "app_export.h"
#include "models/patient_side/mis_sesion_horario_dto.h"

#include <QList>

class QVBoxLayout;

// The rows of one section, the same records in both layouts: replaced as a
// whole after each load (rows have no action).
namespace client_sessions_rows {

enum class Face { compact, desktop };

// Empties `column` and fills it with one row per record, or with `emptyText`.
APP_EXPORT void fill(QVBoxLayout *column, const QList<models::MisSesionHorarioDto> &sessions, const QString &emptyText, Face face);

} // namespace client_sessions_rows
