#pragma once

#include <cstdint>
#include <optional>

namespace hostwin {

// The user's "AppsUseLightTheme" under HKEY_CURRENT_USER's
// Software\Microsoft\Windows\CurrentVersion\Themes\Personalize; nothing when
// it cannot be read.
std::optional<std::uint32_t> readAppsUseLightTheme();

// Gives the window (an HWND) the dark title bar when apps use the dark
// theme, the light one otherwise; leaves it alone when the setting cannot be
// read. Called when the window is created and when Windows announces a new
// colourisation (WM_DWMCOLORIZATIONCOLORCHANGED).
void applyTheme(void *window);

} // namespace hostwin
