#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

class DevServer;
class DevHub;
struct DevPaciente;

// One function per route family, each in its own file. A new family adds its file,
// a line here and a line in registerAllRoutes().
void registerTokenRoutes(DevServer &server);
void registerAccountRoutes(DevServer &server);
void registerNotificationPreferencesRoutes(DevServer &server);
void registerPushDeviceRoutes(DevServer &server);
void registerAccountSetupRoutes(DevServer &server);
void registerPublicBookingRoutes(DevServer &server);
void registerNotesHub(DevServer &server);
void registerSessionRoutes(DevServer &server);
void registerTemplateRoutes(DevServer &server);
// The name of a therapist's own note template or framework, as her lists
// give it; none for an id they do not hold (templates_routes.cpp).
std::optional<QString> devOwnTemplateName(DevServer &server, const QString &therapistUserId, const QString &id);
std::optional<QString> devOwnFrameworkName(DevServer &server, const QString &therapistUserId, const QString &id);
void registerIntakeFormRoutes(DevServer &server);
void registerStaffRoutes(DevServer &server);
void registerPracticeRoutes(DevServer &server);
void registerChatRoutes(DevServer &server);
void registerMisSesionRoutes(DevServer &server);

// "/dev/hubs/<name>/..." test controls of one hub (hub_control_routes.cpp).
void registerHubControlRoutes(DevServer &server, const QString &name, DevHub &hub);
void registerSsoRoutes(DevServer &server);
void registerIdentityRoutes(DevServer &server);

void registerDictadoHub(DevServer &server);
void registerNotaImagenRoutes(DevServer &server);
// `nota` as the note route answers it: each photo without an address gets a
// fresh one (nota_imagen_routes.cpp).
nlohmann::ordered_json devNotaConDirecciones(DevServer &server, const QString &sesionId, nlohmann::ordered_json nota);
void registerPacienteRoutes(DevServer &server);
// "/dev/faults": arming the scripted troubles of DevFaults on a running server.
void registerFaultRoutes(DevServer &server);

void registerAllRoutes(DevServer &server);
