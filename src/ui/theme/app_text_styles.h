#pragma once

#include "app_export.h"
#include "ui/theme/app_text_style.h"

#include <QList>
#include <QPair>

// Text styles of the compact layouts, and the two builders every style of the
// application comes from: Figtree for text, Bricolage Grotesque (always 600)
// for display text. Each named style is built once, on first use.
class APP_EXPORT AppTextStyles
{
public:
    AppTextStyles() = delete;

    static AppTextStyle sans(int weight, double size, double lineHeight, double letterSpacing = 0.0);
    static AppTextStyle display(double size, double lineHeight, double letterSpacing = 0.0);

    static const AppTextStyle &timer();
    static const AppTextStyle &displayLg();
    static const AppTextStyle &displayMd();
    static const AppTextStyle &title();
    static const AppTextStyle &titleSm();
    static const AppTextStyle &bodyLg();
    static const AppTextStyle &bodyMd();
    static const AppTextStyle &body();
    static const AppTextStyle &meta();
    static const AppTextStyle &caption();
    static const AppTextStyle &label();
    static const AppTextStyle &overline();
    static const AppTextStyle &tag();

    // The faces start-up makes sure of before the first screen (family,
    // weight). Figtree 800 is not among them: it is used by a few elements
    // only and loads on first use.
    static QList<QPair<QString, int>> pendingFonts();
};
