/*
 * Paints a checkbox with its label on a tappable surface and mirrors the state to accessibility. A
 * tap runs the given action and changes nothing in this class, so the owner must answer with
 * setChecked for the tick to appear.
 */
#include "ui/widgets/availability/check_row.h"

#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/text_line.h"

#include <QPainter>
#include <QPainterPath>

CheckRow::CheckRow(const QString &label, bool checked, std::function<void()> onTap, QWidget *parent)
    : TapSurface(WithoutAction::inert, parent), _label(label)
{
    setAccessibleRole(QAccessible::CheckBox);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAction(std::move(onTap));
    _checked = !checked; // so the first call below sets the accessible state
    setChecked(checked);
}

void CheckRow::setChecked(bool checked)
{
    // Callers may refresh a whole list of rows; those whose value is unchanged neither repaint nor
    // report again.
    if (checked == _checked)
        return;
    _checked = checked;
    setAccessibleChecked(checked);
    update();
}

QSize CheckRow::sizeHint() const
{
    // The label starts at 40: 8 of margin, 20 of box and 12 of gap. Another 8 follows it.
    // paintEvent uses the same numbers.
    return QSize(40 + int(TextLine::advance(_label, AppTextStyles::body())) + 8, kHeight);
}

void CheckRow::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(paintOpacity());
    QPainterPath row;
    row.addRoundedRect(QRectF(rect()), 10, 10);
    paintStateLayer(painter, row, palette.text);
    const QRectF box(8, (height() - 20) / 2.0, 20, 20);
    QPainterPath shape;
    shape.addRoundedRect(box.adjusted(1, 1, -1, -1), 5, 5);
    if (_checked) {
        painter.fillPath(shape, palette.primary);
        AppIcon(LucideIcons::check).paint(painter, box, 14, palette.onPrimary);
    } else {
        painter.setPen(QPen(palette.borderStrong, 1.5));
        painter.drawPath(shape);
    }
    TextLine::paintLine(painter, QPointF(40, (height() - AppTextStyles::body().lineHeight()) / 2), _label,
                        AppTextStyles::body(), palette.text);
    // Drawn last so that the ring lies over the row's other layers.
    paintFocusRing(painter, row);
}

#include "moc_check_row.cpp"
