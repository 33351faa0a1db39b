/*
 * Draws a one-line text link and keeps the inherited tap behaviour in step with its parameters.
 * The constructor and the setters for params, text and action store the new value and then go
 * through apply(), which passes it to the base class and asks for a new size and a repaint. Size
 * and painting both use TextLine's static helpers, so the measured width and the underline's
 * length agree.
 */
#include "ui/widgets/common/text_link.h"

#include "ui/theme/app_palette.h"
#include "ui/widgets/common/text_line.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

TextLink::TextLink(Params params, QWidget *parent) : TapSurface(WithoutAction::inert, parent)
{
    _params = std::move(params);
    setAccessibleRole(QAccessible::Link);
    apply();
}

void TextLink::setParams(Params params)
{
    _params = std::move(params);
    apply();
}

void TextLink::setText(const QString &text)
{
    _params.text = text;
    apply();
}

void TextLink::setOnPressed(std::function<void()> onPressed)
{
    _params.onPressed = std::move(onPressed);
    apply();
}

void TextLink::setFixedColor(const QColor &color)
{
    _fixedColor = color;
    update();
}

// Run after every change to _params, since the action, cursor and accessible name are set from it
// here. An empty onPressed brings back the arrow cursor.
void TextLink::apply()
{
    setAction(_params.onPressed);
    setCursor(_params.onPressed ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setAccessibleName(_params.text);
    updateGeometry();
    update();
}

QSize TextLink::sizeHint() const
{
    return QSize(int(std::ceil(TextLine::advance(_params.text, _params.style))),
                 int(std::ceil(_params.style.lineHeight())));
}

void TextLink::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An invalid _fixedColor means none was set; the role is then resolved at each paint.
    const QColor color = _fixedColor.isValid() ? _fixedColor : _params.color.resolve();
    TextLine::paintLine(painter, QPointF(0, 0), _params.text, _params.style, color);
    if (_params.underline) {
        const QFontMetricsF metrics(_params.style.font());
        const double ascent = metrics.ascent();
        const double descent = metrics.descent();
        const double lh = _params.style.lineHeight();
        // Splits the line height in the font's ascent-to-descent ratio: height 20, ascent 12 and
        // descent 4 give a baseline at 15. The test avoids dividing by zero.
        const double baseline = ascent + descent > 0 ? lh * ascent / (ascent + descent) : ascent;
        // The half pixel centres a one-pixel pen on a pixel row, which keeps the line sharp.
        const double y = std::round(baseline + std::max(1.0, metrics.underlinePos())) + 0.5;
        painter.setPen(QPen(color, std::max(1.0, metrics.lineWidth())));
        painter.drawLine(QPointF(0, y), QPointF(TextLine::advance(_params.text, _params.style), y));
    }
    if (hasFocus())
        paintFocusRing(painter, [this] {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()).adjusted(-1, -1, 1, 1), 4, 4);
            return path;
        }());
}
