#pragma once

#include "app_export.h"

namespace core {

// The one switch for screen animations. With HALVORA_NO_ANIMATIONS=1 every
// duration is 0, so pages, dialogs and snackbars appear and leave at once
// (tests, and therapists who find motion distracting).
class APP_EXPORT Motion
{
public:
    static bool enabled();
    // `ms` when animations are on, otherwise 0.
    static int duration(int ms);
};

} // namespace core
