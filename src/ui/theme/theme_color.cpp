/*
 * Turns a palette role into a concrete colour, multiplying the role's own alpha by an opacity
 * clamped to 0..1.
 */
#include "ui/theme/theme_color.h"

#include "ui/theme/app_palette.h"

QColor ThemeColor::resolve(const AppPalette &palette) const
{
    QColor color = palette.color(_role);
    if (_opacity < 1.0)
        color.setAlphaF(float(color.alphaF() * qBound(0.0, _opacity, 1.0)));
    return color;
}

QColor ThemeColor::resolve() const
{
    return resolve(AppPalette::current());
}
