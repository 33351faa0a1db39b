#pragma once

#include "app_export.h"

#include <QColor>

// The thread's own colours on the compact screen, a messenger's look: a
// coloured top bar, a faint wallpaper, bubbles, day chips and bars. Light and
// dark sets; `of` picks the one matching the current theme.
struct APP_EXPORT ChatColors {
    QColor topBar;
    QColor topBarText;
    QColor topBarSecond;
    QColor background;
    QColor pattern;
    QColor ownBubble;
    QColor otherBubble;
    QColor text;
    QColor muted;
    QColor seenBlue;
    QColor dayChip;
    QColor dayChipText;
    QColor notice;
    QColor noticeText;
    QColor bar;
    QColor field;
    QColor shadow;

    static ChatColors light();
    static ChatColors dark();
    // Dark when the application paints dark now.
    static ChatColors of();
};
