#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QList>
#include <QWidget>

#include <functional>

class ConfiguracionesViewModel;
class WidgetSlot;

// "/configuraciones-view": the booking rules and the reference price. The
// desktop page while the shell shows its sidebar, the compact page of rows,
// option sheets and the price dialog otherwise; every change is saved at once.
class APP_EXPORT ConfiguracionesView : public QWidget
{
    Q_OBJECT

public:
    explicit ConfiguracionesView(ConfiguracionesViewModel *viewModel = nullptr, QWidget *parent = nullptr);
    ~ConfiguracionesView() override;

    ConfiguracionesViewModel *viewModel() const { return _vm; }

private:
    ConfiguracionesViewModel *_vm;
};

// The compact page: "RESERVAS" and its seven rows.
class APP_EXPORT ConfiguracionesCompact : public QWidget
{
    Q_OBJECT

public:
    explicit ConfiguracionesCompact(ConfiguracionesViewModel *viewModel, QWidget *parent = nullptr);

    // The option sheet of a row: the fixed options labelled by the rule; the
    // chosen value goes to the setter, a dismissed sheet changes nothing.
    static core::Task<> pickInt(QString title, QList<int> options, std::function<QString(int)> label,
                                QPointer<ConfiguracionesViewModel> vm, int which);
    static core::Task<> pickWhatsApp(QPointer<ConfiguracionesViewModel> vm);
    static core::Task<> pickPrice(QPointer<ConfiguracionesViewModel> vm);

private:
    void sync();

    ConfiguracionesViewModel *_vm;
    WidgetSlot *_content;
};
