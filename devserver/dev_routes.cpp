#include "dev_routes.h"

void registerAllRoutes(DevServer &server)
{
    registerTokenRoutes(server);
    registerAccountRoutes(server);
    registerAccountSetupRoutes(server);
    registerPublicBookingRoutes(server);
    registerSessionRoutes(server);
    registerNotesHub(server);
    registerChatRoutes(server);
    registerSsoRoutes(server);
    registerIdentityRoutes(server);
}
