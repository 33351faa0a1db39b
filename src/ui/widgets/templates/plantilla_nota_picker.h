#pragma once

#include "app_export.h"
#include "core/async.h"
#include "models/templates/plantilla_nota_picker_state.h"

#include <QMetaType>
#include <QWidget>

#include <optional>

class AppTextArea;
class TextLine;
class WidgetSlot;

// The texts the compact and the desktop picker share.
namespace PlantillaNotaPickerTextos {
// The instructions of a regeneration hold at most this many whole characters.
inline constexpr int kMaxIndicaciones = 1000;
// "Plantilla de la nota", "Cómo escribir la nota" or "Regenerar nota".
APP_EXPORT QString titulo(models::PlantillaNotaPickerModo modo);
// "Solo a esta sesión" and "Siempre con <name>" (or "Siempre").
APP_EXPORT QString alcanceSolo();
APP_EXPORT QString alcanceSiempre(const std::optional<QString> &nombre);
// "siempre con <name>", "siempre" or "solo esta sesión".
APP_EXPORT QString palabrasAlcance(bool siempre, const std::optional<QString> &nombre);
// The fixed sentence of a regeneration, followed by the notice when there is one.
APP_EXPORT QString avisoRegenerar(const std::optional<QString> &aviso);
// The framework's label for the current chips ("Integrativo", an own name…).
APP_EXPORT QString marcoNombre(const models::PlantillaNotaPickerState &state);
} // namespace PlantillaNotaPickerTextos

// The compact picker of a note's template and framework: the templates as a
// list of rows, the framework chips, the instructions and deep analysis of a
// regeneration or the scope question, the summary line and the buttons. It
// answers only through the task that showed it.
class APP_EXPORT PlantillaNotaPickerDialog : public QWidget
{
    Q_OBJECT

public:
    explicit PlantillaNotaPickerDialog(models::PlantillaNotaPickerRequest request, QWidget *parent = nullptr);

    const models::PlantillaNotaPickerState &state() const { return _state; }
    // The subtitle under the title.
    static QString subtitulo(const models::PlantillaNotaPickerState &state);
    // The summary line above the buttons; empty when it is not shown.
    static QString resumen(const models::PlantillaNotaPickerState &state);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void render();

    models::PlantillaNotaPickerState _state;
    WidgetSlot *_dinamico;
    AppTextArea *_indicaciones = nullptr;
    TextLine *_indicacionesAviso = nullptr;
    WidgetSlot *_profundo = nullptr;
    WidgetSlot *_resumen;
    WidgetSlot *_botones;
};

// Shows the compact picker as a modal dialog (a click outside closes it);
// nothing when it was dismissed.
APP_EXPORT core::Task<std::optional<models::PlantillaNotaPickerResult>>
showPlantillaNotaPicker(models::PlantillaNotaPickerRequest request);

Q_DECLARE_METATYPE(models::PlantillaNotaPickerResult)
