#pragma once

#include "app_export.h"
#include "core/async.h"
#include "models/account/mis_creditos_dto.h"

#include <QObject>

class ApiService;

// The therapist's credit balance on the server. Keeps nothing; each call is
// one request, and a failure reaches the caller. Every balance read is
// announced, so each place that shows the balance (the sidebar, "Mis
// créditos") shows the newest one, whichever of them asked.
class APP_EXPORT CreditosApiService : public QObject
{
    Q_OBJECT

public:
    explicit CreditosApiService(ApiService &api, QObject *parent = nullptr);
    ~CreditosApiService() override;

    // GET "/api/app/creditos/mios".
    virtual core::Task<models::MisCreditosDto> getMios();

signals:
    void miosLoaded(const models::MisCreditosDto &record);

private:
    ApiService &_api;
};
