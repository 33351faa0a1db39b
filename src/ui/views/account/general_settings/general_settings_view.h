#pragma once

#include "app_export.h"

#include <QWidget>

class GeneralSettingsViewModel;

// "/general-settings-view": the compact page (back button, three rows) or,
// beside the shell's sidebar, the desktop page of three tiles.
class APP_EXPORT GeneralSettingsView : public QWidget
{
    Q_OBJECT

public:
    explicit GeneralSettingsView(GeneralSettingsViewModel *viewModel = nullptr, QWidget *parent = nullptr);
    ~GeneralSettingsView() override;

    GeneralSettingsViewModel *viewModel() const { return _vm; }

    static QWidget *buildCompact(GeneralSettingsViewModel *vm);

private:
    GeneralSettingsViewModel *_vm;
};
