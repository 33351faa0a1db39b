#pragma once

namespace hostwin {

// A program started from a console writes its log there; under a debugger
// without one it gets a console of its own. Otherwise nothing happens, and a
// failure goes unnoticed.
void attachParentConsole();

} // namespace hostwin
