/*
 * Paints a round icon button with an optional count pill or dot in its top right corner. The
 * setters store into _params and repaint; changes to the action or label also pass through
 * applyParams(), which hands them to the base class. badgeText() decides what the corner shows,
 * and showsDot(), badgeRect() and paintEvent() follow from it, so the reported badge and the
 * painted one agree.
 */
#include "ui/widgets/common/circle_icon_button.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/text_line.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// The count pill: overline at size 10, line height 1.1, weight 700.
AppTextStyle badgeStyle()
{
    return AppTextStyles::overline().withSize(10, 11).withWeight(700);
}

} // namespace

CircleIconButton::CircleIconButton(Params params, QWidget *parent)
    : TapSurface(WithoutAction::disabled, parent), _params(std::move(params))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    applyParams();
}

void CircleIconButton::setParams(Params params)
{
    // Replaces everything, including a count, dot or action given earlier through the single
    // setters.
    _params = std::move(params);
    applyParams();
}

void CircleIconButton::setCount(std::optional<int> count)
{
    // The badge lies inside the fixed 48 px box, so a repaint is enough and the layout is not
    // told.
    _params.count = count;
    update();
}

void CircleIconButton::setDot(bool dot)
{
    _params.dot = dot;
    update();
}

void CircleIconButton::setOnTap(std::function<void()> onTap)
{
    _params.onTap = std::move(onTap);
    applyParams();
}

void CircleIconButton::applyParams()
{
    setProperty("skeletonRadius", kDiameter / 2);
    setAction(_params.onTap);
    setAccessibleName(_params.label);
    update();
}

QString CircleIconButton::badgeText() const
{
    // A count of zero or less is kept but shows nothing, which lets the dot appear.
    if (!_params.count || *_params.count < 1)
        return {};
    return *_params.count >= 100 ? QStringLiteral("99+") : QString::number(*_params.count);
}

bool CircleIconButton::showsDot() const
{
    return badgeText().isEmpty() && _params.dot;
}

QRectF CircleIconButton::badgeRect() const
{
    const QString text = badgeText();
    if (!text.isEmpty()) {
        // The width is the text plus 5 px of padding and 2 px of border on each side: a text 8 px
        // wide gives 22. The right edge stays at 46, so longer counts grow to the left.
        const AppTextStyle style = badgeStyle();
        // The 2 px border sits inside the pill's box.
        const double w = qMax(18.0, TextLine::advance(text, style) + 2 * 5 + 2 * 2);
        const double h = qMax(18.0, style.lineHeight() + 2 * 2);
        return QRectF(kDiameter - 2 - w, 2, w, h);
    }
    // The dot's box spans 29 to 39 across and 8 to 18 down.
    if (showsDot())
        return QRectF(kDiameter - 9 - 10, 8, 10, 10);
    return {};
}

QSize CircleIconButton::sizeHint() const
{
    return QSize(kDiameter, kDiameter);
}

void CircleIconButton::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(paintOpacity());

    const QRectF circle(0, 0, kDiameter, kDiameter);
    QPainterPath shape;
    shape.addEllipse(circle);
    if (_params.filled) {
        painter.fillPath(shape, palette.primary);
        // Painted before the icon, so the hover or press tint stays beneath it.
        paintStateLayer(painter, shape, palette.onPrimary);
        _params.icon.paint(painter, circle, 24, palette.onPrimary);
    } else {
        painter.fillPath(shape, palette.surface);
        painter.setPen(QPen(palette.border, 1));
        painter.setBrush(Qt::NoBrush);
        // Half a pixel in, so the 1 px pen falls wholly inside the widget.
        painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
        paintStateLayer(painter, shape, palette.text);
        _params.icon.paint(painter, circle, 24, _params.tint ? palette.color(*_params.tint) : palette.text);
    }

    const QRectF badge = badgeRect();
    if (!badge.isEmpty()) {
        painter.setPen(QPen(palette.surface, 2));
        painter.setBrush(palette.record);
        // The 2 px pen is centred on its path, so 1 px in puts its outer edge on the badge's box.
        // Half the inner height as radius makes a capsule, and a circle for the dot.
        const QRectF inner = badge.adjusted(1, 1, -1, -1);
        painter.drawRoundedRect(inner, inner.height() / 2, inner.height() / 2);
        const QString text = badgeText();
        if (!text.isEmpty()) {
            const AppTextStyle style = badgeStyle();
            const double w = TextLine::advance(text, style);
            TextLine::paintLine(painter,
                                QPointF(badge.center().x() - w / 2, badge.center().y() - style.lineHeight() / 2), text,
                                style, palette.onRecord);
        }
    }
    // Last, so that neither the fill nor the badge covers the ring.
    paintFocusRing(painter, shape);
}

#include "moc_circle_icon_button.cpp"
