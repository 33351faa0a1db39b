/*
 * Draws the desktop template list with the editor of the selected template beside it. Every change
 * signal of the view model runs one sync, which refreshes the header by key, rebuilds the whole
 * list, and replaces the editor only when a key made from the selection, the editor generation and
 * the load state differs. Clicks on tiles go to the view model, whose next change signal brings
 * the new selection back here. The editor reports saving, deletion, default changes and unsaved
 * edits to the same view model through callbacks.
 */
#include "ui/views/templates/plantillas_nota/plantillas_nota_desktop.h"

#include "core/async.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/templates/plantilla_nota_editor/plantilla_nota_editor_view.h"
#include "ui/views/templates/plantillas_nota/plantillas_nota_viewmodel.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/desktop_back_button.h"
#include "ui/widgets/common/desktop_editor_placeholder.h"
#include "ui/widgets/common/desktop_list_add_button.h"
#include "ui/widgets/common/desktop_list_badges.h"
#include "ui/widgets/common/desktop_list_card.h"
#include "ui/widgets/common/desktop_list_detail.h"
#include "ui/widgets/common/desktop_list_label.h"
#include "ui/widgets/common/desktop_list_note.h"
#include "ui/widgets/common/desktop_list_tile.h"
#include "ui/widgets/common/desktop_page.h"
#include "ui/widgets/common/desktop_page_header.h"
#include "ui/widgets/common/desktop_tag.h"
#include "ui/widgets/common/load_failed_notice.h"
#include "ui/widgets/templates/widget_slot.h"

#include <QStringList>
#include <QVBoxLayout>

namespace {

// Gives the click handlers a task to return when the view model is gone, since both branches of
// their conditional must yield a task.
core::Task<> nada()
{
    co_return;
}

// Position badges for own templates, whose tiles show numbers where the standard ones show section
// codes. Capped at four: 6 sections give 1, 2, 3, 4; 2 sections give 1, 2; none gives an empty
// list.
QStringList numeros(qsizetype secciones)
{
    QStringList labels;
    for (qsizetype i = 1; i <= std::min<qsizetype>(secciones, 4); ++i)
        labels.append(QString::number(i));
    return labels;
}

} // namespace

