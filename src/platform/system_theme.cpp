/*
 * Turns raw colour settings from three sources into a Scheme. The conversions are static and keep
 * no state, so they can be called without a reader object.
 */
#include "platform/system_theme.h"

namespace platform {

SystemTheme::~SystemTheme() = default;

std::optional<SystemTheme::Scheme> SystemTheme::fromAppsUseLightTheme(std::optional<quint32> value)
{
    if (!value)
        return std::nullopt;
    return *value == 0 ? Scheme::dark : Scheme::light;
}

SystemTheme::Scheme SystemTheme::fromPortalColorScheme(quint32 value)
{
    return value == 1 ? Scheme::dark : Scheme::light;
}

std::optional<SystemTheme::Scheme> SystemTheme::fromEnvironment(const QByteArray &value)
{
    // Trimmed and lower-cased first: " Dark " gives dark, while "auto" gives nullopt.
    const QByteArray normalised = value.trimmed().toLower();
    if (normalised == "light")
        return Scheme::light;
    if (normalised == "dark")
        return Scheme::dark;
    return std::nullopt;
}

} // namespace platform

#include "moc_system_theme.cpp"
