#pragma once

#include "app_export.h"
#include "ui/widgets/account/settings_row.h"

#include <functional>

class SettingsSwitch;

// A settings row whose control is a switch: the switch carries the value, the
// change action (none: disabled), the row title as its spoken label and the
// given key as its object name.
class APP_EXPORT SettingsToggleRow : public SettingsRow
{
    Q_OBJECT

public:
    static constexpr int kGap = 14;

    struct Params {
        QString title;
        std::optional<QString> subtitle;
        bool value = false;
        std::function<void(bool)> onChanged;
        QString switchKey;
        bool topDivider = false;
        QMargins padding{0, 14, 0, 14};
    };

    explicit SettingsToggleRow(Params params, QWidget *parent = nullptr);

    SettingsSwitch *toggle() const { return _switch; }
    // Passes a new value and action to the switch (the row keeps no state).
    void setValue(bool value, std::function<void(bool)> onChanged);

private:
    SettingsToggleRow(Params params, SettingsSwitch *toggle, QWidget *parent);

    SettingsSwitch *_switch;
    QString _label;
};
