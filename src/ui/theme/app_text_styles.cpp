/*
 * Defines the named text styles on top of two builders, one for each font family, with display
 * text fixed at weight 600. Each accessor hands out a reference to one shared constant, so
 * variants are made by copying through the with... methods of AppTextStyle.
 */
#include "ui/theme/app_text_styles.h"

#include "ui/theme/app_fonts.h"

AppTextStyle AppTextStyles::sans(int weight, double size, double lineHeight, double letterSpacing)
{
    return AppTextStyle(AppFonts::textFamily(), weight, size, lineHeight, letterSpacing);
}

AppTextStyle AppTextStyles::display(double size, double lineHeight, double letterSpacing)
{
    return AppTextStyle(AppFonts::displayFamily(), 600, size, lineHeight, letterSpacing);
}

// The local static is built on the first call, and the family name is copied into it then; a later
// change of the name would not reach it.
#define HALVORA_STYLE(name, expr)                                                                                      \
    const AppTextStyle &AppTextStyles::name()                                                                          \
    {                                                                                                                  \
        static const AppTextStyle style = expr;                                                                        \
        return style;                                                                                                  \
    }

// Spacing is in pixels, worked out for the size beside it: -0.96 is -2 % of 48. Changing a size
// means recalculating it.
HALVORA_STYLE(timer, display(48, 52, -0.96))
HALVORA_STYLE(displayLg, display(32, 38, -0.64))
HALVORA_STYLE(displayMd, display(22, 28, -0.22))
HALVORA_STYLE(title, sans(700, 17, 24))
HALVORA_STYLE(titleSm, sans(700, 16, 22))
HALVORA_STYLE(bodyLg, sans(400, 17, 27))
HALVORA_STYLE(bodyMd, sans(400, 16, 25))
HALVORA_STYLE(body, sans(500, 15, 22))
HALVORA_STYLE(meta, sans(500, 14, 20))
HALVORA_STYLE(caption, sans(500, 13, 18))
HALVORA_STYLE(label, sans(700, 15, 20, 0.15))
HALVORA_STYLE(overline, sans(700, 12, 16, 0.96))
HALVORA_STYLE(tag, sans(700, 12, 16, 0.72))

#undef HALVORA_STYLE

QList<QPair<QString, int>> AppTextStyles::pendingFonts()
{
    // The named styles use 400, 500 and 700 of the text family; 600 is the weight the button rules
    // in AppTheme ask for.
    return {
        {AppFonts::displayFamily(), 600},
        {AppFonts::textFamily(), 400},
        {AppFonts::textFamily(), 500},
        {AppFonts::textFamily(), 600},
        {AppFonts::textFamily(), 700},
    };
}
