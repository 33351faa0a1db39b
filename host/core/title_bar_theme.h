#pragma once

#include <cstdint>
#include <optional>

namespace hostcore {

// Whether the main window's title bar is drawn dark, from the user's
// "AppsUseLightTheme" value: 0 gives dark, any other value light, and a value
// that could not be read leaves the title bar as the system draws it.
std::optional<bool> titleBarDark(std::optional<std::uint32_t> appsUseLightTheme);

} // namespace hostcore
