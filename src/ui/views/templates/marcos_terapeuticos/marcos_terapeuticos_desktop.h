#pragma once

#include "app_export.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class DesktopListDetail;
class MarcoTerapeuticoEditorView;
class MarcosTerapeuticosViewModel;
class WidgetSlot;

// The framework list of the desktop: the list card on the left (own templates,
// the standard ones, "Nuevo marco") and the editor of the selection beside
// it, made anew for every selection.
class APP_EXPORT MarcosTerapeuticosDesktop : public QWidget
{
    Q_OBJECT

public:
    explicit MarcosTerapeuticosDesktop(MarcosTerapeuticosViewModel *viewModel, QWidget *parent = nullptr);

    MarcoTerapeuticoEditorView *editor() const;
    DesktopListDetail *listDetail() const { return _listDetail; }

private:
    void sync();
    QWidget *buildList();
    QWidget *buildEditor();

    MarcosTerapeuticosViewModel *_vm;
    WidgetSlot *_header;
    WidgetSlot *_list;
    DesktopListDetail *_listDetail;
    QString _detailKey;
    QString _listKey;
};
