#pragma once

#include "app_export.h"
#include "models/shared/paciente_lista_dto.h"

#include <QString>

#include <optional>

// What the desktop recording page recalls of the patient: the note's
// template or style for the header, and the summary of the last session.
struct APP_EXPORT PatientRecap {
    std::optional<QString> noteStyleLabel;
    std::optional<QString> lastSessionSummary;

    static PatientRecap of(const models::PacienteListaDto &paciente);
};
