/*
 * Measures and draws a wrapped notice with its icon. The height, the size hints and the painting
 * all start from pillRect(), so the space the layout reserves matches what is drawn. A change to
 * the paddings or the font must go through the shared constants and pillText() to keep it so.
 */
#include "ui/views/patient_side/client_chat/client_chat_notice_pill.h"

#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPadX = 14;
constexpr double kPadY = 8;
constexpr double kIcon = 16;
constexpr double kIconGap = 8;
constexpr char16_t kNoticeIcon = 58039;

AppTextStyle pillText()
{
    return AppTextStyles::sans(700, 13, 18);
}

// The text's box at most `width` wide, broken between words.
QRectF textBox(const QString &text, double width)
{
    const QFontMetricsF metrics(pillText().font());
    // The lower bound keeps the box valid in a very narrow row: a width of 40 leaves 40 - 28 - 16
    // - 8 = -12 for the text, which becomes 1. The height of 10000 just leaves room for wrapping.
    return metrics.boundingRect(QRectF(0, 0, std::max(1.0, width), 10000), Qt::TextWordWrap | Qt::AlignLeft, text);
}

} // namespace

ClientChatNoticePill::ClientChatNoticePill(QString text, QWidget *parent) : QWidget(parent), _text(std::move(text))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(_text);
}

// In a row 320 wide the text may take 268. A text measuring 100 × 18 gives a pill 152 wide and 34
// high, starting at x = 84.
QRectF ClientChatNoticePill::pillRect(int width) const
{
    const double room = width - 2 * kPadX - kIcon - kIconGap;
    const QRectF text = textBox(_text, room);
    const double lines = std::max(pillText().lineHeight(), std::ceil(text.height()));
    // Rounded up so that the text box left in paintEvent() is no narrower than the measured text,
    // which could otherwise wrap once more.
    const double w = std::min(double(width), std::ceil(text.width()) + 2 * kPadX + kIcon + kIconGap);
    const double h = lines + 2 * kPadY;
    return QRectF((width - w) / 2, 0, w, h);
}

int ClientChatNoticePill::heightForWidth(int width) const
{
    return int(std::ceil(pillRect(width).height()));
}

QSize ClientChatNoticePill::sizeHint() const
{
    return QSize(320, heightForWidth(320));
}

QSize ClientChatNoticePill::minimumSizeHint() const
{
    return QSize(120, heightForWidth(120));
}

void ClientChatNoticePill::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = pillRect(width());
    QPainterPath shape;
    // A pill 34 high gets 17 and so fully round ends; at 52 high the radius stops at 18.
    const double radius = std::min(box.height() / 2, 18.0);
    shape.addRoundedRect(box, radius, radius);
    painter.fillPath(shape, palette.primarySoft);
    const double lineHeight = pillText().lineHeight();
    // Centred on the first line, not on the whole pill, so the icon stays at the top when the
    // notice wraps.
    AppIcon(kNoticeIcon).paint(painter, QRectF(box.left() + kPadX, box.top() + kPadY + (lineHeight - kIcon) / 2, kIcon, kIcon),
                               kIcon, palette.primary);
    const QRectF text(box.left() + kPadX + kIcon + kIconGap, box.top() + kPadY,
                      box.width() - 2 * kPadX - kIcon - kIconGap, box.height() - 2 * kPadY);
    painter.setFont(pillText().font());
    painter.setPen(palette.primary);
    painter.drawText(text, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, _text);
}

#include "moc_client_chat_notice_pill.cpp"
