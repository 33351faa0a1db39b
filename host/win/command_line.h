#pragma once

#include <string>
#include <vector>

namespace hostwin {

// The program's arguments from the system's command line (not from main's
// own, which the C runtime decoded in the ANSI code page), without the
// program's name, each in UTF-8. An empty list when the line cannot be split.
std::vector<std::string> commandLineArguments();

} // namespace hostwin
