#pragma once

class DevServer;

// One function per route family, each in its own file. A new family adds its file,
// a line here and a line in registerAllRoutes().
void registerTokenRoutes(DevServer &server);
void registerAccountRoutes(DevServer &server);
void registerAccountSetupRoutes(DevServer &server);
void registerPublicBookingRoutes(DevServer &server);
void registerSsoRoutes(DevServer &server);
void registerIdentityRoutes(DevServer &server);

void registerAllRoutes(DevServer &server);
