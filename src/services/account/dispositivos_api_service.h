#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QString>

class ApiService;

// Push devices on the server. Each call is one request; failures reach the caller.
class APP_EXPORT DispositivosApiService
{
public:
    explicit DispositivosApiService(ApiService &api);
    virtual ~DispositivosApiService();

    // POST "/api/app/dispositivo-push/registrar" {"token", "plataforma"}; the
    // reply body is ignored.
    virtual core::Task<> registrar(QString plataforma, QString token);
    // POST "/api/app/dispositivo-push/eliminar" {"token"}.
    virtual core::Task<> eliminar(QString token);

private:
    ApiService &_api;
};
