/*
 * Builds the desktop preview of a template and opens it in a dialog. The static entry point starts
 * a coroutine, which creates the dialog and hands it to the dialog service; the constructor takes
 * its whole content from a parameter set assembled beforehand by the free functions. Title and
 * sections are read once during that assembly, so later edits to the template do not reach an open
 * preview. Closing goes back through the same service.
 */
#include "ui/views/templates/plantilla_nota_editor/plantilla_nota_vista_previa.h"

#include "core/async.h"
#include "core/service_locator.h"
#include "services/shell/desktop_dialog_service.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/text_line.h"

#include <QVBoxLayout>

namespace {

// Items follow the order of the list, 16 px apart, with 4 px between a heading and its text. An
// empty list gives an empty body, not a message.
QWidget *cuerpo(const QList<models::SeccionPlantillaDto> &secciones)
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("plantilla-vista-previa-secciones"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    for (const models::SeccionPlantillaDto &seccion : secciones) {
        auto *item = new QWidget;
        auto *itemColumn = new QVBoxLayout(item);
        itemColumn->setContentsMargins(0, 0, 0, 0);
        itemColumn->setSpacing(4);
        // A section with code "P" and title "Plan" reads "P · Plan".
        auto *heading = new TextLine(seccion.codigo() + QStringLiteral(" · ") + seccion.titulo(),
                                     AppDesktopText::title(), PaletteRole::text);
        heading->setObjectName(QStringLiteral("plantilla-vista-previa-titulo"));
        itemColumn->addWidget(heading);
        // One flag picks both the text and its colour, so the placeholder is muted and real
        // content is not. Only an empty string counts: a description made of spaces is shown as it
        // is.
        const bool vacia = seccion.descripcion().isEmpty();
        auto *text = new TextLine(vacia ? QStringLiteral("Sin descripción.") : seccion.descripcion(),
                                  AppDesktopText::body(), vacia ? PaletteRole::textMuted : PaletteRole::text);
        text->setObjectName(QStringLiteral("plantilla-vista-previa-descripcion"));
        itemColumn->addWidget(text);
        column->addWidget(item);
    }
    return body;
}

DesktopDialogFrame::Params paramsFor(const QString &titulo, const QList<models::SeccionPlantillaDto> &secciones)
{
    DesktopDialogFrame::Params params;
    params.eyebrow = QStringLiteral("Vista previa");
    params.title = titulo;
    params.body = cuerpo(secciones);
    params.width = 620;
    // The handler captures nothing and looks the service up when pressed, so it holds no pointer
    // to the dialog; without a registered service the press does nothing.
    auto *cerrar = new AppButton({.label = QStringLiteral("Cerrar"),
                                  .onPressed = [] {
                                      if (core::locator().isRegistered<DesktopDialogService>())
                                          core::locator().get<DesktopDialogService>().close();
                                  },
                                  .variant = AppButtonVariant::secondary,
                                  .size = AppButtonSize::small});
    cerrar->setObjectName(QStringLiteral("plantilla-vista-previa-cerrar"));
    params.actions = {cerrar};
    return params;
}

// Takes its arguments by value because the coroutine stays suspended while the dialog is up: the
// references given to abrir may be gone by then.
core::Task<> mostrar(QString titulo, QList<models::SeccionPlantillaDto> secciones)
{
    // Checked before the dialog is created, so no widget is left without anyone to show it.
    if (!core::locator().isRegistered<DesktopDialogService>())
        co_return;
    auto *dialog = new PlantillaNotaVistaPreviaDialog(titulo, secciones);
    core::Task<std::optional<QVariant>> shown = core::locator().get<DesktopDialogService>().showDialog(dialog);
    co_await std::move(shown);
}

} // namespace

// The parameters are built before the base class is constructed, which is why the helpers are free
// functions that never touch this object.
PlantillaNotaVistaPreviaDialog::PlantillaNotaVistaPreviaDialog(const QString &titulo,
                                                               const QList<models::SeccionPlantillaDto> &secciones,
                                                               QWidget *parent)
    : DesktopDialogFrame(paramsFor(titulo, secciones), parent)
{
    setObjectName(QStringLiteral("plantilla-vista-previa"));
}

void PlantillaNotaVistaPreviaDialog::abrir(const QString &titulo, const QList<models::SeccionPlantillaDto> &secciones)
{
    core::spawn(mostrar(titulo, secciones), "PlantillaNotaVistaPreviaDialog.show");
}

#include "moc_plantilla_nota_vista_previa.cpp"
