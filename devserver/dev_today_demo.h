#pragma once

class DevServer;

// For the program run by hand (`run`): the demo therapist's day gets a session
// earlier today whose recording is transcribed with a draft note waiting for
// review (when the clinic's day has begun long enough ago), and one recording
// the server closed on its own whose notice is still to be shown. Tests keep
// the plain seed.
void seedTodayDemo(DevServer &server);
