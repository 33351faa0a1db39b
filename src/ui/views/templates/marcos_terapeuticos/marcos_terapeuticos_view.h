#pragma once

#include "app_export.h"

#include <QWidget>

class MarcosTerapeuticosViewModel;
class WidgetSlot;

// "/marcos-terapeuticos-view": the desktop list with its embedded editor while the
// shell shows its sidebar, the compact page of tiles otherwise; one view model
// for both.
class APP_EXPORT MarcosTerapeuticosView : public QWidget
{
    Q_OBJECT

public:
    explicit MarcosTerapeuticosView(MarcosTerapeuticosViewModel *viewModel = nullptr, QWidget *parent = nullptr);
    ~MarcosTerapeuticosView() override;

    MarcosTerapeuticosViewModel *viewModel() const { return _vm; }

private:
    MarcosTerapeuticosViewModel *_vm;
};

// The compact page: the frameworks as tiles; a tile or "Nuevo marco" opens
// the editor as a page of its own, and the list reloads when it closes.
class APP_EXPORT MarcosTerapeuticosCompact : public QWidget
{
    Q_OBJECT

public:
    explicit MarcosTerapeuticosCompact(MarcosTerapeuticosViewModel *viewModel, QWidget *parent = nullptr);

private:
    void sync();

    MarcosTerapeuticosViewModel *_vm;
    WidgetSlot *_content;
    QWidget *_screen;
    WidgetSlot *_editor;
};
