#pragma once

#include "app_export.h"

#include <QWidget>

class AppButton;
class AppSkeleton;
class CreditosConsumosList;
class CreditosUsageBar;
class MiSuscripcionViewModel;
class TextLine;
class QWidget;

// "/mi-suscripcion-view": the therapist's credits, compact or beside the
// shell's sidebar. Loads, then keeps the balance current while open.
class APP_EXPORT MiSuscripcionView : public QWidget
{
    Q_OBJECT

public:
    explicit MiSuscripcionView(MiSuscripcionViewModel *viewModel = nullptr, QWidget *parent = nullptr);
    ~MiSuscripcionView() override;

    MiSuscripcionViewModel *viewModel() const { return _vm; }

private:
    MiSuscripcionViewModel *_vm;
};

// The compact page: balance, usage and (when there are any) the latest
// consumptions. Built once; every notification updates the same widgets.
class APP_EXPORT MiSuscripcionCompact : public QWidget
{
    Q_OBJECT

public:
    explicit MiSuscripcionCompact(MiSuscripcionViewModel *viewModel, QWidget *parent = nullptr);

private:
    void sync();

    MiSuscripcionViewModel *_vm;
    AppSkeleton *_skeleton;
    QWidget *_saldoCard;
    TextLine *_saldo;
    TextLine *_sesiones;
    AppButton *_recargar;
    TextLine *_total;
    TextLine *_porcentaje;
    CreditosUsageBar *_bar;
    TextLine *_consumidos;
    TextLine *_disponibles;
    QWidget *_ritmoNote;
    TextLine *_ritmo;
    QWidget *_consumosCard;
    CreditosConsumosList *_consumos;
};
