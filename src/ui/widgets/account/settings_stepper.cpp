/*
 * Sets two step buttons around a text and paints the box behind them. It holds no number: a press
 * runs the caller's callback, and the text stays as it was given to the constructor.
 */
#include "ui/widgets/account/settings_stepper.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

// A 32 × 32 rounded button with a 16 icon on the neutral fill.
class StepButton : public TapSurface
{
public:
    // Without a parent at first: the stepper's layout takes the button in. An empty action leaves
    // it disabled.
    StepButton(AppIcon icon, const QString &tooltip, std::function<void()> action)
        : TapSurface(WithoutAction::disabled), _icon(icon)
    {
        setFixedSize(32, 32);
        setToolTip(tooltip);
        setAccessibleName(tooltip);
        setDisabledOpacity(0.4);
        setAction(std::move(action));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Set before the first drawing call, so that fill, state layer and icon fade together.
        painter.setOpacity(paintOpacity());
        QPainterPath shape;
        shape.addRoundedRect(rect().toRectF(), 8, 8);
        painter.fillPath(shape, palette.surfaceMuted);
        paintStateLayer(painter, shape, palette.text);
        _icon.paint(painter, rect().toRectF(), 16, palette.text);
        paintFocusRing(painter, shape);
    }

private:
    AppIcon _icon;
};

} // namespace

SettingsStepper::SettingsStepper(Params params, QWidget *parent) : QWidget(parent)
{
    // Exactly the 32 of the buttons plus the margins of 4 above and below; a change to one needs
    // the others changed too.
    setFixedHeight(40);
    setAccessibleName(params.label);
    setAccessibleDescription(params.valueText);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);
    // The params are this constructor's own copy, so the callbacks can be moved out; the value
    // text is still read afterwards.
    _minus = new StepButton(LucideIcons::minus, QStringLiteral("Restar"), std::move(params.onDecrement));
    _minus->setObjectName(QStringLiteral("settings-stepper-minus"));
    _plus = new StepButton(LucideIcons::plus, QStringLiteral("Sumar"), std::move(params.onIncrement));
    _plus->setObjectName(QStringLiteral("settings-stepper-plus"));
    auto *value = new TextLine(params.valueText, AppDesktopText::title(), PaletteRole::text);
    value->setObjectName(QStringLiteral("settings-stepper-value"));
    value->setAlignment(Qt::AlignCenter);
    // Values narrower than this take the same room, so the buttons stand equally far apart for
    // them. The whole box is then at least 4 + 32 + 4 + 36 + 4 + 32 + 4 = 116 wide.
    value->setMinimumWidth(36);
    row->addWidget(_minus);
    row->addWidget(value);
    row->addWidget(_plus);
}

void SettingsStepper::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette.border, 1));
    painter.setBrush(palette.surface);
    painter.drawRoundedRect(rect().toRectF().adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

#include "moc_settings_stepper.cpp"
