/*
 * Shows the list of frameworks as a desktop page or a compact one, both made on demand by
 * LayoutHost over a single view model. The view becomes the parent of that view model, starts its
 * load once the layouts are connected and disposes of it on destruction. The compact page redraws
 * its tiles on each changed signal, and gives way to an editor when the view model hands one over
 * through editorEnCompacto. Its tiles and button open the editor through the view model, where the
 * desktop page only changes the selection.
 */
#include "ui/views/templates/marcos_terapeuticos/marcos_terapeuticos_view.h"

#include "core/async.h"
#include "ui/theme/app_text_styles.h"
#include "ui/views/templates/marco_terapeutico_editor/marco_terapeutico_editor_view.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/templates/marcos_terapeuticos/marcos_terapeuticos_desktop.h"
#include "ui/views/templates/marcos_terapeuticos/marcos_terapeuticos_viewmodel.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/app_top_bar.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/load_failed_notice.h"
#include "ui/widgets/common/reload_key.h"
#include "ui/widgets/common/sticky_bottom_bar.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/templates/template_tile.h"
#include "ui/widgets/templates/widget_slot.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// Takes a view model or makes one when given null. Either way it becomes a child of this view, so
// a caller that passes one must not keep it beyond the view's life.
MarcosTerapeuticosView::MarcosTerapeuticosView(MarcosTerapeuticosViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _vm(viewModel ? viewModel : new MarcosTerapeuticosViewModel)
{
    setObjectName(QStringLiteral("marcos-terapeuticos-view"));
    _vm->setParent(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    MarcosTerapeuticosViewModel *vm = _vm;
    // The builders capture the view model and not a layout, since a layout can be made anew when
    // the width changes. What must survive that change has to live in the view model.
    auto *host = new LayoutHost([vm] { return new MarcosTerapeuticosCompact(vm); },
                                     [vm] { return new MarcosTerapeuticosDesktop(vm); });
    layout->addWidget(host);
    // Typed changes follow the width: the other layout shows them.
    connect(host, &LayoutHost::layoutChanged, _vm, [vm] { vm->alCambiarDisposicion(); });
    bindReloadKey(this, _vm);
    // Last, so that the layout and the connections are in place before loading starts to report
    // changes.
    _vm->load();
}

// This body runs before QWidget deletes the children, so the view model still exists when dispose
// is called.
MarcosTerapeuticosView::~MarcosTerapeuticosView()
{
    _vm->dispose();
}

// The top bar, the introduction and the bottom button are made once; only _content is filled
// again. _screen and _editor sit in the same layout, and sync shows the one that applies.
MarcosTerapeuticosCompact::MarcosTerapeuticosCompact(MarcosTerapeuticosViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("marcos-terapeuticos-compact"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    AppTopBar::Params bar;
    bar.onLeading = [this] { _vm->goBack(); };
    bar.leadingIcon = LucideIcons::chevronLeft;
    bar.leadingLabel = QStringLiteral("Volver");
    auto *title = new TextLine(QStringLiteral("Marcos terapéuticos"), AppTextStyles::title(), PaletteRole::text);
    title->setObjectName(QStringLiteral("marcos-shell"));
    title->setHeading(true);
    bar.middle = title;
    auto *intro = new TextLine(QStringLiteral("El vocabulario y el enfoque con que se redactan tus notas. La "
                                              "plantilla define las secciones; el marco, cómo se escriben."),
                               AppTextStyles::body(), PaletteRole::textMuted);
    _content = new WidgetSlot(QStringLiteral("marcos-contenido"));
    auto *nueva = new AppButton({.label = QStringLiteral("Nuevo marco"),
                                 .onPressed = [this] { core::spawn(_vm->crear(), "MarcosTerapeuticosCompact.crear"); },
                                 .icon = LucideIcons::plus,
                                 .fullWidth = true});
    nueva->setObjectName(QStringLiteral("marcos-nuevo"));
    // The tasks and tile handlers can run later than this constructor, so they get a guarded
    // pointer instead of a plain one.
    QPointer<MarcosTerapeuticosViewModel> vm(_vm);
    _screen = new AppScreen({.children = {new AppTopBar(bar), intro, _content},
                                     .topPadding = 12,
                                     .bottomBar = new StickyBottomBar({.children = {nueva}}),
                                     .onRefresh = [vm]() -> core::Task<> { return vm->cargar(); }});
    layout->addWidget(_screen);
    // The desktop's editor with unsaved changes, in its compact form.
    _editor = new WidgetSlot(QStringLiteral("marcos-editor-en-compacto"));
    layout->addWidget(_editor);
    connect(_vm, &core::BaseViewModel::changed, this, &MarcosTerapeuticosCompact::sync);
    sync();
}

void MarcosTerapeuticosCompact::sync()
{
    // Null when there is no editor to show here, or when it is not one for frameworks.
    auto *editor = qobject_cast<MarcoTerapeuticoEditorViewModel *>(_vm->editorEnCompacto());
    // The address of the editor's view model is the key, so changes in the list leave an open
    // compact editor in place, while another view model gets an editor of its own.
    _editor->fillFor(editor ? QString::number(quintptr(editor)) : QString(),
                     [editor]() -> QWidget * { return editor ? new MarcoTerapeuticoEditorCompact(editor) : nullptr; });
    // Hidden rather than deleted: when the editor goes, the same page comes back with its content
    // up to date, because the tiles below are rebuilt even while it is hidden.
    _screen->setVisible(!editor);
    // The whole column is built aside and given to the slot at the end, so the page never holds a
    // half-filled list.
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto caption = [](const QString &text) {
        auto *line = new TextLine(text, AppTextStyles::overline(), PaletteRole::textMuted);
        line->setUpperCase(true);
        return line;
    };
    const models::MarcosTerapeuticosResumenDto &resumen = _vm->resumen();
    // A list that did not load says so, and shows no empty state it does not know.
    const bool fallo = _vm->pageLoadFailed();
    if (fallo)
        column->addWidget(new LoadFailedNotice(_vm, {.name = QStringLiteral("marcos-load-error"),
                                                     .message = QStringLiteral("No se pudieron cargar tus marcos.")}));
    // After a failed load the heading needs tiles to stand over: no own frameworks means no
    // heading, while two kept from before still get theirs.
    if (!fallo || !resumen.propios().isEmpty())
        column->addWidget(caption(QStringLiteral("TUS MARCOS")));
    QPointer<MarcosTerapeuticosViewModel> vm(_vm);
    for (const models::MarcoTerapeuticoDto &propio : resumen.propios()) {
        // Copied for the handler, as a tap can come after the list entry has been replaced.
        const QString id = propio.id();
        // The handler returns nothing while openPropio is a coroutine, so core::spawn starts it,
        // with a name that tells the task apart. Own frameworks have no summary field in use here;
        // resumenDe makes the subtitle from their instructions.
        auto *tile = new TemplateTile({.title = propio.nombre(),
                                       .pill = propio.predeterminado() ? QStringLiteral("PREDETERMINADO") : QString(),
                                       .subtitle = MarcosTerapeuticosViewModel::resumenDe(propio.instrucciones()),
                                       .onTap = [vm, id] {
                                           if (vm)
                                               core::spawn(vm->openPropio(id), "MarcosTerapeuticosCompact.openPropio");
                                       }});
        tile->setObjectName(QStringLiteral("marco-") + id);
        column->addWidget(tile);
    }
    if (resumen.propios().isEmpty() && !fallo)
        column->addWidget(new TextLine(QStringLiteral("Todavía no tenés marcos propios."), AppTextStyles::body(),
                                       PaletteRole::textMuted));
    if (!fallo || !resumen.estandar().isEmpty()) {
        auto *row = new QHBoxLayout;
        // The stretch of 1 gives the heading the spare width and pushes the hint to the right
        // edge.
        row->addWidget(caption(QStringLiteral("ESTÁNDAR")), 1);
        row->addWidget(new TextLine(QStringLiteral("Duplicálos para personalizarlos"), AppTextStyles::meta(),
                                    PaletteRole::textMuted));
        column->addLayout(row);
    }
    for (const models::MarcoEstandarDto &estandar : resumen.estandar()) {
        // The approach number identifies a standard framework, which has no own id: approach 2
        // becomes "marco-estandar-2" and is what openEstandar receives.
        const int enfoque = estandar.enfoqueTerapeutico();
        auto *tile = new TemplateTile({.title = estandar.nombre(),
                                       .pill = estandar.predeterminado() ? QStringLiteral("PREDETERMINADO") : QString(),
                                       .subtitle = estandar.resumen(),
                                       .onTap = [vm, enfoque] {
                                           if (vm)
                                               core::spawn(vm->openEstandar(enfoque),
                                                           "MarcosTerapeuticosCompact.openEstandar");
                                       }});
        tile->setObjectName(QStringLiteral("marco-estandar-") + QString::number(enfoque));
        column->addWidget(tile);
    }
    // Replaces the previous column. The skeleton's state is read once here, so it changes only
    // with the next sync.
    _content->setChild(new AppSkeleton({.loading = _vm->busy(MarcosTerapeuticosViewModel::contentKey()), .child = box}));
}

#include "moc_marcos_terapeuticos_view.cpp"
