/*
 * Gates animation durations, rereading the environment each call.
 */
#include "core/motion.h"

#include <QtGlobal>

namespace core {

bool Motion::enabled()
{
    // Unset or non-numeric reads as 0: enabled.
    return qEnvironmentVariableIntValue("HALVORA_NO_ANIMATIONS") != 1;
}

int Motion::duration(int ms)
{
    return enabled() ? ms : 0;
}

} // namespace core
