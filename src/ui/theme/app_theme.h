#pragma once

#include "app_export.h"
#include "ui/theme/app_palette.h"

#include <QFont>
#include <QPalette>
#include <QString>

// One complete application theme built from a palette: the Qt palette that
// Fusion draws standard widgets with, and one style sheet for text fields
// (the input decoration every form shares). Both themes are built once, on
// first use.
class APP_EXPORT AppTheme
{
public:
    enum class Brightness { light, dark };
    // Colour of system chrome drawn over content (title bar, status icons):
    // `light` means light icons, for dark content.
    enum class Overlay { light, dark };

    static const AppTheme &light();
    static const AppTheme &dark();
    static const AppTheme &of(Brightness brightness);

    Brightness brightness() const { return _brightness; }
    bool isDark() const { return _brightness == Brightness::dark; }
    const AppPalette &palette() const { return _palette; }
    QPalette qtPalette() const { return buildQtPalette(_palette); }
    QString styleSheet() const { return buildStyleSheet(_palette); }

    // The pieces a theme is made of, also used for the in-between palettes of
    // the light/dark animation.
    static QPalette buildQtPalette(const AppPalette &palette);
    static QString buildStyleSheet(const AppPalette &palette);
    static QFont defaultFont();

    // Light icons over a dark colour, dark icons otherwise.
    static Overlay overlayFor(const QColor &background);
    // A colour counts as light when (relative luminance + 0.05)^2 > 0.15.
    static bool isLightColor(const QColor &color);
    static double relativeLuminance(const QColor &color);

    // Input decoration shared by text fields.
    static constexpr int kInputRadius = 10;
    static constexpr int kInputPaddingH = 16;
    static constexpr int kInputPaddingV = 14;
    static constexpr int kIconSize = 24;
    // The platform's push and tool buttons, in the look their `kitLook`
    // property names (ButtonLook): quiet and icon buttons are rounded by 8,
    // main, secondary and text buttons by 12.
    static constexpr int kButtonRadius = 8;
    static constexpr int kMainButtonRadius = 12;
    // Scroll bars: the bar's thickness and the handle's distance from its edges.
    static constexpr int kScrollBarThickness = 10;
    static constexpr int kScrollBarInset = 2;

private:
    AppTheme(Brightness brightness, const AppPalette &palette);

    Brightness _brightness;
    AppPalette _palette;
};
