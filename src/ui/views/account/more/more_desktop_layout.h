#pragma once

#include "app_export.h"

#include <QWidget>

class MoreViewModel;
class WidgetSlot;

// "Tu cuenta" on the desktop: profile and admission link beside the credits
// and the colleague pages, the settings grid and the account footer.
class APP_EXPORT MoreDesktopLayout : public QWidget
{
    Q_OBJECT

public:
    explicit MoreDesktopLayout(MoreViewModel *viewModel, QWidget *parent = nullptr);

private:
    void sync();

    MoreViewModel *_vm;
    WidgetSlot *_content;
};
