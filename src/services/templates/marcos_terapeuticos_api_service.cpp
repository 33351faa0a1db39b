/*
 * Turns each framework operation into one HTTP request through the client of the shared ApiService
 * and builds the returned DTO or text from the JSON reply. Paths all grow from kMarcos, and
 * creating and updating share one body builder, so both send the same three fields. The only state
 * is the ApiService reference, which must outlive this object and any call still suspended.
 */
#include "services/templates/marcos_terapeuticos_api_service.h"

#include "core/json.h"
#include "core/url_helpers.h"
#include "services/session/api_service.h"

namespace {

const QString kMarcos = QStringLiteral("/api/app/marcos-terapeuticos");

// Callers pass the raw id: it goes through UrlHelpers::segment here, so encoding it beforehand
// would process it twice.
QString pathOf(const QString &id)
{
    return kMarcos + QLatin1Char('/') + QString::fromLatin1(core::UrlHelpers::segment(id));
}

// Exactly "nombre", "instrucciones" and "predeterminado", as given.
core::Json frameworkBody(const QString &nombre, const QString &instrucciones, bool predeterminado)
{
    core::JsonWriter body;
    body.put("nombre", nombre).put("instrucciones", instrucciones).put("predeterminado", predeterminado);
    return body.json();
}

} // namespace

MarcosTerapeuticosApiService::MarcosTerapeuticosApiService(ApiService &api) : _api(api)
{
}

core::Task<models::MarcosTerapeuticosResumenDto> MarcosTerapeuticosApiService::list()
{
    const QString path = kMarcos;
    const core::HttpResponse response = co_await _api.client().get(path);
    co_return models::MarcosTerapeuticosResumenDto::fromJson(response.requiredBody());
}

// The strings are taken by value because a coroutine keeps its own copies of such parameters,
// whereas a reference could dangle once the call is suspended.
core::Task<models::MarcoTerapeuticoDto> MarcosTerapeuticosApiService::create(QString nombre, QString instrucciones,
                                                                             bool predeterminado)
{
    const QString path = kMarcos;
    const core::Json body = frameworkBody(nombre, instrucciones, predeterminado);
    const core::HttpResponse response = co_await _api.client().post(path, body);
    co_return models::MarcoTerapeuticoDto::fromJson(response.requiredBody());
}

core::Task<models::MarcoTerapeuticoDto> MarcosTerapeuticosApiService::update(QString id, QString nombre,
                                                                             QString instrucciones, bool predeterminado)
{
    const QString path = pathOf(id);
    const core::Json body = frameworkBody(nombre, instrucciones, predeterminado);
    const core::HttpResponse response = co_await _api.client().put(path, body);
    co_return models::MarcoTerapeuticoDto::fromJson(response.requiredBody());
}

core::Task<> MarcosTerapeuticosApiService::del(QString id)
{
    const QString path = pathOf(id);
    co_await _api.client().del(path);
}

core::Task<models::MarcosTerapeuticosResumenDto>
MarcosTerapeuticosApiService::setPredeterminado(std::optional<int> enfoqueTerapeutico)
{
    const QString path = kMarcos + QStringLiteral("/predeterminado");
    core::JsonWriter writer;
    // Without a value the key is left out, not sent as null; an index of 0 counts as a value and
    // gives {"enfoqueTerapeutico": 0}.
    writer.putIfPresent("enfoqueTerapeutico", enfoqueTerapeutico);
    const core::Json body = writer.json();
    const core::HttpResponse response = co_await _api.client().put(path, body);
    co_return models::MarcosTerapeuticosResumenDto::fromJson(response.requiredBody());
}

core::Task<QString> MarcosTerapeuticosApiService::ejemplo(QString instrucciones)
{
    const QString path = kMarcos + QStringLiteral("/ejemplo");
    core::JsonWriter writer;
    writer.put("instrucciones", instrucciones);
    const core::Json body = writer.json();
    const core::HttpResponse response = co_await _api.client().post(path, body);
    // Unlike the calls that use requiredBody(), a reply without a body is an accepted result here.
    // The test has to precede the dereference of response.body below.
    if (!response.hasBody())
        co_return QString();
    const core::JsonReader reader(*response.body);
    // A missing "texto" also becomes the empty string, so the caller cannot tell it from a reply
    // without a body.
    co_return reader.opt<QString>("texto").value_or(QString());
}
