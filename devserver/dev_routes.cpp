#include "dev_routes.h"

void registerAllRoutes(DevServer &server)
{
    registerTokenRoutes(server);
    registerAccountRoutes(server);
    registerSsoRoutes(server);
    registerSessionRoutes(server);
    registerNotesHub(server);
}
