#pragma once

#include "app_export.h"
#include "ui/widgets/common/model_state_layout.h"

#include <QString>
#include <QWidget>

class AppSkeleton;
class MarcoTerapeuticoEditorViewModel;
class TextLine;
class WidgetSlot;

// The framework editor of the desktop: an editor card with the header and its
// action, the name and instruction fields with the character counter, the
// default setting, the sample panel and the delete action. Used embedded
// beside the framework list and inside its own page. The two fields are made
// again only for a new version of the texts; typing keeps them.
class APP_EXPORT MarcoTerapeuticoEditorDesktop : public QWidget
{
    Q_OBJECT

public:
    explicit MarcoTerapeuticoEditorDesktop(MarcoTerapeuticoEditorViewModel *viewModel, QWidget *parent = nullptr);

private:
    void sync();
    void save();

    MarcoTerapeuticoEditorViewModel *_vm;
    AppSkeleton *_skeleton;
    WidgetSlot *_header;
    WidgetSlot *_mensaje;
    WidgetSlot *_campos;
    TextLine *_contador = nullptr;
    WidgetSlot *_predeterminado;
    WidgetSlot *_ejemplo;
    WidgetSlot *_eliminar;
};

// The editor as a page of its own inside the desktop shell: at most 900 wide,
// with the breadcrumbs "Marcos terapéuticos" and the framework's title.
class APP_EXPORT MarcoTerapeuticoEditorDesktopPage : public QWidget, public ModelStateLayout
{
    Q_OBJECT

public:
    explicit MarcoTerapeuticoEditorDesktopPage(MarcoTerapeuticoEditorViewModel *viewModel, QWidget *parent = nullptr);

    void showModelState() override;

private:
    void sync();

    MarcoTerapeuticoEditorViewModel *_vm;
    WidgetSlot *_header;
};
