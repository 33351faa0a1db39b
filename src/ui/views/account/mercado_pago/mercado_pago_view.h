#pragma once

#include "app_export.h"

#include <QWidget>

class AppButton;
class AppCard;
class AppSwitch;
class MercadoPagoConnectButton;
class MercadoPagoViewModel;
class StatusChip;
class TextLine;

// "/mercado-pago-view": the Mercado Pago link, compact or beside the shell's
// sidebar.
class APP_EXPORT MercadoPagoView : public QWidget
{
    Q_OBJECT

public:
    explicit MercadoPagoView(MercadoPagoViewModel *viewModel = nullptr, QWidget *parent = nullptr);
    ~MercadoPagoView() override;

    MercadoPagoViewModel *viewModel() const { return _vm; }

private:
    MercadoPagoViewModel *_vm;
};

// The compact page: the link's state, the collection switch, connect and
// disconnect. Built once; notifications update the same widgets.
class APP_EXPORT MercadoPagoCompact : public QWidget
{
    Q_OBJECT

public:
    explicit MercadoPagoCompact(MercadoPagoViewModel *viewModel, QWidget *parent = nullptr);

private:
    void sync();

    MercadoPagoViewModel *_vm;
    TextLine *_subtitle;
    StatusChip *_chip;
    TextLine *_user;
    TextLine *_vence;
    TextLine *_warning;
    AppCard *_switchCard;
    AppSwitch *_switch;
    TextLine *_switchSubtitle;
    MercadoPagoConnectButton *_connect;
    AppButton *_disconnect;
    TextLine *_error;
};
