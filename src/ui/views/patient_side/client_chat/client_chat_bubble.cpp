/*
 * Paints one chat message as a rounded bubble with its time below the text, at the right for the
 * patient and at the left otherwise. widestText() sets the limit for the text, shapedFor() breaks
 * it into lines and keeps the result, and bubbleRect() turns that into the box. The height given
 * to layouts and the painting both go through these, so the space reserved fits what is drawn. The
 * kept lines are built again when the width, font or style changes.
 */
#include "ui/views/patient_side/client_chat/client_chat_bubble.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/text_line.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// The side padding counts twice in the bubble's width, 28 in all.
constexpr double kPadX = 14;
constexpr double kPadTop = 10;
constexpr double kPadBottom = 8;
constexpr double kTimeGap = 2;

AppTextStyle textStyle()
{
    return AppTextStyles::body().withWeight(400);
}

AppTextStyle timeStyle()
{
    return AppTextStyles::sans(500, 12, 16);
}

} // namespace

// The text broken into lines for one width; kept until the width changes.
struct ClientChatBubble::Shaped {
    // The key of the kept layout; -1 matches no request, as widestText() gives at least 1.
    double width = -1;
    QTextLayout layout;
    // Width of the longest line as laid out, which lets a short message have a narrow bubble.
    double natural = 0;
    double height = 0;
};

ClientChatBubble::ClientChatBubble(QString text, QString time, bool fromPatient, QWidget *parent)
    : QWidget(parent), _text(std::move(text)), _time(std::move(time)), _fromPatient(fromPatient)
{
    // The height follows from the width through the wrapping, so layouts must be told to ask
    // heightForWidth().
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // For a patient's message "Hola" at "10:30" this gives "Vos: Hola, 10:30"; other messages have
    // no prefix.
    setAccessibleName((_fromPatient ? QStringLiteral("Vos: ") : QString()) + _text + QStringLiteral(", ") + _time);
}

ClientChatBubble::~ClientChatBubble() = default;

// Fills a cache from a const method. The reference holds only until a call with another width or a
// font or style change replaces the layout. Comparing doubles exactly is enough, because the same
// row and window widths give the same value.
const ClientChatBubble::Shaped &ClientChatBubble::shapedFor(double textWidth) const
{
    if (_shaped && _shaped->width == textWidth)
        return *_shaped;
    _shaped = std::make_unique<Shaped>();
    _shaped->width = textWidth;
    QString text = _text;
    // QTextLayout does not break lines at a newline; the line separator character is what makes it
    // start a new one.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    _shaped->layout.setText(text);
    _shaped->layout.setFont(textStyle().font());
    QTextOption option(Qt::AlignLeft);
    // A word longer than the bubble breaks inside itself instead of running
    // out of it.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    _shaped->layout.setTextOption(option);
    const double lineHeight = textStyle().lineHeight();
    double y = 0;
    _shaped->layout.beginLayout();
    for (QTextLine line = _shaped->layout.createLine(); line.isValid(); line = _shaped->layout.createLine()) {
        line.setLineWidth(textWidth);
        line.setPosition(QPointF(0, y + (lineHeight - line.height()) / 2));
        y += lineHeight;
        _shaped->natural = std::max(_shaped->natural, line.naturalTextWidth());
    }
    _shaped->layout.endLayout();
    // An empty text still takes the height of one line.
    _shaped->height = std::max(lineHeight, y);
    return *_shaped;
}

// The bubble may fill a share of the window, not of its row, but never more than the row. With a
// row of 300 and a share of 400, the text gets 300 - 28 = 272. The lower bound of 1 keeps the
// width positive in very narrow rows.
double ClientChatBubble::widestText(int rowWidth) const
{
    const QWidget *frame = window();
    const double windowShare = (frame && frame != this ? frame->width() : rowWidth) * kWidthShare;
    return std::max(1.0, std::min(double(rowWidth), windowShare) - 2 * kPadX);
}

