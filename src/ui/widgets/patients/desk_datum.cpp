/*
 * Stacks a label line over a value line in a column without margins; both lines stay reachable for
 * callers through accessors.
 */
#include "ui/widgets/patients/desk_datum.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/text_line.h"

#include <QVBoxLayout>

DeskDatum::DeskDatum(const QString &label, const QString &value, std::optional<ThemeColor> valueColor, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    _label = new TextLine(label, AppDesktopText::tag(), PaletteRole::textMuted);
    _label->setUpperCase(true);
    // Without a colour of its own the value takes the normal text colour.
    _value = new TextLine(value, AppTextStyles::sans(600, 14, 20), valueColor.value_or(PaletteRole::text));
    column->addWidget(_label);
    column->addWidget(_value);
}

#include "moc_desk_datum.cpp"
