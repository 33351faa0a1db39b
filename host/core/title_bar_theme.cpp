/*
 * Turns the light-theme setting into a title bar choice; unreadable gives none.
 */
#include "host/core/title_bar_theme.h"

namespace hostcore {

std::optional<bool> titleBarDark(std::optional<std::uint32_t> appsUseLightTheme)
{
    if (!appsUseLightTheme)
        return std::nullopt;
    return *appsUseLightTheme == 0;
}

} // namespace hostcore
