#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class AppButton;
class DeskSegmented;
class DeskTag;
class AppSelect;
class TapSurface;
class TextLine;
class TurnoManualViewModel;
class WrapRow;

// Fixed weekly sessions of one patient: the same weekday and time every week,
// every two weeks or every month, booked into the agenda as one series. A
// right side panel of the desktop layout that runs the manual booking in
// series mode. Saving adds a new series and never touches the current one.
class APP_EXPORT SesionesFijasPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kWidth = 520;

    // What the patient record knows when it opens the panel.
    struct Inputs {
        QString pacienteId;
        QString pacienteNombre;
        // Of the patient's current series, when there is one.
        std::optional<int> weekday;
        std::optional<QString> hora;
        std::optional<int> cadence;
        // The current series' modality, else the patient's usual one.
        std::optional<int> modality;
        // The patient's session length in minutes.
        std::optional<int> duration;
        // The current series in words (weekday, time and cadence); none without one.
        std::optional<QString> serieActual;
    };

    // Builds the panel and starts its model in series mode. `viewModel`, when
    // given, is taken over instead of a new one.
    explicit SesionesFijasPanel(Inputs inputs, TurnoManualViewModel *viewModel = nullptr, QWidget *parent = nullptr);
    ~SesionesFijasPanel() override;

    // Shows the panel through the desktop dialog service; true when a series
    // was saved (the record then reloads the patient's appointments).
    static core::Task<bool> open(Inputs inputs);

    // "Ana" of "Ana María Pérez"; "el paciente" for a blank name.
    static QString shortName(const QString &name);

    TurnoManualViewModel *viewModel() const { return _viewModel; }

private:
    void refresh();
    void refreshHora();
    void refreshDuracion();
    void refreshInicio();
    void refreshPreview();

    Inputs _inputs;
    TurnoManualViewModel *_viewModel;
    QList<TapSurface *> _dayButtons;
    AppSelect *_hora = nullptr;
    AppSelect *_duracion = nullptr;
    AppSelect *_inicio = nullptr;
    DeskSegmented *_frecuencia = nullptr;
    DeskSegmented *_modalidad = nullptr;
    TextLine *_termina = nullptr;
    TextLine *_titulo = nullptr;
    TextLine *_resumen = nullptr;
    DeskTag *_reservadas = nullptr;
    QWidget *_chipsHost = nullptr;
    WrapRow *_chips = nullptr;
    QString _chipsKey;
    TextLine *_footnote = nullptr;
    AppButton *_guardar = nullptr;
    bool _updating = false;
};
