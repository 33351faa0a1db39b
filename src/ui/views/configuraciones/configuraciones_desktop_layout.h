#pragma once

#include "app_export.h"

#include <QWidget>

class ConfiguracionesViewModel;

// "Reservas y cobros" on the desktop.
class APP_EXPORT ConfiguracionesDesktopLayout : public QWidget
{
    Q_OBJECT

public:
    explicit ConfiguracionesDesktopLayout(ConfiguracionesViewModel *viewModel, QWidget *parent = nullptr);
};
