#pragma once

#include "app_export.h"
#include "models/intake_forms/pregunta_draft.h"

#include "ui/widgets/common/app_select.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class AppSwitch;
class DesktopIconButton;
class FormularioAdmisionEditorViewModel;
class QVBoxLayout;

// The type picker of a question: the eight types by their full names; the
// closed field shows ticks as the short "Casillas".
class APP_EXPORT TipoPreguntaSelect : public AppSelect
{
    Q_OBJECT

public:
    explicit TipoPreguntaSelect(models::TipoPregunta tipo, std::function<void(models::TipoPregunta)> onChanged,
                                QWidget *parent = nullptr);
    void setTipo(models::TipoPregunta tipo);
    QString shownText() const override;

private:
    bool _setting = false;
};

// The editor of one open question, in both layouts: text, type, description,
// the part of its type (options, bounds or the answer's sample) and the
// footer (required switch, move, duplicate, delete). It follows its question
// by key: the question's fields are made once and keep what is typed; the
// part of the type is made again only when the type or the options change.
class APP_EXPORT PreguntaEditorBody : public QWidget
{
    Q_OBJECT

public:
    PreguntaEditorBody(FormularioAdmisionEditorViewModel *viewModel, int clave, bool desktop,
                       QWidget *parent = nullptr);

    int clave() const { return _clave; }
    // Brings switches, buttons and the part of the type up to date.
    void sync();
    // The question's texts from the model in its fields, for the layout
    // about to show again (typed meanwhile in the other one).
    void showTexts();

private:
    int index() const;
    void rebuildTypePart();
    QWidget *buildOpciones(const PreguntaDraft &pregunta);
    QWidget *buildRango(const PreguntaDraft &pregunta);

    FormularioAdmisionEditorViewModel *_vm;
    int _clave;
    bool _desktop;
    QVBoxLayout *_column;
    TipoPreguntaSelect *_tipo = nullptr;
    QPointer<QWidget> _typePart;
    QWidget *_addOption = nullptr;
    AppSwitch *_obligatoria = nullptr;
    DesktopIconButton *_up = nullptr;
    DesktopIconButton *_down = nullptr;
    DesktopIconButton *_duplicate = nullptr;
    DesktopIconButton *_delete = nullptr;
    // What the part of the type was built for: the type and the option keys.
    models::TipoPregunta _builtTipo = models::TipoPregunta::textoCorto;
    QList<int> _builtOpciones;
};

// The question's index in the view model by its key, or -1.
APP_EXPORT int indiceDeClave(const FormularioAdmisionEditorViewModel &viewModel, int clave);
