/*
 * Registers the route families and hubs on a server; the DevServer constructor calls it before its
 * first _store.reset().
 */
#include "dev_routes.h"

// The AI assistant: conversations, questions and the scripted answers it streams.
void registerAssistantRoutes(DevServer &server);

void registerAllRoutes(DevServer &server)
{
    // Order counts where patterns overlap: DevServer::route() runs the first registered route that
    // fits both path and method, so an earlier family wins over a later one.
    registerTokenRoutes(server);
    registerAccountRoutes(server);
    registerNotificationPreferencesRoutes(server);
    registerPushDeviceRoutes(server);
    registerAccountSetupRoutes(server);
    registerPublicBookingRoutes(server);
    registerSessionRoutes(server);
    registerTemplateRoutes(server);
    registerIntakeFormRoutes(server);
    registerStaffRoutes(server);
    registerPracticeRoutes(server);
    registerNotesHub(server);
    registerChatRoutes(server);
    registerMisSesionRoutes(server);
    registerSsoRoutes(server);
    registerIdentityRoutes(server);
    registerDictadoHub(server);
    registerNotaImagenRoutes(server);
    registerPacienteRoutes(server);
    registerAssistantRoutes(server);
    registerFaultRoutes(server);
}
