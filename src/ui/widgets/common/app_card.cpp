/*
 * Paints a rounded card around one child and lays the child out inside the card's padding. New
 * parameters arrive through setParams, which swaps the child if needed, passes the tap handler to
 * TapSurface and asks for a repaint. Painting then takes one of three paths: dashes, a plain solid
 * box drawn through NineSlicePainter, or a solid box painted step by step while it is hovered or
 * pressed. Colours are resolved against the current palette at paint time, and the dash path is
 * kept between paints.
 */
#include "ui/widgets/common/app_card.h"

#include "ui/theme/app_palette.h"
#include "ui/widgets/common/nine_slice_painter.h"

#include <QPainter>
#include <QVariant>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Lengths in pixels along the outline; together they make a period of 8.
constexpr double kDash = 4;
constexpr double kGap = 4;

// Lays dashes by hand along each flattened contour, restarting the pattern at
// the start of every contour, so no dash begins past the contour's end.
QPainterPath layDashes(const QPainterPath &outline)
{
    constexpr double kPeriod = kDash + kGap;
    // Absorbs rounding in the summed lengths, which could otherwise leave a sliver of a dash or
    // gap and an extra step for it.
    constexpr double kEpsilon = 1e-9;
    QPainterPath dashes;
    const QList<QPolygonF> contours = outline.toSubpathPolygons();
    for (const QPolygonF &contour : contours) {
        // Distance from the contour's start. It runs on across segments, so a dash can bend round
        // a corner: a first segment of 10 gives a dash at 0 to 4, a gap to 8 and a dash begun at
        // 8, whose last 2 px fall on the next segment.
        double along = 0;
        // True while a dash is open, so that its continuation on the next segment extends the same
        // subpath instead of starting another.
        bool drawing = false;
        for (qsizetype i = 1; i < contour.size(); ++i) {
            const QPointF a = contour[i - 1];
            const QPointF b = contour[i];
            const double length = QLineF(a, b).length();
            double done = 0;
            while (done < length - kEpsilon) {
                // Adding the epsilon before the modulo makes a distance just short of 8 count as
                // the start of the next dash, not as the end of the gap.
                const double phase = std::fmod(along + kEpsilon, kPeriod) - kEpsilon;
                const bool inDash = phase < kDash - kEpsilon;
                const double left = inDash ? kDash - phase : kPeriod - phase;
                // Stops at whichever comes first, the end of the dash or gap, or the end of the
                // segment.
                const double step = qMin(left, length - done);
                const QPointF from = a + (b - a) * (done / length);
                const QPointF to = a + (b - a) * ((done + step) / length);
                if (inDash) {
                    if (!drawing) {
                        dashes.moveTo(from);
                        drawing = true;
                    }
                    dashes.lineTo(to);
                    if (step >= left - kEpsilon)
                        drawing = false;
                } else {
                    drawing = false;
                }
                done += step;
                along += step;
            }
        }
    }
    return dashes;
}

// A solid card: the rounded box in `first`, and a border of `width` in
// `second` inside its edge.
void drawSolidCard(QPainter &painter, const QRectF &box, const NineSlicePainter::Key &key)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(box, key.radius, key.radius);
    painter.fillPath(shape, QColor::fromRgba(key.first));
    if (key.width > 0) {
        // A stroke is centred on its path, so moving the path in by half the width keeps the
        // border inside the box. With width 1 and radius 16 the path is inset by 0.5 and has
        // radius 15.5.
        const double inset = key.width / 2;
        painter.setPen(QPen(QColor::fromRgba(key.second), key.width));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), qMax(0.0, key.radius - inset),
                                qMax(0.0, key.radius - inset));
    }
}

} // namespace

AppCard::AppCard(Params params, QWidget *parent) : TapSurface(WithoutAction::inert, parent)
{
    // The layout has to exist before setParams, which adds the child to it and sets its margins.
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    setAccessibleRole(QAccessible::Grouping);
    setParams(std::move(params));
}

void AppCard::setParams(Params params)
{
    // Compares with the old _params, so this comes before they are overwritten. The old child goes
    // through deleteLater and lives until control returns to the event loop; a null child leaves
    // the card empty.
    if (params.child != _params.child || !_child) {
        if (_child && _child != params.child)
            _child->deleteLater();
        _child = params.child;
        if (_child)
            layout()->addWidget(_child);
    }
    // From here on read _params: the argument has been moved from.
    _params = std::move(params);
    layout()->setContentsMargins(_params.padding);
    // An invalid QVariant removes the dynamic property, so a dashed card carries none.
    setProperty("skeletonFrame", _params.dashed ? QVariant() : QVariant(_params.radius));
    setAction(_params.onTap);
    setAccessibleRole(_params.onTap ? QAccessible::Button : QAccessible::Grouping);
    update();
}

// Returns a colour still to be resolved, so a palette role follows the palette in use when
// paintEvent resolves it.
ThemeColor AppCard::effectiveBorderColor() const
{
    if (_params.borderColor)
        return *_params.borderColor;
    return _params.dashed ? PaletteRole::borderStrong : PaletteRole::border;
}

QPainterPath AppCard::dashedOutline(const QSizeF &size, double radius)
{
    QPainterPath outline;
    // Half of the 1 px stroke lies on either side of the path, so the inset of 0.5 puts its outer
    // edge on the card's edge.
    const QRectF box = QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5);
    outline.addRoundedRect(box, radius, radius);
    return layDashes(outline);
}

void AppCard::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect().toRectF();
    const double radius = _params.radius;
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    const QColor border = effectiveBorderColor().resolve(palette);

    if (_params.dashed) {
        paintStateLayer(painter, shape, palette.text);
        // The colour is not part of this check because it goes into the pen, not the path.
        if (_dashSize != box.size() || _dashRadius != radius) {
            _dashes = dashedOutline(box.size(), radius);
            _dashSize = box.size();
            _dashRadius = radius;
        }
        // Flat caps keep the dashes 4 long. Square caps would add 0.5 at both ends, giving dashes
        // of 5 and gaps of 3.
        painter.setPen(QPen(border, 1, Qt::SolidLine, Qt::FlatCap));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(_dashes);
    } else {
        const QColor background = _params.backgroundColor ? _params.backgroundColor->resolve(palette) : palette.surface;
        const bool veiled = hasAction() && (isHovered() || isPressed());
        if (!veiled) {
            // A negative border width becomes 0, for which drawSolidCard skips the stroke; a pen
            // of width 0 would still draw a hairline.
            NineSlicePainter::paint(painter, rect(),
                                    {.draw = drawSolidCard,
                                     .radius = radius,
                                     .first = background.rgba(),
                                     .second = border.rgba(),
                                     .width = qMax(0.0, _params.borderWidth)});
        } else {
            // The hover veil goes between the fill and the border.
            painter.fillPath(shape, background);
            paintStateLayer(painter, shape, palette.text);
            if (_params.borderWidth > 0) {
                // Same geometry as in drawSolidCard. Keep the two alike, or the border shifts when
                // the pointer enters the card.
                const double inset = _params.borderWidth / 2;
                painter.setPen(QPen(border, _params.borderWidth));
                painter.setBrush(Qt::NoBrush);
                painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), qMax(0.0, radius - inset),
                                        qMax(0.0, radius - inset));
            }
        }
    }
    paintFocusRing(painter, shape);
}

#include "moc_app_card.cpp"
