/*
 * Shows a line of text beside a check icon in a rounded pill, centred in the widget's width.
 * pillRect computes the geometry for a given width, and the height, the size hint, the text's
 * place and the painting all use it, so they must keep sharing it.
 */
#include "ui/widgets/chat/chat_desktop_system_pill.h"

#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/text_line.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kPadX = 12;
constexpr int kPadY = 6;
constexpr int kIcon = 14;
constexpr int kGap = 6;
} // namespace

ChatDesktopSystemPill::ChatDesktopSystemPill(const QString &text, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("chat-system-pill"));
    _text = new TextLine(text, AppTextStyles::caption(), PaletteRole::primary, this);
}

void ChatDesktopSystemPill::setText(const QString &text)
{
    _text->setText(text);
    updateGeometry();
    // The size may stay the same when the text changes, so the text line is placed again without
    // waiting for a resize event.
    resizeEvent(nullptr);
    update();
}

QString ChatDesktopSystemPill::text() const
{
    return _text->text();
}

QRect ChatDesktopSystemPill::pillRect(int width) const
{
    // Padding, icon and gap take 44. At width 300 the text may use 256; text 100 wide gets 101,
    // the pill is 145 wide and starts at x 77.
    const int textMax = std::max(1, width - 2 * kPadX - kIcon - kGap);
    const int textWidth = std::min(int(std::ceil(_text->naturalWidth())) + 1, textMax);
    const int w = textWidth + 2 * kPadX + kIcon + kGap;
    const int h = std::max(_text->heightForWidth(textWidth), kIcon) + 2 * kPadY;
    return {(width - w) / 2, 0, w, h};
}

int ChatDesktopSystemPill::heightForWidth(int width) const
{
    return pillRect(width).height();
}

QSize ChatDesktopSystemPill::sizeHint() const
{
    // Measured at a fixed width of 480, so the hint does not depend on the widget's current size.
    const QRect r = pillRect(480);
    return r.size();
}

void ChatDesktopSystemPill::resizeEvent(QResizeEvent *)
{
    const QRect pill = pillRect(width());
    _text->setGeometry(pill.left() + kPadX + kIcon + kGap, pill.top() + kPadY,
                       pill.width() - 2 * kPadX - kIcon - kGap, pill.height() - 2 * kPadY);
}

void ChatDesktopSystemPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette &palette = AppPalette::current();
    const QRect pill = pillRect(width());
    QPainterPath path;
    // A radius of half the height makes both ends half circles.
    path.addRoundedRect(QRectF(pill), pill.height() / 2.0, pill.height() / 2.0);
    painter.fillPath(path, palette.primarySoft);
    AppIcon(LucideIcons::check)
        .paint(painter, QRectF(pill.left() + kPadX, pill.center().y() - kIcon / 2.0, kIcon, kIcon), kIcon,
               palette.primary);
}