QRectF ClientChatBubble::bubbleRect(int width) const
{
    const double widest = widestText(width);
    const Shaped &shaped = shapedFor(widest);
    const double timeWidth = TextLine::advance(_time, timeStyle());
    // Fits the wider of text and time, within the limit. With a limit of 272, text 99.4 wide and a
    // time of 30, inner is 100 and the bubble 128; in a row of 300 a patient's bubble starts at
    // 172.
    const double inner = std::min(widest, std::max(std::ceil(shaped.natural), timeWidth));
    const double w = inner + 2 * kPadX;
    const double h = kPadTop + shaped.height + kTimeGap + timeStyle().lineHeight() + kPadBottom;
    return QRectF(_fromPatient ? width - w : 0, 0, w, h);
}

int ClientChatBubble::lineCount(int width) const
{
    return shapedFor(widestText(width)).layout.lineCount();
}

int ClientChatBubble::heightForWidth(int width) const
{
    // Rounded up so that a fraction of a pixel is not cut off at the bottom.
    return int(std::ceil(bubbleRect(width).height()));
}

QSize ClientChatBubble::sizeHint() const
{
    // The height for a nominal width; once the real width is known, heightForWidth() decides.
    return QSize(320, heightForWidth(320));
}

QSize ClientChatBubble::minimumSizeHint() const
{
    return QSize(120, heightForWidth(120));
}

void ClientChatBubble::changeEvent(QEvent *event)
{
    // The kept lines were measured with the old font; dropping them makes the next measurement lay
    // the text out again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        _shaped.reset();
    QWidget::changeEvent(event);
}

void ClientChatBubble::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = bubbleRect(width());
    // Rounded by 18, the lower corner on the sender's side by 6.
    const double r = kRadius;
    const double lowerLeft = _fromPatient ? r : kSenderCorner;
    const double lowerRight = _fromPatient ? kSenderCorner : r;
    QPainterPath shape;
    // The outline runs clockwise from the end of the upper left corner. arcTo() counts angles
    // anticlockwise from three o'clock, so each corner sweeps by -90.
    shape.moveTo(box.left() + r, box.top());
    shape.lineTo(box.right() - r, box.top());
    shape.arcTo(QRectF(box.right() - 2 * r, box.top(), 2 * r, 2 * r), 90, -90);
    shape.lineTo(box.right(), box.bottom() - lowerRight);
    shape.arcTo(QRectF(box.right() - 2 * lowerRight, box.bottom() - 2 * lowerRight, 2 * lowerRight, 2 * lowerRight),
                0, -90);
    shape.lineTo(box.left() + lowerLeft, box.bottom());
    shape.arcTo(QRectF(box.left(), box.bottom() - 2 * lowerLeft, 2 * lowerLeft, 2 * lowerLeft), 270, -90);
    shape.lineTo(box.left(), box.top() + r);
    shape.arcTo(QRectF(box.left(), box.top(), 2 * r, 2 * r), 180, -90);
    shape.closeSubpath();
    if (_fromPatient) {
        painter.fillPath(shape, palette.primary);
    } else {
        painter.fillPath(shape, palette.surface);
        painter.setPen(QPen(palette.border, 1));
        painter.drawPath(shape);
    }

    // The same width bubbleRect() has just used, so the kept lines are returned without a new
    // layout.
    const Shaped &shaped = shapedFor(widestText(width()));
    const QColor ink = _fromPatient ? palette.onPrimary : palette.text;
    painter.setPen(ink);
    shaped.layout.draw(&painter, QPointF(box.left() + kPadX, box.top() + kPadTop));
    QColor timeInk = _fromPatient ? palette.onPrimary : palette.textMuted;
    if (_fromPatient)
        timeInk.setAlphaF(0.8);
    const AppTextStyle time = timeStyle();
    const double timeWidth = TextLine::advance(_time, time);
    // The time lines up with the sender's side: its end at the right padding for the patient, its
    // start at the left padding otherwise.
    const double x = _fromPatient ? box.right() - kPadX - timeWidth : box.left() + kPadX;
    TextLine::paintLine(painter, QPointF(x, box.top() + kPadTop + shaped.height + kTimeGap), _time, time, timeInk);
}

#include "moc_client_chat_bubble.cpp"
