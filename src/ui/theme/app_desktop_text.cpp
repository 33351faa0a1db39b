/*
 * Defines the desktop text styles as one accessor each, all stamped out by a single macro that is
 * undefined again at the end.
 */
#include "ui/theme/app_desktop_text.h"

#include "ui/theme/app_text_styles.h"

// The function-local static is built on the first call, and every later call returns a reference
// to that same object, so callers may keep it. The commas in each expression sit inside the
// builder's parentheses, so the preprocessor still sees two arguments.
#define HALVORA_STYLE(name, expr)                                                                                      \
    const AppTextStyle &AppDesktopText::name()                                                                         \
    {                                                                                                                  \
        static const AppTextStyle style = expr;                                                                        \
        return style;                                                                                                  \
    }

HALVORA_STYLE(pageTitle, AppTextStyles::display(30, 36, -0.6))
HALVORA_STYLE(headingLg, AppTextStyles::display(24, 30, -0.24))
HALVORA_STYLE(heading, AppTextStyles::display(20, 26, -0.2))
HALVORA_STYLE(headingSm, AppTextStyles::display(18, 24, -0.18))
HALVORA_STYLE(title, AppTextStyles::sans(700, 15, 22))
HALVORA_STYLE(reading, AppTextStyles::sans(400, 15, 24))
HALVORA_STYLE(body, AppTextStyles::sans(500, 14, 20))
HALVORA_STYLE(label, AppTextStyles::sans(700, 14, 20))
HALVORA_STYLE(meta, AppTextStyles::sans(500, 13, 18))
HALVORA_STYLE(metaStrong, AppTextStyles::sans(700, 13, 18))
HALVORA_STYLE(caption, AppTextStyles::sans(500, 12, 16))
HALVORA_STYLE(overline, AppTextStyles::sans(700, 12, 16, 0.96))
HALVORA_STYLE(tag, AppTextStyles::sans(700, 12, 16, 0.48))

#undef HALVORA_STYLE
