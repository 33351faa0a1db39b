#pragma once

#include "app_export.h"
#include "core/async.h"
#include "models/templates/marco_terapeutico_picker_state.h"

#include <QMetaType>
#include <QWidget>

#include <optional>

class WidgetSlot;

// The small dialog in which the therapist chooses a patient's framework: the
// account's default, an own framework or a standard one, or asks to manage the
// frameworks. It answers only through the task that showed it.
class APP_EXPORT MarcoTerapeuticoPickerDialog : public QWidget
{
    Q_OBJECT

public:
    explicit MarcoTerapeuticoPickerDialog(const models::MarcoTerapeuticoPickerRequest &request,
                                          QWidget *parent = nullptr);

    const models::MarcoTerapeuticoPickerState &state() const { return _state; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void render();
    void close(const models::MarcoTerapeuticoPickerResult &result);

    models::MarcoTerapeuticoPickerState _state;
    WidgetSlot *_opciones;
    WidgetSlot *_usar;
};

// Shows the picker as a modal dialog (a click outside closes it); nothing when
// it was closed without a choice.
APP_EXPORT core::Task<std::optional<models::MarcoTerapeuticoPickerResult>>
showMarcoTerapeuticoPicker(models::MarcoTerapeuticoPickerRequest request);

Q_DECLARE_METATYPE(models::MarcoTerapeuticoPickerResult)
