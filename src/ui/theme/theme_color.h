#pragma once

#include "app_export.h"
#include "ui/theme/palette_role.h"

#include <QColor>

class AppPalette;

// A colour given as a palette role, optionally faded. Elements keep this
// instead of a QColor so they follow the theme.
class APP_EXPORT ThemeColor
{
public:
    constexpr ThemeColor(PaletteRole role = PaletteRole::text, double opacity = 1.0) // NOLINT(google-explicit-constructor)
        : _role(role), _opacity(opacity)
    {
    }

    constexpr PaletteRole role() const { return _role; }
    constexpr double opacity() const { return _opacity; }
    constexpr ThemeColor withOpacity(double opacity) const { return ThemeColor(_role, opacity); }

    QColor resolve(const AppPalette &palette) const;
    // Against the palette the application shows now.
    QColor resolve() const;

    constexpr bool operator==(const ThemeColor &other) const = default;

private:
    PaletteRole _role;
    double _opacity;
};
