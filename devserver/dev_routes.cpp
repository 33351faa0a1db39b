#include "dev_routes.h"

void registerAllRoutes(DevServer &server)
{
    registerTokenRoutes(server);
    registerAccountRoutes(server);
    registerAccountSetupRoutes(server);
    registerPublicBookingRoutes(server);
    registerSsoRoutes(server);
    registerIdentityRoutes(server);
    registerSessionRoutes(server);
    registerNotesHub(server);
}
