/*
 * Carries note templates to and from the server: every method builds a path, sends one request
 * through the ApiService client and, except for deletion, parses the reply into a DTO. Creating
 * and updating go through the same body builder and differ only in verb and path. No reply is
 * cached, so concurrent calls share nothing but the ApiService reference, which has to stay alive
 * until the last of them finishes.
 */
#include "services/templates/plantillas_nota_api_service.h"

#include "core/json.h"
#include "core/url_helpers.h"
#include "services/session/api_service.h"

namespace {

const QString kPlantillas = QStringLiteral("/api/app/plantillas-nota");

// The id is passed through UrlHelpers::segment before it joins the base path, so callers give it
// unencoded.
QString pathOf(const QString &id)
{
    return kPlantillas + QLatin1Char('/') + QString::fromLatin1(core::UrlHelpers::segment(id));
}

// "nombre", then "cuandoUsarla" only when given, "predeterminada" and the
// sections in note order. No id and no order field.
core::Json templateBody(const QString &nombre, const std::optional<QString> &cuandoUsarla, bool predeterminada,
                        const QList<models::SeccionPlantillaNotaDto> &secciones)
{
    // The position in the "secciones" array is what conveys the order, so the list must arrive
    // already sorted. An absent "cuandoUsarla" drops the key altogether instead of writing null.
    core::JsonWriter body;
    body.put("nombre", nombre)
        .putIfPresent("cuandoUsarla", cuandoUsarla)
        .put("predeterminada", predeterminada)
        .putList("secciones", secciones, [](const models::SeccionPlantillaNotaDto &s) { return s.toJson(); });
    return body.json();
}

} // namespace

PlantillasNotaApiService::PlantillasNotaApiService(ApiService &api) : _api(api)
{
}

core::Task<models::PlantillasNotaResumenDto> PlantillasNotaApiService::list()
{
    const QString path = kPlantillas;
    const core::HttpResponse response = co_await _api.client().get(path);
    co_return models::PlantillasNotaResumenDto::fromJson(response.requiredBody());
}

core::Task<models::PlantillaNotaDto> PlantillasNotaApiService::create(QString nombre,
                                                                      std::optional<QString> cuandoUsarla,
                                                                      bool predeterminada,
                                                                      QList<models::SeccionPlantillaNotaDto> secciones)
{
    const QString path = kPlantillas;
    const core::Json body = templateBody(nombre, cuandoUsarla, predeterminada, secciones);
    const core::HttpResponse response = co_await _api.client().post(path, body);
    co_return models::PlantillaNotaDto::fromJson(response.requiredBody());
}

// Sends the full set of fields, not a difference: a caller changing only the name must still
// supply the current sections and default flag. Parameters are held by value so that they survive
// suspension.
core::Task<models::PlantillaNotaDto> PlantillasNotaApiService::update(QString id, QString nombre,
                                                                      std::optional<QString> cuandoUsarla,
                                                                      bool predeterminada,
                                                                      QList<models::SeccionPlantillaNotaDto> secciones)
{
    const QString path = pathOf(id);
    const core::Json body = templateBody(nombre, cuandoUsarla, predeterminada, secciones);
    const core::HttpResponse response = co_await _api.client().put(path, body);
    co_return models::PlantillaNotaDto::fromJson(response.requiredBody());
}

core::Task<> PlantillasNotaApiService::del(QString id)
{
    const QString path = pathOf(id);
    // Awaited although nothing is read from the reply, so a list() that the caller awaits
    // afterwards is sent only once the deletion has completed.
    co_await _api.client().del(path);
}

core::Task<models::PlantillasNotaResumenDto> PlantillasNotaApiService::setPredeterminada(std::optional<int> estiloNota)
{
    const QString path = kPlantillas + QStringLiteral("/predeterminada");
    core::JsonWriter writer;
    // An empty optional leaves the body as an empty object, while code 0 is a real value and is
    // sent.
    writer.putIfPresent("estiloNota", estiloNota);
    const core::Json body = writer.json();
    const core::HttpResponse response = co_await _api.client().put(path, body);
    co_return models::PlantillasNotaResumenDto::fromJson(response.requiredBody());
}
