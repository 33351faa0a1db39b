/*
 * Builds the chat thread's two fixed colour sets and chooses between them by how light the
 * application's current background is. Each call returns a fresh copy, so a painter that asks `of`
 * at every paint follows a theme change without being told.
 */
#include "ui/views/chat/chat_thread/chat_colors.h"

#include "ui/theme/app_palette.h"

namespace {

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

ChatColors ChatColors::light()
{
    const AppPalette &palette = AppPalette::light();
    ChatColors c;
    c.topBar = palette.primary;
    c.topBarText = palette.onPrimary;
    c.topBarSecond = withAlpha(palette.onPrimary, 0.78);
    c.background = QColor(0xEF, 0xEA, 0xE2);
    // The fourth number is alpha out of 255: 14 is about 5 percent, so what lies beneath shows
    // through.
    c.pattern = QColor(0, 0, 0, 14);
    c.ownBubble = QColor(0xDC, 0xF3, 0xE4);
    c.otherBubble = QColor(0xFF, 0xFF, 0xFF);
    c.text = QColor(0x1F, 0x24, 0x2B);
    c.muted = QColor(0x6B, 0x73, 0x7C);
    c.seenBlue = QColor(0x53, 0xBD, 0xEB);
    c.dayChip = QColor(0xFF, 0xFF, 0xFF, 0xE6);
    c.dayChipText = QColor(0x54, 0x5C, 0x66);
    c.notice = QColor(0xFF, 0xF6, 0xD9);
    c.noticeText = QColor(0x5C, 0x4A, 0x12);
    c.bar = QColor(0xF7, 0xF5, 0xF1);
    c.field = QColor(0xFF, 0xFF, 0xFF);
    c.shadow = QColor(0, 0, 0, 28);
    return c;
}

ChatColors ChatColors::dark()
{
    const AppPalette &palette = AppPalette::dark();
    ChatColors c;
    c.topBar = QColor(0x1E, 0x26, 0x2E);
    c.topBarText = QColor(0xE8, 0xEC, 0xEF);
    c.topBarSecond = withAlpha(QColor(0xE8, 0xEC, 0xEF), 0.70);
    c.background = QColor(0x0F, 0x15, 0x1A);
    c.pattern = QColor(255, 255, 255, 12);
    c.ownBubble = QColor(0x1D, 0x4D, 0x3C);
    c.otherBubble = QColor(0x20, 0x2C, 0x33);
    c.text = QColor(0xE6, 0xEA, 0xED);
    c.muted = QColor(0x93, 0x9E, 0xA6);
    c.seenBlue = QColor(0x53, 0xBD, 0xEB);
    c.dayChip = QColor(0x1C, 0x27, 0x2E);
    c.dayChipText = QColor(0xA9, 0xB4, 0xBB);
    c.notice = QColor(0x3A, 0x31, 0x12);
    c.noticeText = QColor(0xF2, 0xDE, 0x9B);
    c.bar = QColor(0x17, 0x1F, 0x25);
    c.field = QColor(0x20, 0x2C, 0x33);
    c.shadow = QColor(0, 0, 0, 90);
    (void)palette;
    return c;
}

ChatColors ChatColors::of()
{
    // HSL lightness is the mean of the largest and smallest channel, from 0 to 1: a background of
    // (16, 16, 16) gives about 0.06 and takes the dark set, while exactly 0.5 takes the light one.
    return AppPalette::current().background.lightnessF() < 0.5 ? dark() : light();
}
