#pragma once

#include "app_export.h"
#include "core/async.h"
#include "models/templates/plantilla_nota_picker_state.h"
#include "ui/widgets/templates/plantilla_nota_picker.h"

#include <QWidget>

#include <optional>

class DesktopDialogService;
class DesktopTextField;
class WidgetSlot;

// The two-column picker of the desktop: the templates as cards on the left,
// the framework chips, the instructions and deep analysis of a regeneration
// or the scope on the right, and the summary and buttons in the footer. It
// answers only through the dialog service's result.
class APP_EXPORT PlantillaNotaPickerDesktopDialog : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kDosColumnasDesde = 664;
    static constexpr int kGap = 24;

    explicit PlantillaNotaPickerDesktopDialog(models::PlantillaNotaPickerRequest request, QWidget *parent = nullptr);

    const models::PlantillaNotaPickerState &state() const { return _state; }
    // Widths of the left and right column for a body `available` wide; the
    // right one is 0 when the columns stand one above the other.
    static std::pair<int, int> columnas(int available);
    static QString subtitulo(const models::PlantillaNotaPickerState &state);
    static QString resumen(const models::PlantillaNotaPickerState &state);
    // A suggestion chip: the trimmed text, ". " and the suggestion.
    void sugerir(const QString &sugerencia);
    QString indicaciones() const;

private:
    void render();

    models::PlantillaNotaPickerState _state;
    WidgetSlot *_izquierda;
    WidgetSlot *_derecha;
    DesktopTextField *_indicaciones = nullptr;
    TextLine *_indicacionesAviso = nullptr;
    WidgetSlot *_resumen;
    WidgetSlot *_usar;
    QWidget *_derechaFija = nullptr;
};

// Shows the desktop picker through `dialogs`; nothing when it was closed
// without a result.
APP_EXPORT core::Task<std::optional<models::PlantillaNotaPickerResult>>
showPlantillaNotaPickerDesktop(models::PlantillaNotaPickerRequest request, DesktopDialogService *dialogs);
