/*
 * Paints and measures a pill-shaped button whose text is a label followed by an optional count.
 * The constructor fixes the label, setState changes selection and count, and both rebuild the
 * accessible name from displayText. sizeHint measures that same joined text, while paintEvent
 * draws label and count as two runs so that the count can be fainter.
 */
#include "ui/widgets/patients/desk_pill.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/widgets/common/text_line.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr double kPadding = 16;

QString countText(std::optional<int> count)
{
    // A count of 0 is still shown, as " · 0"; only an absent count gives no text.
    return count ? QStringLiteral(" · ") + QString::number(*count) : QString();
}

} // namespace

DeskPill::DeskPill(const QString &label, bool selected, std::function<void()> onTap, std::optional<int> count,
                   QWidget *parent)
    : TapSurface(WithoutAction::inert, parent), _label(label), _selected(selected), _count(count)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleRole(QAccessible::Button);
    setAccessibleChecked(selected);
    setAccessibleName(displayText());
    setAction(std::move(onTap));
}

void DeskPill::setState(bool selected, std::optional<int> count)
{
    if (selected == _selected && count == _count)
        return;
    _selected = selected;
    _count = count;
    setAccessibleChecked(selected);
    setAccessibleName(displayText());
    // A new count can change the width, so the layout has to ask sizeHint again; update alone
    // would repaint at the old size.
    updateGeometry();
    update();
}

QString DeskPill::displayText() const
{
    return _label + countText(_count);
}

QSize DeskPill::sizeHint() const
{
    const AppTextStyle &style = AppDesktopText::label();
    // Rounded up to whole pixels: an advance of 61.2 gives 32 + 61.2 = 93.2 and a width of 94.
    return QSize(int(std::ceil(kPadding * 2 + TextLine::advance(displayText(), style))), kHeight);
}

void DeskPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so the 1-wide border, centred on its path, stays inside the
    // widget.
    const QRectF box = rect().toRectF().adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = box.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    const QColor background = ThemeColor(_selected ? PaletteRole::text : PaletteRole::surface).resolve();
    const QColor border = ThemeColor(_selected ? PaletteRole::text : PaletteRole::border).resolve();
    const QColor text = ThemeColor(_selected ? PaletteRole::surface : PaletteRole::text).resolve();
    painter.fillPath(shape, background);
    painter.setPen(QPen(border, 1));
    painter.drawPath(shape);
    paintStateLayer(painter, shape, text);
    const AppTextStyle &style = AppDesktopText::label();
    const double top = (height() - style.lineHeight()) / 2;
    TextLine::paintLine(painter, QPointF(kPadding, top), _label, style, text);
    if (_count) {
        QColor faded = text;
        faded.setAlphaF(faded.alphaF() * 0.72);
        TextLine::paintLine(painter, QPointF(kPadding + TextLine::advance(_label, style), top), countText(_count), style,
                            faded);
    }
    paintFocusRing(painter, shape);
}

#include "moc_desk_pill.cpp"
