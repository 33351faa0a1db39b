/*
 * Draws the closed field with the label of the current value and builds a fresh menu from the
 * options each time it is opened. Choosing an entry calls the on-change but does not write the
 * value here, so the field goes on showing the one it was built with. The box is painted in one
 * call at rest and in separate steps while hovered or pressed.
 */
#include "ui/widgets/account/settings_select.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_menu.h"
#include "ui/widgets/common/nine_slice_painter.h"
#include "ui/widgets/common/text_line.h"

#include <QPainter>
#include <QPainterPath>

SettingsSelect::SettingsSelect(Params params, QWidget *parent)
    : TapSurface(WithoutAction::disabled, parent), _params(std::move(params))
{
    setFixedSize(_params.width, 44);
    setToolTip(_params.tooltip);
    setAccessibleName(_params.tooltip);
    setAccessibleDescription(currentLabel());
    setCursor(Qt::PointingHandCursor);
    if (_params.onChange)
        setAction([this] { openMenu(); });
}

QString SettingsSelect::currentLabel() const
{
    return _params.label ? _params.label(_params.value) : QString::number(_params.value);
}

AppMenu *SettingsSelect::openMenu()
{
    // A tap gets here only with an on-change, as the constructor sets no action otherwise; direct
    // callers get nullptr.
    if (!_params.onChange)
        return nullptr;
    // Deferred deletion, since this may run while the old menu is still handling an event.
    if (_menu)
        _menu->deleteLater();
    _menu = new AppMenu(this);
    _menu->setObjectName(QStringLiteral("settings-select-menu"));
    _menu->setMinimumWidth(width());
    for (int option : _params.options) {
        // Each entry keeps its own copy of the callback and its option, and reads nothing from
        // this select when it is chosen.
        const std::function<void(int)> onChange = _params.onChange;
        QAction *action = _menu->addChoice(_params.label ? _params.label(option) : QString::number(option),
                                           option == _params.value, [onChange, option] { onChange(option); });
        action->setObjectName(QStringLiteral("settings-select-option-") + QString::number(option));
    }
    _menu->popup(this);
    return _menu;
}

namespace {

// The field in `first` with a hairline in `second` on its edge.
void drawSelectBox(QPainter &painter, const QRectF &box, const NineSlicePainter::Key &key)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), key.radius, key.radius);
    painter.fillPath(shape, QColor::fromRgba(key.first));
    painter.setPen(QPen(QColor::fromRgba(key.second), key.width));
    painter.drawPath(shape);
}

} // namespace

void SettingsSelect::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(paintOpacity());
    const QRectF box = rect().toRectF().adjusted(0.5, 0.5, -0.5, -0.5);
    // Built ahead of both branches, because the focus ring at the end follows the same outline.
    QPainterPath shape;
    shape.addRoundedRect(box, 10, 10);
    if (hasAction() && (isHovered() || isPressed())) {
        // The hover veil goes between the fill and the hairline.
        painter.fillPath(shape, palette.surface);
        paintStateLayer(painter, shape, palette.text);
        painter.setPen(QPen(palette.border, 1));
        painter.drawPath(shape);
    } else {
        // With nothing between fill and hairline the box can be painted in one call. Radius 10 and
        // width 1 must match the other branch, or the outline would shift on hover.
        NineSlicePainter::paint(painter, rect(),
                                {.draw = drawSelectBox, .radius = 10, .first = palette.surface.rgba(),
                                 .second = palette.border.rgba(), .width = 1});
    }
    AppTextStyle style = AppDesktopText::title();
    style = style.withWeight(600);
    const double chevron = 16;
    // Taken off are 14 on the left, 8 before the chevron, the chevron itself and 12 after it. At
    // the default width of 160 the box is 159 wide, which leaves 109 for the text; a longer label
    // is elided.
    const double textWidth = box.width() - 14 - 8 - chevron - 12;
    QString text = currentLabel();
    const QFontMetricsF metrics(style.font());
    text = metrics.elidedText(text, Qt::ElideRight, textWidth);
    TextLine::paintLine(painter, QPointF(14, (box.height() - style.lineHeight()) / 2), text, style, palette.text);
    AppIcon(LucideIcons::chevronDown)
        .paint(painter, QRectF(box.width() - 12 - chevron, (box.height() - chevron) / 2, chevron, chevron), chevron,
               palette.textMuted);
    paintFocusRing(painter, shape);
}

#include "moc_settings_select.cpp"
