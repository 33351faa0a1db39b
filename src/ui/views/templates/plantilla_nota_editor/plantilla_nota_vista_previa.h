#pragma once

#include "app_export.h"
#include "models/templates/seccion_plantilla_dto.h"

#include <QList>
#include <QString>
#include "ui/widgets/common/desktop_dialog_frame.h"

// The desktop preview: how a note written with the template would be organised: per section the
// code, " · " and the title, with what goes in it below ("Sin descripción."
// when nothing does).
class APP_EXPORT PlantillaNotaVistaPreviaDialog : public DesktopDialogFrame
{
    Q_OBJECT

public:
    PlantillaNotaVistaPreviaDialog(const QString &titulo, const QList<models::SeccionPlantillaDto> &secciones,
                                   QWidget *parent = nullptr);

    // Shows it through the desktop dialog service; the caller does not wait.
    static void abrir(const QString &titulo, const QList<models::SeccionPlantillaDto> &secciones);
};
