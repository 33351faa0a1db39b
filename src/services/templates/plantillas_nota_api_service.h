#pragma once

#include "app_export.h"
#include "core/async.h"
#include "models/templates/plantilla_nota_dto.h"
#include "models/templates/plantillas_nota_resumen_dto.h"
#include "models/templates/seccion_plantilla_nota_dto.h"

#include <QList>
#include <QString>

#include <optional>

class ApiService;

// The therapist's note templates on the server. Keeps nothing: every call goes
// to the server, and callers reload the summary after changing a default.
class APP_EXPORT PlantillasNotaApiService
{
public:
    explicit PlantillasNotaApiService(ApiService &api);

    // GET "/api/app/plantillas-nota".
    core::Task<models::PlantillasNotaResumenDto> list();
    // POST "/api/app/plantillas-nota" with the template body; the new template.
    core::Task<models::PlantillaNotaDto> create(QString nombre, std::optional<QString> cuandoUsarla,
                                                bool predeterminada,
                                                QList<models::SeccionPlantillaNotaDto> secciones);
    // PUT "/api/app/plantillas-nota/{id}" with the template body.
    core::Task<models::PlantillaNotaDto> update(QString id, QString nombre, std::optional<QString> cuandoUsarla,
                                                bool predeterminada,
                                                QList<models::SeccionPlantillaNotaDto> secciones);
    // DELETE "/api/app/plantillas-nota/{id}"; the reply's body is not read.
    core::Task<> del(QString id);
    // PUT "/api/app/plantillas-nota/predeterminada" with {"estiloNota": code}
    // (the empty object without a code); the refreshed summary.
    core::Task<models::PlantillasNotaResumenDto> setPredeterminada(std::optional<int> estiloNota);

private:
    ApiService &_api;
};
