#pragma once

#include "app_export.h"
#include "models/shared/respuesta_formulario_dto.h"
#include "models/templates/plantillas_nota_resumen_dto.h"

#include <QString>

#include <optional>

// How the facts of a patient's record read on its screens: the note style
// and framework, the session's duration, price and modality, the chosen
// template and its sections, the intake answers. Texts only: nothing here
// reads or changes the record.
namespace patient_record_labels {

// "SOAP", "DAP", "BIRP", "GIRP" for the note styles 0 to 3 (SOAP for any other).
APP_EXPORT QString estiloCodigo(int estilo);
// The therapeutic approach's name; "Usar el de mi perfil" for none.
APP_EXPORT QString enfoqueLabel(int enfoque);
// A price for reading: whole without decimals, else two; "12.500", "1.234,50".
APP_EXPORT QString precio(double value);
// "50 min · $ 12.500 · online", leaving out what is not set; "—" for nothing.
APP_EXPORT QString sesionLabel(const std::optional<int> &duracion, const std::optional<double> &precioSesion,
                               const std::optional<int> &modalidad);
// The name of the template the patient's notes follow: their own template
// when one is chosen, else the standard one of the style, else the style's code.
APP_EXPORT QString plantillaNombre(const models::PlantillasNotaResumenDto &plantillas,
                                   const std::optional<QString> &plantillaNotaId, int estiloNota);
// The sections of that template, joined with " · ".
APP_EXPORT QString plantillaSecciones(const models::PlantillasNotaResumenDto &plantillas,
                                      const std::optional<QString> &plantillaNotaId, int estiloNota);

// The patient's answer to one question of an intake: the chosen values, else
// the text, else "—".
APP_EXPORT QString formatRespuesta(const models::RespuestaFormularioDto &respuesta,
                                   const models::PreguntaAdmision &pregunta);
// When the intake was answered ("Respondido el …") and whether it came with
// a booking request.
APP_EXPORT QString admisionRespondidaLabel(const models::RespuestaFormularioDto &respuesta);
// "1 pregunta", "7 preguntas".
APP_EXPORT QString preguntasLabel(int count);

} // namespace patient_record_labels
