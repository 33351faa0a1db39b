/*
 * Makes a window's title bar follow the user's light or dark setting for apps: the registry value
 * is read, the core turns it into a choice, and DWM applies it.
 */
#include "host/win/title_bar.h"

#include "host/core/title_bar_theme.h"

#include <windows.h>
#include <dwmapi.h>

namespace hostwin {

namespace {

// DWMWA_USE_IMMERSIVE_DARK_MODE; older SDKs lack the name.
constexpr DWORD kImmersiveDarkMode = 20;

} // namespace

std::optional<std::uint32_t> readAppsUseLightTheme()
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    // The flag accepts a REG_DWORD only, so a value of another type ends as nullopt, just like a
    // missing one.
    const LONG status = RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    return std::uint32_t(value);
}

void applyTheme(void *window)
{
    const std::optional<bool> dark = hostcore::titleBarDark(readAppsUseLightTheme());
    if (!dark || !window)
        return;
    // DWM expects a four-byte BOOL here, not a one-byte C++ bool. A setting of 0 gives TRUE, 1
    // gives FALSE.
    const BOOL value = *dark ? TRUE : FALSE;
    DwmSetWindowAttribute(static_cast<HWND>(window), kImmersiveDarkMode, &value, sizeof(value));
}

} // namespace hostwin
