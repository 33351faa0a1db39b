#pragma once

#include "app_export.h"

#include <QWidget>

class ConfiguracionesViewModel;
class WidgetSlot;
class PriceField;

// "Reservas y cobros" on the desktop: the rules in three cards beside the
// price card and a note, built from the settings kit.
class APP_EXPORT ConfiguracionesDesktopLayout : public QWidget
{
    Q_OBJECT

public:
    explicit ConfiguracionesDesktopLayout(ConfiguracionesViewModel *viewModel, QWidget *parent = nullptr);

private:
    void sync();

    ConfiguracionesViewModel *_vm;
    WidgetSlot *_main;
    PriceField *_price;
    // The price card and its note beside the rules.
    QWidget *_side;
};
