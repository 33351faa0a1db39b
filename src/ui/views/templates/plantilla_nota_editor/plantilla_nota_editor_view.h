#pragma once

#include "app_export.h"
#include "ui/views/templates/plantilla_nota_editor/plantilla_nota_editor_viewmodel.h"
#include "ui/widgets/common/model_state_layout.h"

#include <QWidget>

#include <optional>

// The note-template editor: embedded beside the desktop list, the desktop
// page inside the shell with its sidebar, or the compact page otherwise. It
// builds its own view model and loads the template when shown.
class APP_EXPORT PlantillaNotaEditorView : public QWidget
{
    Q_OBJECT

public:
    PlantillaNotaEditorView(std::optional<QString> plantillaId, std::optional<int> estiloEstandar,
                            bool embebido = false, PlantillaNotaEditorViewModel::Callbacks callbacks = {},
                            QWidget *parent = nullptr);
    ~PlantillaNotaEditorView() override;

    PlantillaNotaEditorViewModel *viewModel() const { return _vm; }

private:
    PlantillaNotaEditorViewModel *_vm;
};

// The compact editor page: fields, the default card, the sections as cards
// that open and close, and the save and preview actions at the bottom.
class APP_EXPORT PlantillaNotaEditorCompact : public QWidget, public ModelStateLayout
{
    Q_OBJECT

public:
    explicit PlantillaNotaEditorCompact(PlantillaNotaEditorViewModel *viewModel, QWidget *parent = nullptr);

    void showModelState() override;

    // The property that tells which section a section's field belongs to.
    static constexpr const char *kSeccionId = "seccionId";
    // The model's section names and descriptions in the section fields of
    // `layout` (either layout of the editor).
    static void showSeccionTexts(QWidget *layout, const PlantillaNotaEditorViewModel &vm);

private:
    void sync();
    QWidget *seccionCard(int index);

    PlantillaNotaEditorViewModel *_vm;
    class AppScreen *_screen;
    class WidgetSlot *_topBar;
    class WidgetSlot *_mensaje;
    class WidgetSlot *_campos;
    class WidgetSlot *_predeterminada;
    QWidget *_hint;
    class WidgetSlot *_seccionesTitulo;
    class WidgetSlot *_acciones;
    class StickyBottomBar *_bottomBar;
    class WidgetSlot *_bottomActions;
    QHash<int, QPointer<QWidget>> _cards;
    QHash<int, QString> _cardKeys;
};
