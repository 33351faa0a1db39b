/*
 * Paints one time slot as a bordered card with three lines of text on the left and a round icon on
 * the right. setParams takes a whole new state, hands the tap callback, checked state and spoken
 * name to the TapSurface base, and repaints. The selected flag then picks the fill, border width,
 * word, icon and colour in paintEvent, so a tap changes nothing here until the caller passes new
 * params.
 */
#include "ui/widgets/agenda/time_slot_card.h"

#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/text_line.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double kPad = 14;
constexpr double kIcon = 20;

AppTextStyle smallBold()
{
    return AppTextStyles::caption().withWeight(700);
}

QString availableText()
{
    return QStringLiteral("Disponible");
}

QString chosenText()
{
    return QStringLiteral("Seleccionado");
}

AppTextStyle largeBold()
{
    return AppTextStyles::title().withWeight(700);
}

} // namespace

TimeSlotCard::TimeSlotCard(Params params, QWidget *parent) : TapSurface(WithoutAction::inert, parent)
{
    setAccessibleRole(QAccessible::Button);
    setParams(std::move(params));
}

void TimeSlotCard::setParams(Params params)
{
    _params = std::move(params);
    // Replaced on each call, so the callback of earlier params does not stay behind.
    setAction(_params.onTap);
    setAccessibleChecked(_params.selected);
    setAccessibleName(_params.start + QStringLiteral(" a ") + _params.end + QStringLiteral(", ")
                      + (_params.selected ? QStringLiteral("seleccionado") : QStringLiteral("disponible")));
    update();
}

QSize TimeSlotCard::sizeHint() const
{
    // The same three line heights, in the order paintEvent stacks them, between a padding of 14
    // above and below.
    const double h = 2 * kPad + smallBold().lineHeight() + largeBold().lineHeight() + AppTextStyles::meta().lineHeight();
    // As wide for either word over the time, so choosing it moves nothing.
    const double w = 2 * kPad
                     + std::max({TextLine::advance(_params.start, largeBold()),
                                 TextLine::advance(availableText(), smallBold()),
                                 TextLine::advance(chosenText(), smallBold())})
                     + 12 + kIcon;
    // Never narrower than 140, however short the texts.
    return QSize(int(std::ceil(std::max(w, 140.0))), int(std::ceil(h)));
}

void TimeSlotCard::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double border = _params.selected ? 2 : 1.5;
    QPainterPath shape;
    // The pen is centred on its path, so the shape moves in by half the border: 1 for the selected
    // card's 2, 0.75 for 1.5. Without this the outer half would be clipped at the widget's edge.
    shape.addRoundedRect(QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2), 14, 14);
    painter.fillPath(shape, _params.selected ? palette.primarySoft : palette.surface);
    painter.setPen(QPen(palette.primary, border));
    painter.drawPath(shape);
    // Laid over the fill and border but before the texts and icon, which keep their full colour.
    paintStateLayer(painter, shape, palette.primary);
    const QColor startColour = _params.selected ? palette.primary : palette.text;
    double y = kPad;
    // The word over the time says what the card is now, as the screen reader does.
    TextLine::paintLine(painter, QPointF(kPad, y), _params.selected ? chosenText() : availableText(), smallBold(),
                        palette.primary);
    // y is the top of the next line and moves down by the height of the line just painted.
    y += smallBold().lineHeight();
    TextLine::paintLine(painter, QPointF(kPad, y), _params.start, largeBold(), startColour);
    y += largeBold().lineHeight();
    TextLine::paintLine(painter, QPointF(kPad, y), QStringLiteral("a ") + _params.end, AppTextStyles::meta(),
                        palette.textMuted);
    const AppIcon icon(_params.selected ? LucideIcons::circleCheck : LucideIcons::circle);
    // Placed from the right edge, so extra width opens up between texts and icon.
    icon.paint(painter, QRectF(width() - kPad - kIcon, (height() - kIcon) / 2, kIcon, kIcon), kIcon, startColour);
    paintFocusRing(painter, shape);
}

#include "moc_time_slot_card.cpp"
