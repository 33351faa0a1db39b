/*
 * Small painted widgets for the account page: a progress bar, a hairline, a coloured band behind a
 * child, and two buttons. Each reads the current palette while painting and stores no colour, so a
 * repaint is enough to follow a palette change. The buttons hand their action to `TapSurface` and
 * paint in a fixed order: opacity, background, state layer, icon and text, focus ring.
 */
#include "ui/views/account/more/more_parts.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/text_line.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// Takes a fraction and clamps it, so 1.3 paints as full and -0.2 as empty.
MoreProgressBar::MoreProgressBar(double value, QWidget *parent)
    : QWidget(parent), _value(std::clamp(value, 0.0, 1.0))
{
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MoreProgressBar::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect().toRectF();
    QPainterPath track;
    track.addRoundedRect(box, 3, 3);
    painter.fillPath(track, palette.surfaceMuted);
    // Zero paints the bare track. A bar 200 wide at 0.35 gets a fill of 70.
    if (_value > 0) {
        QPainterPath fill;
        fill.addRoundedRect(QRectF(box.topLeft(), QSizeF(box.width() * _value, box.height())), 3, 3);
        painter.fillPath(fill, palette.primary);
    }
}

MoreDivider::MoreDivider(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A click on the line goes to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MoreDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppPalette::current().border);
}

MoreAdmissionBand::MoreAdmissionBand(QWidget *child, double cornerRadius, QWidget *parent)
    : QWidget(parent), _radius(cornerRadius)
{
    setObjectName(QStringLiteral("more-admission-band"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addWidget(child);
}

// Changes only the painted shape, not margins or size, so a repaint is enough.
void MoreAdmissionBand::setWholeCard(bool whole)
{
    _wholeCard = whole;
    update();
}

void MoreAdmissionBand::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect().toRectF();
    // The radius is capped at half the shorter side, or the corners would overlap: 20 in a box 30
    // high becomes 15.
    const double r = std::min({_radius, box.width() / 2, box.height() / 2});
    QPainterPath shape;
    if (_wholeCard) {
        shape.addRoundedRect(box, r, r);
        painter.fillPath(shape, AppPalette::current().primary);
        return;
    }
    // Square at the top and rounded at the bottom, traced clockwise from the top left.
    shape.moveTo(box.topLeft());
    shape.lineTo(box.topRight());
    shape.lineTo(box.right(), box.bottom() - r);
    // Qt counts angles anticlockwise from three o'clock, so 0 with a sweep of -90 runs from the
    // right edge to the bottom. The next arc goes from 270 to 180, the left edge.
    shape.arcTo(QRectF(box.right() - 2 * r, box.bottom() - 2 * r, 2 * r, 2 * r), 0, -90);
    shape.lineTo(box.left() + r, box.bottom());
    shape.arcTo(QRectF(box.left(), box.bottom() - 2 * r, 2 * r, 2 * r), 270, -90);
    shape.closeSubpath();
    painter.fillPath(shape, AppPalette::current().primary);
}

MoreOnPrimaryButton::MoreOnPrimaryButton(const QString &label, AppIcon icon, std::function<void()> onPressed,
                                         QWidget *parent)
    : TapSurface(WithoutAction::disabled, parent), _label(label), _icon(icon)
{
    setAccessibleName(label);
    setFixedHeight(48);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAction(std::move(onPressed));
}

void MoreOnPrimaryButton::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(paintOpacity());
    const QRectF box = rect().toRectF();
    QPainterPath shape;
    shape.addRoundedRect(box, 14, 14);
    painter.fillPath(shape, palette.onPrimary);
    paintStateLayer(painter, shape, palette.primary);
    const AppTextStyle &style = AppTextStyles::label();
    const double textWidth = TextLine::advance(_label, style);
    // Icon, gap and text are centred as one group. With text 74 wide in a box of 300, the total is
    // 100, the icon starts at 100 and the text at 126.
    const double total = 18 + 8 + textWidth;
    const double x = (box.width() - total) / 2;
    _icon.paint(painter, QRectF(x, (box.height() - 18) / 2, 18, 18), 18, palette.primary);
    TextLine::paintLine(painter, QPointF(x + 26, (box.height() - style.lineHeight()) / 2), _label, style,
                        palette.primary);
    paintFocusRing(painter, shape);
}

MoreDangerButton::MoreDangerButton(const QString &label, AppIcon icon, std::function<void()> onPressed, bool fullWidth,
                                   QWidget *parent)
    : TapSurface(WithoutAction::disabled, parent), _label(label), _icon(icon)
{
    setAccessibleName(label);
    // Full width gives a taller button that expands; otherwise its width is fixed to `sizeHint`.
    setFixedHeight(fullWidth ? 52 : 44);
    setSizePolicy(fullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAction(std::move(onPressed));
}

QSize MoreDangerButton::sizeHint() const
{
    // Padding of 18 on both sides, icon and gap make 62. Text of 90.3 gives 152.3, rounded up to
    // 153 so that the last letter is not cut.
    return QSize(int(std::ceil(18 + 18 + 8 + TextLine::advance(_label, AppTextStyles::label()) + 18)), height());
}

void MoreDangerButton::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(paintOpacity());
    // The half-pixel inset puts the one-pixel outline on whole pixels and inside the widget.
    const QRectF box = rect().toRectF().adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    painter.fillPath(shape, palette.surface);
    paintStateLayer(painter, shape, palette.danger);
    // Drawn after the state layer, which would otherwise tint the outline.
    painter.setPen(QPen(palette.border, 1));
    painter.drawPath(shape);
    const AppTextStyle &style = AppTextStyles::label();
    const double total = 18 + 8 + TextLine::advance(_label, style);
    const double x = (box.width() - total) / 2;
    _icon.paint(painter, QRectF(x, (box.height() - 18) / 2, 18, 18), 18, palette.danger);
    TextLine::paintLine(painter, QPointF(x + 26, (box.height() - style.lineHeight()) / 2), _label, style,
                        palette.danger);
    paintFocusRing(painter, shape);
}

#include "moc_more_parts.cpp"
