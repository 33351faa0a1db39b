/*
 * Makes a switch from the params and hands it to the base row as its control. The switch must
 * exist before the base is constructed, so the public constructor creates it and delegates to the
 * private one, which can both pass it on and keep the pointer.
 */
#include "ui/widgets/account/settings_toggle_row.h"

#include "ui/widgets/account/settings_switch.h"

namespace {

SettingsSwitch *switchFor(const SettingsToggleRow::Params &params)
{
    auto *toggle = new SettingsSwitch(
        SettingsSwitch::Params{.value = params.value, .onChanged = params.onChanged, .label = params.title});
    if (!params.switchKey.isEmpty())
        toggle->setObjectName(params.switchKey);
    return toggle;
}

} // namespace

// The params are copied, not moved: switchFor reads them too, and the order in which arguments are
// evaluated is not fixed.
SettingsToggleRow::SettingsToggleRow(Params params, QWidget *parent)
    : SettingsToggleRow(params, switchFor(params), parent)
{
}

SettingsToggleRow::SettingsToggleRow(Params params, SettingsSwitch *toggle, QWidget *parent)
    : SettingsRow(SettingsRow::Params{.title = params.title,
                                      .subtitle = params.subtitle,
                                      .control = toggle,
                                      .topDivider = params.topDivider,
                                      .padding = params.padding,
                                      .gap = kGap},
                  parent),
      _switch(toggle), _label(params.title)
{
}

void SettingsToggleRow::setValue(bool value, std::function<void(bool)> onChanged)
{
    // The switch replaces its whole set of params, so the title goes along again; left out, the
    // spoken label would be cleared.
    _switch->setParams(SettingsSwitch::Params{.value = value, .onChanged = std::move(onChanged), .label = _label});
}

#include "moc_settings_toggle_row.cpp"
