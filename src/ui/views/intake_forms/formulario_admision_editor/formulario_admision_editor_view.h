#pragma once

#include "app_export.h"
#include "ui/widgets/common/model_state_layout.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AppButton;
class LayoutHost;
class AppSkeleton;
class AppSwitch;
class PreguntaCard;
class FormularioAdmisionEditorViewModel;
class QVBoxLayout;
class TextLine;

// The intake form editor: it makes the editor's view model, loads the form
// once, and shows the desktop editor when the form list embeds it, the
// desktop page beside the shell's sidebar, else the compact page.
class APP_EXPORT FormularioAdmisionEditorView : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        std::optional<QString> formularioId;
        bool embebido = false;
        std::function<void(const QString &)> onGuardado;
        std::function<void()> onEliminado;
        std::function<void(bool)> onCambioEdicion;
    };

    explicit FormularioAdmisionEditorView(Params params, QWidget *parent = nullptr);
    ~FormularioAdmisionEditorView() override;

    FormularioAdmisionEditorViewModel *viewModel() const { return _vm; }
    // The layout shown now (compact, desktop page or embedded editor).
    QWidget *currentLayout() const;

private:
    FormularioAdmisionEditorViewModel *_vm;
    QWidget *_embedded = nullptr;
    LayoutHost *_host = nullptr;
};

// The compact page of the editor.
class APP_EXPORT FormularioAdmisionEditorCompact : public QWidget, public ModelStateLayout
{
    Q_OBJECT

public:
    explicit FormularioAdmisionEditorCompact(FormularioAdmisionEditorViewModel *viewModel, QWidget *parent = nullptr);

    void showModelState() override;

private:
    void sync();
    void rebuildDatos();
    void openPreview();

    FormularioAdmisionEditorViewModel *_vm;
    TextLine *_error;
    AppButton *_retry;
    AppSkeleton *_skeleton;
    QVBoxLayout *_datosLayout;
    QPointer<QWidget> _datos;
    int _datosCargas = -1;
    TextLine *_conteo;
    QVBoxLayout *_cardsLayout;
    QHash<int, QPointer<PreguntaCard>> _cards;
    AppButton *_eliminar = nullptr;
    AppButton *_guardar;
};
