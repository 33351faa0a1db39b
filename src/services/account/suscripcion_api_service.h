#pragma once

#include "app_export.h"

// The subscription resource of the server. Credits replaced subscriptions and
// nothing calls it; it stays registered so the service table keeps its place.
class APP_EXPORT SuscripcionApiService
{
public:
    SuscripcionApiService() = default;
};
