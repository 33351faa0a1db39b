#pragma once

#include "app_export.h"
#include "core/async.h"
#include "models/templates/marco_terapeutico_dto.h"
#include "models/templates/marcos_terapeuticos_resumen_dto.h"

#include <QString>

#include <optional>

class ApiService;

// The therapeutic frameworks on the server: the therapist's own, the standard
// ones, the account default and sample passages. Keeps nothing.
class APP_EXPORT MarcosTerapeuticosApiService
{
public:
    explicit MarcosTerapeuticosApiService(ApiService &api);

    // GET "/api/app/marcos-terapeuticos".
    core::Task<models::MarcosTerapeuticosResumenDto> list();
    // POST "/api/app/marcos-terapeuticos"; the created framework with its id.
    core::Task<models::MarcoTerapeuticoDto> create(QString nombre, QString instrucciones, bool predeterminado);
    // PUT "/api/app/marcos-terapeuticos/{id}".
    core::Task<models::MarcoTerapeuticoDto> update(QString id, QString nombre, QString instrucciones,
                                                   bool predeterminado);
    // DELETE "/api/app/marcos-terapeuticos/{id}"; the reply's body is ignored.
    core::Task<> del(QString id);
    // PUT "/api/app/marcos-terapeuticos/predeterminado" with
    // {"enfoqueTerapeutico": index} (the empty object without an index).
    core::Task<models::MarcosTerapeuticosResumenDto> setPredeterminado(std::optional<int> enfoqueTerapeutico);
    // POST "/api/app/marcos-terapeuticos/ejemplo" with {"instrucciones": text}:
    // a short sample passage written with them ("" when the reply has none).
    core::Task<QString> ejemplo(QString instrucciones);

private:
    ApiService &_api;
};
