/*
 * Builds the desktop list page and keeps it in step with its view model. Each changed signal runs
 * sync, which draws the list again but replaces the editor only when a key made of the selection,
 * the editor generation and the load failure differs, so typed text outlives other changes. Tiles
 * pass the choice to the view model, and the editor's callbacks report saves, deletions, default
 * changes and unsaved edits to it. These handlers hold the view model through a QPointer and do
 * nothing once it is destroyed.
 */
#include "ui/views/templates/marcos_terapeuticos/marcos_terapeuticos_desktop.h"

#include "core/async.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/templates/marco_terapeutico_editor/marco_terapeutico_editor_view.h"
#include "ui/views/templates/marcos_terapeuticos/marcos_terapeuticos_viewmodel.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/desktop_back_button.h"
#include "ui/widgets/common/desktop_editor_placeholder.h"
#include "ui/widgets/common/desktop_list_add_button.h"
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

// A task that ends at once, for tile handlers whose view model is gone: they must return a task in
// either case.
core::Task<> nada()
{
    co_return;
}

} // namespace

MarcosTerapeuticosDesktop::MarcosTerapeuticosDesktop(MarcosTerapeuticosViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("marcos-terapeuticos-desktop"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _header = new WidgetSlot(QStringLiteral("marcos-header"));
    _list = new WidgetSlot(QStringLiteral("marcos-lista"));
    _listDetail = new DesktopListDetail({.list = _list, .detail = new DesktopEditorPlaceholder});
    layout->addWidget(new DesktopPage({.header = _header, .children = {_listDetail}}));
    connect(_vm, &core::BaseViewModel::changed, this, &MarcosTerapeuticosDesktop::sync);
    // The signal reports later changes only, so the first drawing is asked for here, once the
    // slots and _listDetail exist.
    sync();
}

MarcoTerapeuticoEditorView *MarcosTerapeuticosDesktop::editor() const
{
    // Null when the detail side is empty or holds the placeholder, so callers must check it.
    return qobject_cast<MarcoTerapeuticoEditorView *>(_listDetail->detail());
}

void MarcosTerapeuticosDesktop::sync()
{
    // The key is "0" or "1" after puedeVolver, the one view model value the header depends on.
    _header->fillFor(QString::number(_vm->puedeVolver()), [this]() -> QWidget * {
        DesktopPageHeader::Params params;
        params.title = QStringLiteral("Marcos terapéuticos");
        params.subtitle =
            QStringLiteral("El vocabulario y el enfoque con que Halvora redacta tus notas. La plantilla define las secciones; el marco, cómo se escriben.");
        if (_vm->puedeVolver())
            params.leading = new DesktopBackButton([this] { _vm->goBack(); });
        auto *header = new DesktopPageHeader(params);
        header->setObjectName(QStringLiteral("marcos-shell"));
        return header;
    });
    // Tiles are plain choices: the list is drawn again for every change.
    _list->setChild(buildList());
    // A selection whose toString() is "a" at generation 2 gives "a#2#0"; no selection after a
    // failed load gives "#2#1". A new generation therefore forces a fresh editor for the same
    // selection. The last part stays 0 while something is selected.
    const QString detailKey = (_vm->seleccion() ? _vm->seleccion()->toString() : QString()) + QLatin1Char('#')
                              + QString::number(_vm->generacionEditor()) + QLatin1Char('#')
                              + QString::number(!_vm->seleccion() && _vm->pageLoadFailed());
    // A list whose reload failed keeps the editor beside it as it was, with
    // what was typed in it.
    if (detailKey != _detailKey) {
        // Stored before buildEditor, which calls into the view model: should that signal a change,
        // the nested sync finds the key up to date and does not build a second editor.
        _detailKey = detailKey;
        _listDetail->setDetail(buildEditor());
    }
}

// Returns a complete new card for the slot. After a failed reload the frameworks already held are
// still listed under the error notice.
QWidget *MarcosTerapeuticosDesktop::buildList()
{
    QList<QWidget *> items;
    const models::MarcosTerapeuticosResumenDto &resumen = _vm->resumen();
    // A list that did not load says so, and shows no empty state it does not know.
    const bool fallo = _vm->pageLoadFailed();
    if (fallo)
        items.append(new LoadFailedNotice(_vm, {.name = QStringLiteral("marcos-load-error"),
                                                .message = QStringLiteral("No se pudieron cargar tus marcos."),
                                                .desktop = true}));
    // With a failed load the heading appears only if there are tiles to put under it; after a good
    // load it appears even above the empty note.
    if (!fallo || !resumen.propios().isEmpty())
        items.append(new DesktopListLabel(QStringLiteral("Tus marcos")));
    const std::optional<MarcoSeleccion> &seleccion = _vm->seleccion();
    QPointer<MarcosTerapeuticosViewModel> vm(_vm);
    for (const models::MarcoTerapeuticoDto &propio : resumen.propios()) {
        QList<QWidget *> trailing;
        if (propio.predeterminado())
            trailing.append(new DesktopTag({.label = QStringLiteral("Predeterminado")}));
        // Copied into the handler, because the tile must not depend on a list entry that a reload
        // may replace.
        const QString id = propio.id();
        // An empty propio equals no id, so a standard selection marks no own tile. simplified()
        // folds line breaks and runs of spaces, which turns instructions of several lines into one
        // line of text.
        auto *tile = new DesktopListTile({.title = propio.nombre(),
                                          .selected = seleccion && seleccion->propio == id,
                                          .onSelect = [vm, id]() -> core::Task<> {
                                              return vm ? vm->seleccionarPropio(id) : nada();
                                          },
                                          .trailing = trailing,
                                          .subtitle = propio.instrucciones().simplified()});
        tile->setObjectName(QStringLiteral("marco-") + id);
        items.append(tile);
    }
    if (resumen.propios().isEmpty() && !fallo)
        items.append(new DesktopListNote(QStringLiteral("Todavía no tenés marcos propios.")));
    if (!fallo || !resumen.estandar().isEmpty())
        items.append(new DesktopListLabel(QStringLiteral("Estándar · duplícalos para personalizarlos")));
    for (const models::MarcoEstandarDto &estandar : resumen.estandar()) {
        QList<QWidget *> trailing;
        if (estandar.predeterminado())
            trailing.append(new DesktopTag({.label = QStringLiteral("Predeterminado")}));
        const int enfoque = estandar.enfoqueTerapeutico();
        // An own id takes precedence: the approach number marks a tile only when no own framework
        // is selected.
        auto *tile = new DesktopListTile({.title = estandar.nombre(),
                                          .selected = seleccion && !seleccion->propio && seleccion->estandar == enfoque,
                                          .onSelect = [vm, enfoque]() -> core::Task<> {
                                              return vm ? vm->seleccionarEstandar(enfoque) : nada();
                                          },
                                          .trailing = trailing,
                                          .subtitle = estandar.resumen()});
        tile->setObjectName(QStringLiteral("marco-estandar-") + QString::number(enfoque));
        items.append(tile);
    }
    // Added whatever the load gave, so a new framework can be started even under the error notice.
    auto *nueva = new DesktopListAddButton(QStringLiteral("Nuevo marco"), [vm]() -> core::Task<> {
        return vm ? vm->seleccionarNuevo() : nada();
    });
    nueva->setObjectName(QStringLiteral("marcos-nuevo"));
    items.append(nueva);
    return new AppSkeleton({.loading = _vm->cargando(), .child = new DesktopListCard(items)});
}

// Three outcomes: nothing when the load failed and nothing is selected, the placeholder when
// nothing is selected, otherwise an editor for the selection. Called by sync only when the detail
// key changes.
QWidget *MarcosTerapeuticosDesktop::buildEditor()
{
    const std::optional<MarcoSeleccion> &seleccion = _vm->seleccion();
    // A list that did not load has nothing to edit: no empty card beside its error.
    if (!seleccion && _vm->pageLoadFailed())
        return nullptr;
    if (!seleccion)
        return new DesktopEditorPlaceholder;
    QPointer<MarcosTerapeuticosViewModel> vm(_vm);
    // The editor reports back through these. Each checks the pointer because the editor and the
    // list's view model are separate objects, and neither lifetime is tied to the other here.
    MarcoTerapeuticoEditorViewModel::Callbacks callbacks;
    callbacks.alGuardar = [vm](const QString &id) {
        if (vm)
            vm->alGuardar(id);
    };
    callbacks.alEliminar = [vm] {
        if (vm)
            vm->alEliminar();
    };
    callbacks.alCambiarPredeterminado = [vm] {
        if (vm)
            vm->alCambiarPredeterminado();
    };
    callbacks.alCambiarEdicion = [vm](bool cambios) {
        if (vm)
            vm->alCambiarEdicion(cambios);
    };
    auto *editor = new MarcoTerapeuticoEditorView(seleccion->propio, seleccion->estandar, true, callbacks);
    editor->setObjectName(QStringLiteral("marco-editor-") + seleccion->toString());
    // Every editor brings its own view model, so the list's view model must be given the new one
    // each time; otherwise it would go on referring to the replaced editor's.
    _vm->setEditorEmbebido(editor->viewModel());
    return editor;
}

#include "moc_marcos_terapeuticos_desktop.cpp"
