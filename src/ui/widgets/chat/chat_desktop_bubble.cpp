/*
 * Draws a message bubble with a time and delivery row beneath it, and the small icon that shows
 * the delivery state. bubbleRectFor turns a row width into the bubble's rectangle; measuring,
 * child placement and painting all start from it, so the three agree. setContent replaces what is
 * shown and can run again on a live bubble.
 */
#include "ui/widgets/chat/chat_desktop_bubble.h"

#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/text_line.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr int kPadX = 12;
constexpr int kPadY = 8;
constexpr int kMetaHeight = 18;
constexpr int kMetaGap = 2;

} // namespace

// ---- ChatStatusIcon ----------------------------------------------------------------------

ChatStatusIcon::ChatStatusIcon(ChatDeliveryStatus status, QWidget *parent) : QWidget(parent), _status(status)
{
    setFixedSize(16, 16);
    setStatus(status);
}

void ChatStatusIcon::setStatus(ChatDeliveryStatus status)
{
    _status = status;
    switch (status) {
    case ChatDeliveryStatus::sending:
        setToolTip(QStringLiteral("Enviando"));
        break;
    // Both states read the same in words; paintEvent tells them apart with one check or two.
    case ChatDeliveryStatus::sent:
    case ChatDeliveryStatus::delivered:
        setToolTip(QStringLiteral("Enviado"));
        break;
    case ChatDeliveryStatus::seen:
        setToolTip(QStringLiteral("Leído"));
        break;
    case ChatDeliveryStatus::failed:
        setToolTip(QStringLiteral("No se envió"));
        break;
    }
    setAccessibleName(toolTip());
    update();
}

void ChatStatusIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette &palette = AppPalette::current();
    AppIcon icon(LucideIcons::check);
    QColor color = palette.textMuted;
    switch (_status) {
    case ChatDeliveryStatus::sending:
        icon = AppIcon(LucideIcons::clock);
        break;
    case ChatDeliveryStatus::sent:
        icon = AppIcon(LucideIcons::check);
        break;
    case ChatDeliveryStatus::delivered:
        icon = AppIcon(LucideIcons::checkCheck);
        break;
    case ChatDeliveryStatus::seen:
        icon = AppIcon(LucideIcons::checkCheck);
        color = palette.primary;
        break;
    case ChatDeliveryStatus::failed:
        icon = AppIcon(LucideIcons::alertCircle);
        color = palette.danger;
        break;
    }
    icon.paint(painter, QRectF(rect()), 14, color);
}

// ---- ChatDesktopBubble -------------------------------------------------------------------

ChatDesktopBubble::ChatDesktopBubble(const QString &text, const QString &time, bool isSentByMe,
                                     std::optional<ChatDeliveryStatus> status, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("chat-desktop-bubble"));
    _text = new TextLine(QString(), AppTextStyles::body(), PaletteRole::text, this);
    _text->setObjectName(QStringLiteral("chat-bubble-text"));
    _timeLine = new TextLine(QString(), AppTextStyles::caption(), PaletteRole::textMuted, this);
    _timeLine->setObjectName(QStringLiteral("chat-bubble-time"));
    setContent(text, time, isSentByMe, status);
}

void ChatDesktopBubble::setContent(const QString &text, const QString &time, bool isSentByMe,
                                   std::optional<ChatDeliveryStatus> status)
{
    _text->setText(text);
    _text->setColor(isSentByMe ? PaletteRole::onPrimary : PaletteRole::text);
    _time = time;
    _timeLine->setText(time);
    _mine = isSentByMe;
    _status = status;
    if (status) {
        // The icon is made at the first status and then kept, hidden while the message has none.
        if (!_statusIcon)
            _statusIcon = new ChatStatusIcon(*status, this);
        static_cast<ChatStatusIcon *>(_statusIcon)->setStatus(*status);
        _statusIcon->show();
    } else if (_statusIcon) {
        _statusIcon->hide();
    }
    updateGeometry();
    // New content need not change the widget's size, so a resize event may not come. The children
    // are placed by hand, and the handler ignores its argument, so null will do.
    resizeEvent(nullptr);
    update();
}

int ChatDesktopBubble::maxBubbleWidth(int available)
{
    // A row of 400 allows 300; a row of 800 would give 600 and is held to 560.
    return std::min(int(0.75 * available), kMaxWidth);
}

QRect ChatDesktopBubble::bubbleRectFor(int width) const
{
    const int maxWidth = maxBubbleWidth(width);
    // The extra pixel leaves slack so rounding does not wrap text that fits. In a row of 400, text
    // 100 wide gets 101 and a bubble of 125, which for an own message starts at x 275; text 500
    // wide is held to 276 and wraps.
    const int textWidth = std::max(1, std::min(int(std::ceil(_text->naturalWidth())) + 1, maxWidth - 2 * kPadX));
    const int bubbleWidth = textWidth + 2 * kPadX;
    const int bubbleHeight = _text->heightForWidth(textWidth) + 2 * kPadY;
    const int x = _mine ? width - bubbleWidth : 0;
    return {x, 0, bubbleWidth, bubbleHeight};
}

int ChatDesktopBubble::heightForWidth(int width) const
{
    return bubbleRectFor(width).height() + (hasMeta() ? kMetaGap + kMetaHeight : 0);
}

QSize ChatDesktopBubble::sizeHint() const
{
    const int w = std::max(width(), 320);
    return {w, heightForWidth(w)};
}

void ChatDesktopBubble::resizeEvent(QResizeEvent *)
{
    const QRect bubble = bubbleRectFor(width());
    _text->setGeometry(bubble.adjusted(kPadX, kPadY, -kPadX, -kPadY));
    // QRect::bottom() is the last pixel row inside the rectangle, hence the 1: a bubble 36 high
    // ends at 35 and the time starts at 38.
    const int metaTop = bubble.bottom() + 1 + kMetaGap;
    const int timeWidth = int(std::ceil(_timeLine->naturalWidth())) + 1;
    // Asks _status, since a hidden icon may still exist. In a row of 400 with a time 30 wide, an
    // own message's time starts at 350 and its icon at 384, ending flush right.
    const int iconWidth = _status ? 16 + 4 : 0;
    const int metaWidth = timeWidth + iconWidth;
    const int metaLeft = _mine ? width() - metaWidth : 0;
    _timeLine->setGeometry(metaLeft, metaTop, timeWidth, kMetaHeight);
    _timeLine->setVisible(!_time.isEmpty());
    if (_statusIcon)
        _statusIcon->setGeometry(metaLeft + timeWidth + 4, metaTop + 1, 16, 16);
}

void ChatDesktopBubble::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette &palette = AppPalette::current();
    // The half-pixel inset centres the 1-pixel outline on whole pixels, which keeps it sharp and
    // inside the widget.
    const QRectF bubble = QRectF(bubbleRectFor(width())).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(bubble, 12, 12);
    if (_mine) {
        painter.fillPath(path, palette.primary);
    } else {
        painter.fillPath(path, palette.surface);
        painter.setPen(QPen(palette.border, 1));
        painter.drawPath(path);
    }
}
