#pragma once

#include "app_export.h"

#include <QWidget>

class AppButton;
class AppSkeleton;
class CreditosConsumosList;
class CreditosUsageBar;
class MiSuscripcionViewModel;
class TextLine;

// The credits page beside the shell's sidebar: balance and usage on the left,
// the latest consumptions on the right, the purchase card below. Built once;
// every notification updates the same widgets.
class APP_EXPORT MiSuscripcionDesktopLayout : public QWidget
{
    Q_OBJECT

public:
    explicit MiSuscripcionDesktopLayout(MiSuscripcionViewModel *viewModel, QWidget *parent = nullptr);

private:
    void sync();

    MiSuscripcionViewModel *_vm;
    AppSkeleton *_skeleton;
    QWidget *_saldoCard;
    TextLine *_saldo;
    TextLine *_sesiones;
    TextLine *_total;
    TextLine *_porcentaje;
    CreditosUsageBar *_bar;
    TextLine *_consumidos;
    TextLine *_disponibles;
    TextLine *_ritmo;
    TextLine *_consumosEmpty;
    CreditosConsumosList *_consumos;
    AppButton *_comprar;
    bool _comprarDisabled = false;
};
