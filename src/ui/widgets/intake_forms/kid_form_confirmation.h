#pragma once

#include "app_export.h"
#include "core/async.h"
#include "models/shared/formulario_admision.h"

#include <QWidget>

#include <functional>

// Asks the therapist to confirm using a form for children and adolescents,
// which a responsible adult fills in. The desktop card beside the shell's
// sidebar, the compact dialog elsewhere. True to go on; false for "Elegir
// otro" and for a dismissal.
APP_EXPORT core::Task<bool> showKidFormConfirmationDialog(QWidget *context, models::FormularioAdmision formulario);

// The name the dialogs show: the trimmed name, or "Este formulario".
APP_EXPORT QString kidFormDisplayName(const models::FormularioAdmision &formulario);

// The desktop card of the confirmation ("kid-form-confirm", "kid-form-choose-other").
class APP_EXPORT KidFormConfirmationDesktopDialog : public QWidget
{
    Q_OBJECT

public:
    // Without `onResult` the buttons answer the open desktop dialog.
    explicit KidFormConfirmationDesktopDialog(const models::FormularioAdmision &formulario,
                                              std::function<void(bool)> onResult = {}, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The compact dialog's content, as the dialog service shows it.
APP_EXPORT QWidget *buildKidFormConfirmationCompact(const QString &nombre, std::function<void(bool)> onResult);
