#pragma once

#include "app_export.h"
#include "ui/theme/app_text_style.h"

// Text styles of the desktop layouts (built with the same two builders as the
// compact styles, once, on first use).
class APP_EXPORT AppDesktopText
{
public:
    AppDesktopText() = delete;

    static const AppTextStyle &pageTitle();
    static const AppTextStyle &headingLg();
    static const AppTextStyle &heading();
    static const AppTextStyle &headingSm();
    static const AppTextStyle &title();
    static const AppTextStyle &reading();
    static const AppTextStyle &body();
    static const AppTextStyle &label();
    static const AppTextStyle &meta();
    static const AppTextStyle &metaStrong();
    static const AppTextStyle &caption();
    static const AppTextStyle &overline();
    static const AppTextStyle &tag();
};
