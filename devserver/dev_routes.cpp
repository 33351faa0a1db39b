#include "dev_routes.h"

void registerAllRoutes(DevServer &server)
{
    registerTokenRoutes(server);
    registerAccountRoutes(server);
    registerAccountSetupRoutes(server);
    registerPublicBookingRoutes(server);
    registerSessionRoutes(server);
    registerTemplateRoutes(server);
    registerIntakeFormRoutes(server);
    registerStaffRoutes(server);
    registerPracticeRoutes(server);
    registerNotesHub(server);
    registerChatRoutes(server);
    registerSsoRoutes(server);
    registerIdentityRoutes(server);
    registerDictadoHub(server);
    registerNotaImagenRoutes(server);
    registerPacienteRoutes(server);
    registerFaultRoutes(server);
}
