#pragma once

#include "app_export.h"

#include <QWidget>

class GeneralSettingsViewModel;

// "General" on the desktop: breadcrumbs back to the account when the page was
// pushed, and the three entries as tiles.
class APP_EXPORT GeneralSettingsDesktopLayout : public QWidget
{
    Q_OBJECT

public:
    explicit GeneralSettingsDesktopLayout(GeneralSettingsViewModel *viewModel, QWidget *parent = nullptr);
};
