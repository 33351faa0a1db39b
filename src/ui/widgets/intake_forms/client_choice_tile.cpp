/*
 * Paints a selectable tile with a mark on the left and an elided label beside it. The constructor
 * gives the tap action, role and checked state to TapSurface. Within this code a tap does not
 * change the selection: onTap reports it, and setSelected updates the stored flag, the accessible
 * state and the picture together.
 */
#include "ui/widgets/intake_forms/client_choice_tile.h"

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

// Shared by the size hints and the painting, which must agree or the label would be cut at its
// preferred width.
constexpr double kPad = 14;
constexpr double kMark = 20;
constexpr double kGap = 8;

} // namespace

ClientChoiceTile::ClientChoiceTile(Params params, QWidget *parent)
    : TapSurface(WithoutAction::inert, parent), _params(std::move(params))
{
    setAction(_params.onTap);
    setAccessibleName(_params.label);
    setAccessibleRole(_params.multiple ? QAccessible::CheckBox : QAccessible::RadioButton);
    setAccessibleChecked(_params.selected);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Does not call onTap, so an owner can set the state from its own handler without a loop. An
// unchanged value costs no repaint.
void ClientChoiceTile::setSelected(bool selected)
{
    if (_params.selected == selected)
        return;
    _params.selected = selected;
    setAccessibleChecked(selected);
    update();
}

QSize ClientChoiceTile::sizeHint() const
{
    const double width = kPad * 2 + kMark + kGap + TextLine::advance(_params.label, AppTextStyles::body());
    return QSize(int(std::ceil(width)), kHeight);
}

// The cap is 28 + 20 + 8 + 40 = 96 px. A label wider than 40 px can therefore be squeezed below
// its natural width, and is then elided when painted.
QSize ClientChoiceTile::minimumSizeHint() const
{
    // Short labels (a scale's numbers) may keep their whole width.
    return QSize(std::min(sizeHint().width(), int(kPad * 2 + kMark + kGap + 40)), kHeight);
}

void ClientChoiceTile::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half of the 1.5 px pen, so the whole outline stays inside the widget.
    const QRectF box = rect().toRectF().adjusted(0.75, 0.75, -0.75, -0.75);
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    painter.fillPath(shape, _params.selected ? palette.primarySoft : palette.surface);
    painter.setPen(QPen(_params.selected ? palette.primary : palette.border, 1.5));
    painter.drawPath(shape);
    // Drawn after the fill but before the mark and label, so the state layer does not cover them.
    paintStateLayer(painter, shape, palette.text);

    const QRectF mark(kPad, (height() - kMark) / 2, kMark, kMark);
    if (_params.multiple) {
        // The 2 px pen is centred on this inset edge, so the empty box reaches the same outer 20
        // px as the filled one.
        const QRectF square = mark.adjusted(1, 1, -1, -1);
        if (_params.selected) {
            QPainterPath filled;
            filled.addRoundedRect(mark, 6, 6);
            painter.fillPath(filled, palette.primary);
            AppIcon(LucideIcons::check).paint(painter, mark, 14, palette.onPrimary);
        } else {
            painter.setPen(QPen(palette.borderStrong, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(square, 5, 5);
        }
    } else {
        // The selected radio is just a thicker ring. Insetting by half the pen keeps the outer
        // diameter at 20: a border of 6 leaves a hole of 8, a border of 2 leaves 16.
        const double border = _params.selected ? 6 : 2;
        painter.setPen(QPen(_params.selected ? palette.primary : palette.borderStrong, border));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(mark.adjusted(border / 2, border / 2, -border / 2, -border / 2));
    }
    // The mark ends at 34, so the text starts at 42; a tile 142 wide leaves 86 for the label
    // before the right padding.
    const QRectF textBox(mark.right() + kGap, 0, width() - mark.right() - kGap - kPad, height());
    const AppTextStyle &style = AppTextStyles::body();
    painter.setPen(palette.text);
    painter.setFont(style.font());
    const QString shown = painter.fontMetrics().elidedText(_params.label, Qt::ElideRight, int(textBox.width()));
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, shown);
    paintFocusRing(painter, shape);
}

#include "moc_client_choice_tile.cpp"
