/*
 * Measures and paints a one-line chip with a document glyph before its label. setParams is the
 * single way in, also for the constructor, and onTap decides whether TapSurface treats the chip as
 * something to press. sizeHint and paintEvent add up the same constants and the same chipStyle, so
 * a change to one has to be made in the other.
 */
#include "ui/widgets/common/source_chip.h"

#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/text_line.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr double kHeight = 32;
constexpr double kPadding = 10;
constexpr double kIconSize = 14;
constexpr double kGap = 4;

AppTextStyle chipStyle()
{
    return AppTextStyles::sans(700, 13, 18);
}

} // namespace

SourceChip::SourceChip(Params params, QWidget *parent) : TapSurface(WithoutAction::inert, parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setParams(std::move(params));
}

void SourceChip::setParams(Params params)
{
    _params = std::move(params);
    // Half of kHeight, the same full rounding that paintEvent gives the ends.
    setProperty("skeletonRadius", 16);
    // With an empty onTap the surface takes no focus and shows no hover or press veil.
    setAction(_params.onTap);
    // Only a chip that opens something is a button for assistive technology.
    setAccessibleRole(_params.onTap ? QAccessible::Button : QAccessible::StaticText);
    setAccessibleName(_params.label);
    updateGeometry();
    update();
}

QSize SourceChip::sizeHint() const
{
    // A label 80 wide gives 20 + 14 + 4 + 80 = 118. Fractions are rounded up below, since rounding
    // down would leave less room than the text needs.
    const double width = 2 * kPadding + kIconSize + kGap + TextLine::advance(_params.label, chipStyle());
    return QSize(int(std::ceil(width)), int(kHeight));
}

void SourceChip::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect().toRectF();
    QPainterPath shape;
    shape.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(shape, palette.surface);
    paintStateLayer(painter, shape, palette.ai);
    AppIcon(LucideIcons::fileText)
        .paint(painter, QRectF(kPadding, (height() - kIconSize) / 2, kIconSize, kIconSize), kIconSize, palette.ai);
    const AppTextStyle style = chipStyle();
    TextLine::paintLine(painter, QPointF(kPadding + kIconSize + kGap, (height() - style.lineHeight()) / 2),
                        _params.label, style, palette.ai);
    paintFocusRing(painter, shape);
}

#include "moc_source_chip.cpp"
