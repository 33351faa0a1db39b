#pragma once

#include "app_export.h"

#include <QList>
#include <QString>

#include <optional>

namespace models {

// The note styles and the therapeutic approaches, by the codes that templates,
// frameworks, patients and notes share. Screens fall back on these where the
// service's own records are not at hand.
namespace NoteStyleCatalog {

// Style codes of `estiloNota`.
inline constexpr int kSoap = 0;
inline constexpr int kDap = 1;
inline constexpr int kBirp = 2;
inline constexpr int kGirp = 3;

// The four standard styles, in code order.
APP_EXPORT QList<int> estilos();
// "SOAP", "DAP", "BIRP", "GIRP"; any other code reads "SOAP".
APP_EXPORT QString estiloNombre(int estiloNota);
// The style's sections as one line, for example "Datos · Análisis · Plan";
// any other code gives SOAP's.
APP_EXPORT QString estiloSecciones(int estiloNota);

// Approach indexes of `enfoqueTerapeutico`: 0 (Integrativo) to 5 (Humanista).
inline constexpr int kIntegrativo = 0;
APP_EXPORT QList<int> enfoques();
// "Integrativo", "Cognitivo-conductual", …; nothing outside 0 to 5.
APP_EXPORT std::optional<QString> enfoqueEtiqueta(int enfoqueTerapeutico);
// "Integrativo", "TCC", …; nothing outside 0 to 5.
APP_EXPORT std::optional<QString> enfoqueNombreCorto(int enfoqueTerapeutico);
// "combina enfoques sin imponer uno solo", …; nothing outside 0 to 5.
APP_EXPORT std::optional<QString> enfoqueDescripcion(int enfoqueTerapeutico);

} // namespace NoteStyleCatalog

} // namespace models
