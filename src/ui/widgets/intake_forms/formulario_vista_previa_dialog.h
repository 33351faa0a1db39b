#pragma once

#include "app_export.h"
#include "core/overlay_host.h"
#include "models/shared/formulario_admision.h"

#include <QWidget>

class DesktopDialogFrame;

// The desktop preview of a form being edited: the questions as the patient
// will see them, in a dialog at most 640 wide with one "Cerrar".
class APP_EXPORT FormularioVistaPreviaDialog : public QWidget
{
    Q_OBJECT

public:
    FormularioVistaPreviaDialog(const QString &titulo, const QString &descripcion,
                                const QList<models::PreguntaAdmision> &preguntas, QWidget *parent = nullptr);
    DesktopDialogFrame *frame() const { return _frame; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    DesktopDialogFrame *_frame;
};

// The compact preview: a sheet that opens at 85 % of the window's height and
// is dragged by its handle up to 95 % (or down to half), its content fixed
// when it opens and scrolling inside whatever height the sheet has.
class APP_EXPORT FormularioVistaPreviaSheet : public QWidget
{
    Q_OBJECT

public:
    FormularioVistaPreviaSheet(const QString &titulo, const QString &descripcion,
                               const QList<models::PreguntaAdmision> &preguntas, QWidget *parent = nullptr);
    static constexpr core::SheetExtent kExtent{0.85, 0.5, 0.95};

protected:
    void paintEvent(QPaintEvent *event) override;
};
