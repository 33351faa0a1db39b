#pragma once

#include <QString>

#include <optional>

// One note-template choice of the new-patient wizard: a standard style (with
// its `estiloNota`) or one of the therapist's own templates (with its `id`).
struct OpcionPlantilla {
    QString nombre;
    // The section titles joined with " · "; may be empty.
    QString resumen;
    std::optional<int> estiloNota;
    std::optional<QString> id;
    // The therapist's default ("TU HABITUAL").
    bool habitual = false;

    friend bool operator==(const OpcionPlantilla &, const OpcionPlantilla &) = default;
};
