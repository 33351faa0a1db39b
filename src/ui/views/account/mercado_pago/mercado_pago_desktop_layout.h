#pragma once

#include "app_export.h"

#include <QWidget>

class MercadoPagoViewModel;

// The Mercado Pago page beside the shell's sidebar: the settings header with
// the way back to "Reservas y cobros" and the "Cobros" card holding the panel.
class APP_EXPORT MercadoPagoDesktopLayout : public QWidget
{
    Q_OBJECT

public:
    explicit MercadoPagoDesktopLayout(MercadoPagoViewModel *viewModel, QWidget *parent = nullptr);
};
