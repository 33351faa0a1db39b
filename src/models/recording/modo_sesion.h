#pragma once

#include "app_export.h"

#include <QString>

namespace models {

// How a session is recorded: live from the microphone (and, on Windows, the
// computer's own audio), or from a WAV file the therapist already has.
enum class ModoSesion { microfono, archivo };

// "ModoSesion.microfono" / "ModoSesion.archivo".
APP_EXPORT QString toString(ModoSesion modo);

} // namespace models
