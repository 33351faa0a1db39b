#pragma once

#include "app_export.h"
#include "core/json.h"

#include <QDate>
#include <QString>

#include <optional>

namespace models {

// A new patient who is already in treatment, as the new-patient wizard builds
// it and POST "/api/app/pacientes" takes it. Only the month of `enTerapiaDesde`
// counts: it is written as the first of its month.
struct APP_EXPORT NuevoPacienteInput {
    QString nombre;
    QString apellido;
    std::optional<QString> telefono;
    std::optional<QString> email;
    std::optional<QDate> enTerapiaDesde;
    int sesionesPrevias = 0;
    std::optional<int> duracionSesionMinutos;
    std::optional<double> precioSesion;
    bool whatsAppRecordatoriosOptOut = false;
    int modalidadHabitual = 0;
    std::optional<int> estiloNota;
    std::optional<QString> plantillaNotaId;
    std::optional<QString> marcoTerapeuticoId;
    std::optional<int> enfoqueTerapeutico;
    // Markdown.
    std::optional<QString> notaGeneral;

    // The request body: a note style only without an own template, an approach
    // only without an own framework, and the general note only when it has text.
    core::Json toJson() const;

    friend bool operator==(const NuevoPacienteInput &, const NuevoPacienteInput &) = default;
};

} // namespace models
