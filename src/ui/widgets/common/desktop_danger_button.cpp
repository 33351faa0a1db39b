/*
 * Draws an icon and a label, centred as one group, in the danger colour on a bordered surface. The
 * size hint and the painting add up the same constants and the same text advance, so a change to
 * one must be made in the other.
 */
#include "ui/widgets/common/desktop_danger_button.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/common/text_line.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
constexpr double kPadding = 16;
constexpr double kIconSize = 18;
constexpr double kGap = 8;
} // namespace

DesktopDangerButton::DesktopDangerButton(Params params, QWidget *parent)
    : TapSurface(WithoutAction::disabled, parent), _params(std::move(params))
{
    setObjectName(QStringLiteral("desktop-danger-button"));
    setAccessibleName(_params.label);
    setDisabledOpacity(kDisabledOpacity);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Copied rather than moved, so that params() still holds the callback.
    setAction(_params.onPressed);
}

QSize DesktopDangerButton::sizeHint() const
{
    const double content = kIconSize + kGap + TextLine::advance(_params.label, AppDesktopText::label());
    // The width is rounded up so the label is not short of a fraction of a pixel: an advance of
    // 60.3 makes 16 + 18 + 8 + 60.3 + 16 = 118.3, hence 119.
    return QSize(int(std::ceil(kPadding + content + kPadding)), int(std::lround(_params.height)));
}

void DesktopDangerButton::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(paintOpacity());
    const QRectF box = rect().toRectF();
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    painter.fillPath(shape, palette.surface);
    // Laid over the fill but under the outline and the content, which keep their full colour.
    paintStateLayer(painter, shape, palette.danger);
    painter.setPen(QPen(palette.border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
    const AppTextStyle &style = AppDesktopText::label();
    const double content = kIconSize + kGap + TextLine::advance(_params.label, style);
    // Centring also shares out any spare width: at 119 wide with content of 86.3 the icon starts
    // at 16.35, just past the padding.
    const double x = (box.width() - content) / 2;
    _params.icon.paint(painter, QRectF(x, (box.height() - kIconSize) / 2, kIconSize, kIconSize), kIconSize, palette.danger);
    TextLine::paintLine(painter, QPointF(x + kIconSize + kGap, (box.height() - style.lineHeight()) / 2), _params.label,
                        style, palette.danger);
    paintFocusRing(painter, shape);
}

#include "moc_desktop_danger_button.cpp"
