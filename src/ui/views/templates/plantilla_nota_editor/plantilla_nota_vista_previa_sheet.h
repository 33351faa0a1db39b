#pragma once

#include "app_export.h"
#include "core/overlay_host.h"
#include "models/templates/seccion_plantilla_dto.h"

#include <QList>
#include <QString>

#include "ui/widgets/common/draggable_sheet.h"

// The compact preview of a template: a modal bottom sheet that opens at 70 %
// of the window's height and is dragged by its handle up to nearly all of it
// (or down to 40 %). A large title, then per section the code, " · " and the
// title, with what goes in it below ("Sin descripción." when nothing does);
// the content is fixed when it opens and scrolls inside the sheet.
class APP_EXPORT PlantillaNotaVistaPreviaSheet : public DraggableSheet
{
    Q_OBJECT

public:
    static constexpr core::SheetExtent kExtent{0.7, 0.4, 0.95};

    PlantillaNotaVistaPreviaSheet(const QString &titulo, const QList<models::SeccionPlantillaDto> &secciones,
                                  QWidget *parent = nullptr);

    // Shows it through the bottom-sheet service; the caller does not wait.
    static void abrir(const QString &titulo, const QList<models::SeccionPlantillaDto> &secciones);
};
