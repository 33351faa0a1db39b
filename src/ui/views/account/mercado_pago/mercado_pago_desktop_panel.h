#pragma once

#include "app_export.h"

#include <QWidget>

class AccountTag;
class AppButton;
class MercadoPagoViewModel;
class SettingsToggleRow;
class StatusChip;
class TextLine;

// The link's state and actions inside the desktop "Cobros" card: the title
// row, what is known of the account, the collection switch, the state chip
// with connect and disconnect, and the error line.
class APP_EXPORT MercadoPagoDesktopPanel : public QWidget
{
    Q_OBJECT

public:
    explicit MercadoPagoDesktopPanel(MercadoPagoViewModel *viewModel, QWidget *parent = nullptr);

private:
    void sync();

    MercadoPagoViewModel *_vm;
    TextLine *_subtitle;
    QWidget *_details;
    TextLine *_user;
    TextLine *_vence;
    TextLine *_warning;
    SettingsToggleRow *_business;
    AccountTag *_unlinkedTag;
    StatusChip *_chip;
    AppButton *_disconnect;
    AppButton *_connect;
    TextLine *_error;
};
