#pragma once

#include "app_export.h"
#include "models/templates/marcos_terapeuticos_resumen_dto.h"
#include "models/templates/plantillas_nota_resumen_dto.h"

#include <QString>

#include <optional>

namespace models {

// What the picker is chosen for.
enum class PlantillaNotaPickerModo {
    perfil,    // the template kept on the patient's profile
    generar,   // template and framework before a note is first written
    regenerar, // rewriting an existing note from its transcript
};

// Everything a picker shows, as its caller already holds it. The picker loads
// nothing and stores nothing.
struct APP_EXPORT PlantillaNotaPickerRequest {
    PlantillasNotaResumenDto plantillas;
    int estiloActual = 0;
    std::optional<QString> plantillaIdActual;
    int estiloPaciente = 0;
    std::optional<QString> plantillaIdPaciente;
    std::optional<QString> nombrePaciente;
    std::optional<int> numeroSesion;
    bool siempreInicial = false;
    std::optional<QString> aviso;
    std::optional<MarcosTerapeuticosResumenDto> marcos;
    std::optional<int> enfoqueActual;
    std::optional<QString> marcoIdActual;
    std::optional<int> enfoquePaciente;
    std::optional<QString> marcoIdPaciente;
    PlantillaNotaPickerModo modo = PlantillaNotaPickerModo::perfil;
    bool mostrarAlcance = false;

    friend bool operator==(const PlantillaNotaPickerRequest &, const PlantillaNotaPickerRequest &) = default;
};

// How a picker ended, when it did not end dismissed.
struct APP_EXPORT PlantillaNotaPickerResult {
    bool gestionarPlantillas = false;
    bool gestionarMarcos = false;
    std::optional<int> estiloNota;
    std::optional<QString> plantillaNotaId;
    std::optional<QString> marcoTerapeuticoId;
    std::optional<int> enfoqueTerapeutico;
    bool siempre = false;
    std::optional<QString> indicaciones;
    bool profundo = false;

    // The therapist asked to manage templates, or frameworks, instead.
    static PlantillaNotaPickerResult gestionarLasPlantillas();
    static PlantillaNotaPickerResult gestionarLosMarcos();

    friend bool operator==(const PlantillaNotaPickerResult &, const PlantillaNotaPickerResult &) = default;
};

// The first name of a patient as the picker names them: the text before the
// first run of white space; nothing for an absent or blank name.
APP_EXPORT std::optional<QString> nombrePropio(const std::optional<QString> &nombre);

// The letter tiles of a template name: its characters when the trimmed name is
// 2 to 5 capitals (A–Z, Á, É, Í, Ó, Ú, Ñ), otherwise none.
APP_EXPORT QStringList plantillaSiglas(const QString &nombre);

} // namespace models
