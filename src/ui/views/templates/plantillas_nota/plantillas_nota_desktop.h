#pragma once

#include "app_export.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class DesktopListDetail;
class PlantillaNotaEditorView;
class PlantillasNotaViewModel;
class WidgetSlot;

// The template list of the desktop: the list card on the left (own templates,
// the standard ones, "Nueva plantilla") and the editor of the selection beside
// it, made anew for every selection.
class APP_EXPORT PlantillasNotaDesktop : public QWidget
{
    Q_OBJECT

public:
    explicit PlantillasNotaDesktop(PlantillasNotaViewModel *viewModel, QWidget *parent = nullptr);

    PlantillaNotaEditorView *editor() const;
    DesktopListDetail *listDetail() const { return _listDetail; }

private:
    void sync();
    QWidget *buildList();
    QWidget *buildEditor();

    PlantillasNotaViewModel *_vm;
    WidgetSlot *_header;
    WidgetSlot *_list;
    DesktopListDetail *_listDetail;
    QString _detailKey;
    QString _listKey;
};
