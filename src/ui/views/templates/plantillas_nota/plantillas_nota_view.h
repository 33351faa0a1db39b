#pragma once

#include "app_export.h"

#include <QWidget>

class PlantillasNotaViewModel;
class WidgetSlot;

// "/plantillas-nota-view": the desktop list with its embedded editor while the
// shell shows its sidebar, the compact page of tiles otherwise; one view model
// for both.
class APP_EXPORT PlantillasNotaView : public QWidget
{
    Q_OBJECT

public:
    explicit PlantillasNotaView(PlantillasNotaViewModel *viewModel = nullptr, QWidget *parent = nullptr);
    ~PlantillasNotaView() override;

    PlantillasNotaViewModel *viewModel() const { return _vm; }

private:
    PlantillasNotaViewModel *_vm;
};

// The compact page: the templates as tiles; a tile or "Nueva plantilla" opens
// the editor as a page of its own, and the list reloads when it closes.
class APP_EXPORT PlantillasNotaCompact : public QWidget
{
    Q_OBJECT

public:
    explicit PlantillasNotaCompact(PlantillasNotaViewModel *viewModel, QWidget *parent = nullptr);

private:
    void sync();

    PlantillasNotaViewModel *_vm;
    WidgetSlot *_content;
    QWidget *_screen;
    WidgetSlot *_editor;
};
