/*
 * Hosts the template list screen and draws its compact layout. The outer view owns one view model
 * and gives it to whichever layout the host builds, so selection and loaded data are shared
 * between the compact and desktop forms. The compact layout listens to the change signal and, on
 * each one, rebuilds the list content and decides whether to show the list or an editor carried
 * over from the desktop. Taps and buttons only call the view model.
 */
#include "ui/views/templates/plantillas_nota/plantillas_nota_view.h"

#include "core/async.h"
#include "ui/theme/app_text_styles.h"
#include "ui/views/templates/plantilla_nota_editor/plantilla_nota_editor_view.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/templates/plantillas_nota/plantillas_nota_desktop.h"
#include "ui/views/templates/plantillas_nota/plantillas_nota_viewmodel.h"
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

// Takes a given view model or makes its own when passed null. Either way it becomes a child of
// this view, which then owns it, so a caller must not keep using it after the view is destroyed.
PlantillasNotaView::PlantillasNotaView(PlantillasNotaViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _vm(viewModel ? viewModel : new PlantillasNotaViewModel)
{
    setObjectName(QStringLiteral("plantillas-nota-view"));
    _vm->setParent(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PlantillasNotaViewModel *vm = _vm;
    // Both factories capture the plain pointer, which stays valid because the view model is a
    // child of this view, as the host is. The two layouts therefore read the same state.
    auto *host = new LayoutHost([vm] { return new PlantillasNotaCompact(vm); },
                                     [vm] { return new PlantillasNotaDesktop(vm); });
    layout->addWidget(host);
    // Typed changes follow the width: the other layout shows them.
    connect(host, &LayoutHost::layoutChanged, _vm, [vm] { vm->alCambiarDisposicion(); });
    bindReloadKey(this, _vm);
    // Loading starts last, after the host, the width signal and the reload key are connected to
    // the view model.
    _vm->load();
}

// Runs while the view model still exists: Qt deletes child objects later, in the base destructor,
// so dispose comes before its deletion.
PlantillasNotaView::~PlantillasNotaView()
{
    _vm->dispose();
}

// Top bar, introduction and the new-template button are made once; only the content slot and the
// editor slot change afterwards. Both slots and the screen must exist before the closing sync,
// which uses all three.
PlantillasNotaCompact::PlantillasNotaCompact(PlantillasNotaViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("plantillas-nota-compact"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    AppTopBar::Params bar;
    bar.onLeading = [this] { _vm->goBack(); };
    bar.leadingIcon = LucideIcons::chevronLeft;
    bar.leadingLabel = QStringLiteral("Volver");
    auto *title = new TextLine(QStringLiteral("Plantillas de nota"), AppTextStyles::title(), PaletteRole::text);
    title->setObjectName(QStringLiteral("plantillas-shell"));
    title->setHeading(true);
    bar.middle = title;
    auto *intro = new TextLine(QStringLiteral("Definen cómo se organiza cada nota. Podés elegir una distinta para "
                                              "cada paciente."),
                               AppTextStyles::body(), PaletteRole::textMuted);
    _content = new WidgetSlot(QStringLiteral("plantillas-contenido"));
    // The button lives in the bottom bar, outside the content slot, so list rebuilds do not touch
    // it.
    auto *nueva = new AppButton({.label = QStringLiteral("Nueva plantilla"),
                                 .onPressed = [this] { core::spawn(_vm->crear(), "PlantillasNotaCompact.crear"); },
                                 .icon = LucideIcons::plus,
                                 .fullWidth = true});
    nueva->setObjectName(QStringLiteral("plantillas-nueva"));
    QPointer<PlantillasNotaViewModel> vm(_vm);
    _screen = new AppScreen({.children = {new AppTopBar(bar), intro, _content},
                                     .topPadding = 12,
                                     .bottomBar = new StickyBottomBar({.children = {nueva}}),
                                     .onRefresh = [vm]() -> core::Task<> { return vm->cargar(); }});
    layout->addWidget(_screen);
    // The desktop's editor with unsaved changes, in its compact form.
    _editor = new WidgetSlot(QStringLiteral("plantillas-editor-en-compacto"));
    layout->addWidget(_editor);
    connect(_vm, &core::BaseViewModel::changed, this, &PlantillasNotaCompact::sync);
    sync();
}

// Redraws from the view model's current state, keeping nothing from the previous list. The list is
// rebuilt even while an editor hides it, so it is up to date when the editor goes away.
void PlantillasNotaCompact::sync()
{
    // Null when there is no editor to carry over, and also when the object is of another type;
    // both cases show the list.
    auto *editor = qobject_cast<PlantillaNotaEditorViewModel *>(_vm->editorEnCompacto());
    // The key is the address of the editor's view model, so a change signal for the same editor
    // asks for the same content, while another editor gives another key. The new widget works on
    // the existing view model, which is how typed changes survive the switch of layout.
    _editor->fillFor(editor ? QString::number(quintptr(editor)) : QString(),
                     [editor]() -> QWidget * { return editor ? new PlantillaNotaEditorCompact(editor) : nullptr; });
    // List and editor share the layout, so the screen is hidden exactly while an editor is
    // present.
    _screen->setVisible(!editor);
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto caption = [](const QString &text) {
        auto *line = new TextLine(text, AppTextStyles::overline(), PaletteRole::textMuted);
        line->setUpperCase(true);
        return line;
    };
    const models::PlantillasNotaResumenDto &resumen = _vm->resumen();
    // A list that did not load says so, and shows no empty state it does not know.
    const bool fallo = _vm->pageLoadFailed();
    if (fallo)
        column->addWidget(new LoadFailedNotice(_vm, {.name = QStringLiteral("plantillas-load-error"),
                                                     .message = QStringLiteral("No se pudieron cargar tus plantillas.")}));
    // The heading is left out only when the load failed and there is nothing to list below it.
    if (!fallo || !resumen.propias().isEmpty())
        column->addWidget(caption(QStringLiteral("TUS PLANTILLAS")));
    QPointer<PlantillasNotaViewModel> vm(_vm);
    for (const models::PlantillaNotaDto &propia : resumen.propias()) {
        QStringList nombres;
        for (const models::SeccionPlantillaNotaDto &seccion : propia.secciones())
            nombres.append(seccion.nombre());
        QStringList badges;
        // Numbers from 1, at most four: 5 sections give 1, 2, 3, 4, and 3 sections give 1, 2, 3.
        // The subtitle still names every section.
        for (qsizetype i = 1; i <= std::min<qsizetype>(propia.secciones().size(), 4); ++i)
            badges.append(QString::number(i));
        const QString id = propia.id();
        // The tap handler returns nothing, so the task from the view model is spawned; the guarded
        // pointer is tested first, and a tap after the view model is gone does nothing.
        auto *tile = new TemplateTile({.badges = badges,
                                       .title = propia.nombre(),
                                       .pill = propia.predeterminada() ? QStringLiteral("PREDETERMINADA") : QString(),
                                       .subtitle = nombres.join(QStringLiteral(" · ")),
                                       .onTap = [vm, id] {
                                           if (vm)
                                               core::spawn(vm->openPropia(id), "PlantillasNotaCompact.openPropia");
                                       }});
        tile->setObjectName(QStringLiteral("plantilla-") + id);
        column->addWidget(tile);
    }
    // An empty list is reported as such only after a load that did not fail.
    if (resumen.propias().isEmpty() && !fallo)
        column->addWidget(new TextLine(QStringLiteral("Todavía no tenés plantillas propias."), AppTextStyles::body(),
                                       PaletteRole::textMuted));
    if (!fallo || !resumen.estandar().isEmpty()) {
        auto *row = new QHBoxLayout;
        // The stretch of 1 gives the caption the spare width and pushes the hint to the right
        // edge.
        row->addWidget(caption(QStringLiteral("ESTÁNDAR")), 1);
        row->addWidget(new TextLine(QStringLiteral("Duplicálas para personalizarlas"), AppTextStyles::meta(),
                                    PaletteRole::textMuted));
        column->addLayout(row);
    }
    for (const models::PlantillaEstandarDto &estandar : resumen.estandar()) {
        QStringList titulos;
        QStringList codigos;
        for (const models::SeccionPlantillaDto &seccion : estandar.secciones()) {
            titulos.append(seccion.titulo());
            // Codes stop at four to fit the badges, while the loop goes on to collect every title.
            if (codigos.size() < 4)
                codigos.append(seccion.codigo());
        }
        // Copied into a local because the handler runs long after this loop and must not refer to
        // the loop's element.
        const int estilo = estandar.estiloNota();
        auto *tile = new TemplateTile({.badges = codigos,
                                       .title = estandar.nombre(),
                                       .pill = estandar.predeterminada() ? QStringLiteral("PREDETERMINADA") : QString(),
                                       .subtitle = titulos.join(QStringLiteral(" · ")),
                                       .onTap = [vm, estilo] {
                                           if (vm)
                                               core::spawn(vm->openEstandar(estilo),
                                                           "PlantillasNotaCompact.openEstandar");
                                       }});
        tile->setObjectName(QStringLiteral("plantilla-estandar-") + QString::number(estilo));
        column->addWidget(tile);
    }
    // Replaces the previous list in one step, once the new one is complete. The skeleton follows
    // the busy state of the content key alone, not that of other work in the view model.
    _content->setChild(new AppSkeleton({.loading = _vm->busy(PlantillasNotaViewModel::contentKey()), .child = box}));
}

#include "moc_plantillas_nota_view.cpp"
