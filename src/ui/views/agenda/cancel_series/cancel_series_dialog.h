#pragma once

#include "app_export.h"
#include "core/dialog_service.h"
#include "ui/views/agenda/cancel_series/cancel_series_choice.h"
#include "ui/views/agenda/cancel_series/cancel_series_dialog_model.h"

#include <QWidget>

// Asks whether to cancel one appointment or the whole series it belongs to:
// "Cancelar la serie" (confirmed, series), "Solo este turno" (confirmed,
// single) or "Volver" (not confirmed).
class APP_EXPORT CancelSeriesDialog : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kPreferredWidth = 400;

    CancelSeriesDialog(const core::DialogRequest &request, core::DialogCompleter completer, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void complete(bool confirmed, std::optional<CancelSeriesChoice> choice);

    CancelSeriesDialogModel _model;
    core::DialogCompleter _completer;
};
