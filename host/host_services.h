#pragma once

// Registers in the locator what only the host can build: the system-audio
// channel (the call audio of online sessions), on systems whose build has
// a capture backend. Runs once, before the application's own start-up
// registers its services.
void registerHostServices();