// The slots and the list-detail pair must exist before the first sync, which fills them. That
// first run always sets the detail, because _detailKey starts empty while a built key has at least
// its two "#" separators.
PlantillasNotaDesktop::PlantillasNotaDesktop(PlantillasNotaViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("plantillas-nota-desktop"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _header = new WidgetSlot(QStringLiteral("plantillas-header"));
    _list = new WidgetSlot(QStringLiteral("plantillas-lista"));
    _listDetail = new DesktopListDetail({.list = _list, .detail = new DesktopEditorPlaceholder});
    layout->addWidget(new DesktopPage({.header = _header, .children = {_listDetail}}));
    connect(_vm, &core::BaseViewModel::changed, this, &PlantillasNotaDesktop::sync);
    sync();
}

// Null whenever the detail is not an editor, as with the placeholder or no detail at all; callers
// must check.
PlantillaNotaEditorView *PlantillasNotaDesktop::editor() const
{
    return qobject_cast<PlantillaNotaEditorView *>(_listDetail->detail());
}

void PlantillasNotaDesktop::sync()
{
    // The key is "0" or "1": the back button is the only part of the header that varies.
    _header->fillFor(QString::number(_vm->puedeVolver()), [this]() -> QWidget * {
        DesktopPageHeader::Params params;
        params.title = QStringLiteral("Plantillas de nota");
        params.subtitle =
            QStringLiteral("Definen cómo Halvora organiza cada nota. Puedes elegir una distinta para cada paciente.");
        if (_vm->puedeVolver())
            params.leading = new DesktopBackButton([this] { _vm->goBack(); });
        auto *header = new DesktopPageHeader(params);
        header->setObjectName(QStringLiteral("plantillas-shell"));
        return header;
    });
    // Tiles are plain choices: the list is drawn again for every change.
    _list->setChild(buildList());
    // With no selection, generation 2 and a failed load the key is "#2#1"; once the load succeeds
    // it becomes "#2#0" and the placeholder comes in. With a selection the last part is always 0,
    // so a failed reload leaves the key alone. A new generation forces a fresh editor for the same
    // selection.
    const QString detailKey = (_vm->seleccion() ? _vm->seleccion()->toString() : QString()) + QLatin1Char('#')
                              + QString::number(_vm->generacionEditor()) + QLatin1Char('#')
                              + QString::number(!_vm->seleccion() && _vm->pageLoadFailed());
    // A list whose reload failed keeps the editor beside it as it was, with
    // what was typed in it.
    if (detailKey != _detailKey) {
        // Stored before building, so a sync entered again while the editor is being made finds the
        // key current and does not build a second one.
        _detailKey = detailKey;
        _listDetail->setDetail(buildEditor());
    }
}

QWidget *PlantillasNotaDesktop::buildList()
{
    QList<QWidget *> items;
    const models::PlantillasNotaResumenDto &resumen = _vm->resumen();
    // A list that did not load says so, and shows no empty state it does not know.
    const bool fallo = _vm->pageLoadFailed();
    if (fallo)
        items.append(new LoadFailedNotice(_vm, {.name = QStringLiteral("plantillas-load-error"),
                                                .message = QStringLiteral("No se pudieron cargar tus plantillas."),
                                                .desktop = true}));
    // After a failed load the heading appears only if there are entries to put under it; after a
    // good one it appears even above the empty note.
    if (!fallo || !resumen.propias().isEmpty())
        items.append(new DesktopListLabel(QStringLiteral("Tus plantillas")));
    const std::optional<PlantillaSeleccion> &seleccion = _vm->seleccion();
    // Handlers hold a guarded pointer that turns null when the view model is destroyed, and they
    // test it before each call.
    QPointer<PlantillasNotaViewModel> vm(_vm);
    for (const models::PlantillaNotaDto &propia : resumen.propias()) {
        QStringList nombres;
        for (const models::SeccionPlantillaNotaDto &seccion : propia.secciones())
            nombres.append(seccion.nombre());
        QList<QWidget *> trailing{new DesktopListBadges({.labels = numeros(propia.secciones().size())})};
        if (propia.predeterminada())
            trailing.append(new DesktopTag({.label = QStringLiteral("Predeterminada")}));
        const QString id = propia.id();
        // While a standard template is selected, propia holds no value and compares unequal to
        // every id, so no own tile is marked.
        auto *tile = new DesktopListTile({.title = propia.nombre(),
                                          .selected = seleccion && seleccion->propia == id,
                                          .onSelect = [vm, id]() -> core::Task<> {
                                              return vm ? vm->seleccionarPropia(id) : nada();
                                          },
                                          .trailing = trailing,
                                          .subtitle = nombres.join(QStringLiteral(" · "))});
        tile->setObjectName(QStringLiteral("plantilla-") + id);
        items.append(tile);
    }
    // Shown only when the load succeeded: after a failure, an empty list does not prove that there
    // are no templates.
    if (resumen.propias().isEmpty() && !fallo)
        items.append(new DesktopListNote(QStringLiteral("Todavía no tenés plantillas propias.")));
    if (!fallo || !resumen.estandar().isEmpty())
        items.append(new DesktopListLabel(QStringLiteral("Estándar · duplícalas para personalizarlas")));
    for (const models::PlantillaEstandarDto &estandar : resumen.estandar()) {
        QStringList codigos;
        QStringList titulos;
        for (const models::SeccionPlantillaDto &seccion : estandar.secciones()) {
            // Only the badges are capped. A template with 6 sections shows 4 codes, but its
            // subtitle joins all 6 titles.
            if (codigos.size() < 4)
                codigos.append(seccion.codigo());
            titulos.append(seccion.titulo());
        }
        QList<QWidget *> trailing{new DesktopListBadges({.labels = codigos})};
        if (estandar.predeterminada())
            trailing.append(new DesktopTag({.label = QStringLiteral("Predeterminada")}));
        const int estilo = estandar.estiloNota();
        // The style number counts only when no own template is selected, so the two groups cannot
        // both show a mark.
        auto *tile = new DesktopListTile({.title = estandar.nombre(),
                                          .selected = seleccion && !seleccion->propia && seleccion->estandar == estilo,
                                          .onSelect = [vm, estilo]() -> core::Task<> {
                                              return vm ? vm->seleccionarEstandar(estilo)
                                                        : nada();
                                          },
                                          .trailing = trailing,
                                          .subtitle = titulos.join(QStringLiteral(" · "))});
        tile->setObjectName(QStringLiteral("plantilla-estandar-") + QString::number(estilo));
        items.append(tile);
    }
    auto *nueva = new DesktopListAddButton(QStringLiteral("Nueva plantilla"), [vm]() -> core::Task<> {
        return vm ? vm->seleccionarNueva() : nada();
    });
    nueva->setObjectName(QStringLiteral("plantillas-nueva"));
    items.append(nueva);
    return new AppSkeleton({.loading = _vm->cargando(), .child = new DesktopListCard(items)});
}

// Returns one of three things: null when the list failed and nothing is selected, the placeholder
// when nothing is selected otherwise, or an editor wired to the view model. Sync calls it only on
// a key change, because each call with a selection makes a new editor and drops what was typed in
// the old one.
QWidget *PlantillasNotaDesktop::buildEditor()
{
    const std::optional<PlantillaSeleccion> &seleccion = _vm->seleccion();
    // A list that did not load has nothing to edit: no empty card beside its error.
    if (!seleccion && _vm->pageLoadFailed())
        return nullptr;
    if (!seleccion)
        return new DesktopEditorPlaceholder;
    QPointer<PlantillasNotaViewModel> vm(_vm);
    PlantillaNotaEditorViewModel::Callbacks callbacks;
    // This callback and the next three check the guarded pointer, so an editor that outlives the
    // view model can still fire them harmlessly.
    callbacks.alGuardar = [vm](const QString &id) {
        if (vm)
            vm->alGuardar(id);
    };
    callbacks.alEliminar = [vm] {
        if (vm)
            vm->alEliminar();
    };
    callbacks.alCambiarPredeterminada = [vm] {
        if (vm)
            vm->alCambiarPredeterminada();
    };
    callbacks.alCambiarEdicion = [vm](bool cambios) {
        if (vm)
            vm->alCambiarEdicion(cambios);
    };
    auto *editor = new PlantillaNotaEditorView(seleccion->propia, seleccion->estandar, true, callbacks);
    editor->setObjectName(QStringLiteral("plantilla-editor-") + seleccion->toString());
    // Tells the list's view model which editor is now embedded; this must be repeated for each new
    // editor, since each has its own view model.
    _vm->setEditorEmbebido(editor->viewModel());
    return editor;
}

#include "moc_plantillas_nota_desktop.cpp"
