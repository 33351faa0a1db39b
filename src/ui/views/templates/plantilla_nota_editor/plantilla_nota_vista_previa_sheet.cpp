/*
 * Builds the compact preview of a template and opens it as a bottom sheet. The static entry point
 * starts a coroutine that registers a builder for this sheet type and then asks the sheet service
 * to show that type; the builder creates the widget. The order matters, since the service finds
 * the content through the registered type. Title and sections travel as copies from the coroutine
 * into the builder.
 */
#include "ui/views/templates/plantilla_nota_editor/plantilla_nota_vista_previa_sheet.h"

#include "core/async.h"
#include "core/bottom_sheet_service.h"
#include "core/service_locator.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/text_line.h"

#include <QVBoxLayout>

namespace {

// The key that joins the two service calls in mostrar: the builder is registered and the sheet
// requested under this same number.
constexpr int kVistaPreviaSheetType = 3902;

// The title is the first line of the body here, so it scrolls with the sections instead of sitting
// in a frame around them.
QWidget *cuerpo(const QString &titulo, const QList<models::SeccionPlantillaDto> &secciones)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 8, 20, 32);
    column->setSpacing(16);
    auto *title = new TextLine(titulo, AppTextStyles::displayMd(), PaletteRole::text);
    title->setObjectName(QStringLiteral("plantilla-vista-previa-titulo-grande"));
    title->setHeading(true);
    column->addWidget(title);
    for (const models::SeccionPlantillaDto &seccion : secciones) {
        auto *item = new QWidget;
        auto *itemColumn = new QVBoxLayout(item);
        itemColumn->setContentsMargins(0, 0, 0, 0);
        itemColumn->setSpacing(4);
        auto *heading = new TextLine(seccion.codigo() + QStringLiteral(" · ") + seccion.titulo(),
                                     AppTextStyles::title(), PaletteRole::text);
        heading->setObjectName(QStringLiteral("plantilla-vista-previa-titulo"));
        itemColumn->addWidget(heading);
        // Decides text and colour together; a description of blanks is not empty and is printed
        // unchanged.
        const bool vacia = seccion.descripcion().isEmpty();
        auto *text = new TextLine(vacia ? QStringLiteral("Sin descripción.") : seccion.descripcion(),
                                  AppTextStyles::body(), vacia ? PaletteRole::textMuted : PaletteRole::text);
        text->setObjectName(QStringLiteral("plantilla-vista-previa-descripcion"));
        itemColumn->addWidget(text);
        column->addWidget(item);
    }
    // Takes the spare height below the last section, so a short template stays at the top instead
    // of spreading over the sheet.
    column->addStretch(1);
    return body;
}

DraggableSheet::Params paramsFor(const QString &titulo, const QList<models::SeccionPlantillaDto> &secciones)
{
    DraggableSheet::Params params;
    params.body = cuerpo(titulo, secciones);
    // The same constant goes into the request in mostrar; widget and service must agree on the
    // opening, lowest and highest heights.
    params.extent = PlantillaNotaVistaPreviaSheet::kExtent;
    return params;
}

// Arguments are copies held by the coroutine, which outlives the call to abrir while the sheet is
// up.
core::Task<> mostrar(QString titulo, QList<models::SeccionPlantillaDto> secciones)
{
    if (!core::locator().isRegistered<core::BottomSheetService>())
        co_return;
    core::BottomSheetService &sheets = core::locator().get<core::BottomSheetService>();
    // Registered for this opening: the sheet shows the template as it is now.
    QHash<int, core::SheetBuilder> builders;
    // Captures by value, so the builder owns its title and sections and does not depend on the
    // coroutine's own variables.
    builders.insert(kVistaPreviaSheetType, [titulo, secciones](const core::SheetRequest &, core::SheetCompleter) {
        return new PlantillaNotaVistaPreviaSheet(titulo, secciones);
    });
    sheets.registerCustomSheetBuilders(builders);
    core::SheetRequest request;
    request.extent = PlantillaNotaVistaPreviaSheet::kExtent;
    core::Task<std::optional<core::SheetResponse>> shown = sheets.showCustomSheet(kVistaPreviaSheetType, request);
    co_await std::move(shown);
}

} // namespace

PlantillaNotaVistaPreviaSheet::PlantillaNotaVistaPreviaSheet(const QString &titulo,
                                                             const QList<models::SeccionPlantillaDto> &secciones,
                                                             QWidget *parent)
    : DraggableSheet(paramsFor(titulo, secciones), parent)
{
    setObjectName(QStringLiteral("plantilla-vista-previa-sheet"));
}

void PlantillaNotaVistaPreviaSheet::abrir(const QString &titulo, const QList<models::SeccionPlantillaDto> &secciones)
{
    core::spawn(mostrar(titulo, secciones), "PlantillaNotaVistaPreviaSheet.show");
}

#include "moc_plantilla_nota_vista_previa_sheet.cpp"
