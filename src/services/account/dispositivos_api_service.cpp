/*
 * Adds and removes a push token on the server, with one JSON POST each. The removal builds a full
 * request and uses `send` instead of `post`, because it has to set a flag on the request itself.
 */
#include "services/account/dispositivos_api_service.h"

#include "core/http_client.h"
#include "core/http_response.h"
#include "services/session/api_service.h"

DispositivosApiService::DispositivosApiService(ApiService &api) : _api(api)
{
}

DispositivosApiService::~DispositivosApiService() = default;

core::Task<> DispositivosApiService::registrar(QString plataforma, QString token)
{
    core::Json body = core::Json::object();
    body["token"] = token.toStdString();
    body["plataforma"] = plataforma.toStdString();
    const QString path = QStringLiteral("/api/app/dispositivo-push/registrar");
    const core::HttpRequestBody request = body;
    co_await _api.client().post(path, request);
}

core::Task<> DispositivosApiService::eliminar(QString token)
{
    // Only the token goes out here, without the platform name that `registrar` adds.
    core::Json body = core::Json::object();
    body["token"] = token.toStdString();
    core::HttpRequest request;
    request.method = "POST";
    request.path = QStringLiteral("/api/app/dispositivo-push/eliminar");
    request.body = body;
    // Sent while the account signs out: this computer stops getting its
    // notifications even though its session is ending.
    request.outlivesSession = true;
    co_await _api.client().send(std::move(request));
}
