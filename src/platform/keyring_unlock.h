#pragma once

#include "app_export.h"
#include "core/async.h"

#include <functional>

namespace platform {

// The system keyring found locked when Halvora starts (Linux: the Secret
// Service's default keyring, as after a restart of the computer) is asked to
// unlock once in a run, whichever store asks first. Every keyring job would
// otherwise show a prompt of its own: the session's tokens, the audio key and
// each write after the sign-in, one unlock prompt after another.
//
// Once the person has closed that prompt, the keyring is not asked again while
// it stays locked; when it is unlocked meanwhile (in the desktop's own keyring
// manager), jobs go to it again. Elsewhere (Windows, no Secret Service, no
// session bus) there is no lock to ask about.
class APP_EXPORT KeyringUnlock
{
public:
    // True when keyring jobs may run: the keyring is unlocked, was unlocked at
    // the prompt now, or cannot tell its state. False while it stays locked
    // after the person closed its prompt in this run: a job would only show
    // the prompt again. `promptShown`, when given, is called once the unlock
    // prompt is on screen (this caller's or one shown for another).
    static core::Task<bool> ready(std::function<void()> promptShown = {});
};

} // namespace platform
