#pragma once

#include "app_export.h"
#include "ui/views/templates/marco_terapeutico_editor/marco_terapeutico_editor_viewmodel.h"
#include "ui/widgets/common/model_state_layout.h"

#include <QWidget>

#include <optional>

class TextLine;
class WidgetSlot;

// The framework editor: embedded beside the desktop list, the desktop page
// inside the shell with its sidebar, or the compact screen otherwise. It
// builds its own view model and loads the framework when shown.
class APP_EXPORT MarcoTerapeuticoEditorView : public QWidget
{
    Q_OBJECT

public:
    MarcoTerapeuticoEditorView(std::optional<QString> marcoId, std::optional<int> enfoqueEstandar,
                               bool embebido = false, MarcoTerapeuticoEditorViewModel::Callbacks callbacks = {},
                               QWidget *parent = nullptr);
    ~MarcoTerapeuticoEditorView() override;

    MarcoTerapeuticoEditorViewModel *viewModel() const { return _vm; }

private:
    MarcoTerapeuticoEditorViewModel *_vm;
};

// The compact framework screen: name and instructions with the counter, the
// default switch, the sample card and the save action at the bottom.
class APP_EXPORT MarcoTerapeuticoEditorCompact : public QWidget, public ModelStateLayout
{
    Q_OBJECT

public:
    explicit MarcoTerapeuticoEditorCompact(MarcoTerapeuticoEditorViewModel *viewModel, QWidget *parent = nullptr);

    void showModelState() override;

private:
    void sync();

    MarcoTerapeuticoEditorViewModel *_vm;
    WidgetSlot *_top;
    WidgetSlot *_mensaje;
    WidgetSlot *_campos;
    TextLine *_contador = nullptr;
    WidgetSlot *_predeterminado;
    WidgetSlot *_ejemplo;
    WidgetSlot *_duplicar;
    WidgetSlot *_bottom;
};
