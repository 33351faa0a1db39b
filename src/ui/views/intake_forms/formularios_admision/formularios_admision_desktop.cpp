/*
 * Shows the intake forms as a list next to the editor of the selected one. The view model owns the
 * forms and the selection: tiles and the add button ask it to select, and its changed signal runs
 * sync(), which redraws the page from its state. The list is rebuilt on each sync, but the detail
 * side is replaced only when its key changes, so an open editor outlasts changes that concern only
 * the list. The editor reports saving, deletion and its editing state back to the view model
 * through callbacks.
 */
#include "ui/views/intake_forms/formularios_admision/formularios_admision_desktop.h"

#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/intake_forms/formulario_admision_editor/formulario_admision_editor_view.h"
#include "ui/views/intake_forms/formularios_admision/formularios_admision_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/desktop_back_button.h"
#include "ui/widgets/common/desktop_editor_placeholder.h"
#include "ui/widgets/common/desktop_list_add_button.h"
#include "ui/widgets/common/desktop_list_card.h"
#include "ui/widgets/common/desktop_list_detail.h"
#include "ui/widgets/common/desktop_list_icon.h"
#include "ui/widgets/common/desktop_list_note.h"
#include "ui/widgets/common/desktop_list_tile.h"
#include "ui/widgets/common/desktop_page.h"
#include "ui/widgets/common/desktop_page_header.h"
#include "ui/widgets/common/desktop_tag.h"
#include "ui/widgets/common/load_failed_notice.h"
#include "ui/widgets/intake_forms/intake_form_colors.h"
#include "ui/widgets/patients/share_intake_link.h"

#include <QPointer>
#include <QVBoxLayout>

FormulariosAdmisionDesktop::FormulariosAdmisionDesktop(FormulariosAdmisionViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("formularios-admision-desktop"));
    AppButton::Params share;
    share.label = QStringLiteral("Compartir link");
    share.icon = LucideIcons::share2;
    share.variant = AppButtonVariant::secondary;
    share.size = AppButtonSize::small;
    // Made without an action; sync() sets one, since it depends on there being forms to share.
    _share = new AppButton(share);
    _share->setObjectName(QStringLiteral("formularios-compartir"));

    DesktopPageHeader::Params header;
    header.title = QStringLiteral("Formularios de admisión");
    header.subtitle = QStringLiteral("Lo que responde un paciente nuevo antes de pedir turno. Tu link usa el "
                                     "marcado; al compartirlo puedes elegir otro.");
    // Asked once, while the page is built: the back button is there only if there was somewhere to
    // go back to at that moment.
    if (core::locator().get<core::NavigationService>().canGoBack()) {
        auto *back = new DesktopBackButton([this] { _vm->goBack(); });
        back->setToolTip(QStringLiteral("Volver"));
        header.leading = back;
    }
    header.actions = {_share};

    _list = new DesktopListCard;
    _list->setObjectName(QStringLiteral("formularios-list"));
    _skeleton = new AppSkeleton({false, _list});
    _split = new DesktopListDetail({_skeleton, new DesktopEditorPlaceholder});

    DesktopPage::Params page;
    page.header = new DesktopPageHeader(header);
    page.children = {_split};
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new DesktopPage(page));
    connect(_vm, &core::BaseViewModel::changed, this, &FormulariosAdmisionDesktop::sync);
    // The signal reports only later changes, so the state the view model already has is brought in
    // by hand. The button, list, skeleton and split must all exist by now.
    sync();
}

// Null while the detail side holds the placeholder or nothing, so callers have to check.
FormularioAdmisionEditorView *FormulariosAdmisionDesktop::editor() const
{
    return qobject_cast<FormularioAdmisionEditorView *>(_split->detail());
}

void FormulariosAdmisionDesktop::sync()
{
    _skeleton->setLoading(_vm->cargando());
    const QPointer<QWidget> context(this);
    // With no forms the action is empty. Otherwise the forms are read when the button is pressed,
    // so the link is shared from the list as it is then.
    _share->setOnPressed(_vm->formularios().isEmpty() ? std::function<void()>() : std::function<void()>([this] {
        FormulariosAdmisionViewModel *vm = _vm;
        core::spawn(shareOrCopyIntakeLink(this, _vm->formularios(), ShareIntakeLinkAction::copy,
                                          [vm](const QString &text) { vm->avisar(text); }),
                    "FormulariosAdmision.compartir");
    }));
    rebuildList();

    // A new editor, with a new view model, for every change of selection.
    const std::optional<FormularioSeleccion> seleccion = _vm->seleccion();
    // A list that did not load has nothing to edit: no empty card beside its error.
    const bool sinDetalle = !seleccion && _vm->pageLoadFailed();
    // The key names what the detail side should show. A form with id "a1" gives
    // "formulario-editor-a1", a new one "formulario-editor-nuevo", a failed load without selection
    // "-", and no selection an empty key for the placeholder.
    const QString key = seleccion    ? QStringLiteral("formulario-editor-") + seleccion->text()
                        : sinDetalle ? QStringLiteral("-")
                                     : QString();
    // Without this return each change signal would replace the open editor, and with it whatever
    // has been typed there.
    if (key == _detailKey)
        return;
    _detailKey = key;
    // Taken before setDetail(), after which detail() would give the new widget.
    QWidget *previous = _split->detail();
    if (sinDetalle) {
        _split->setDetail(nullptr);
    } else if (!seleccion) {
        _split->setDetail(new DesktopEditorPlaceholder);
    } else {
        FormulariosAdmisionViewModel *vm = _vm;
        FormularioAdmisionEditorView::Params editor;
        // A new form has no id, so the editor gets an empty optional.
        editor.formularioId = seleccion->id;
        editor.embebido = true;
        editor.onGuardado = [vm](const QString &id) { vm->alGuardar(id); };
        editor.onEliminado = [vm] { vm->alEliminar(); };
        editor.onCambioEdicion = [vm](bool value) { vm->alCambiarEdicion(value); };
        auto *view = new FormularioAdmisionEditorView(editor);
        view->setObjectName(key);
        _split->setDetail(view);
    }
    if (previous && previous != _split->detail()) {
        // Hidden at once but deleted from the event loop, because the change of selection may have
        // started in one of this editor's own callbacks, which must be able to return.
        previous->hide();
        previous->deleteLater();
    }
}

// Makes all the tiles anew from the view model. They hold no state of their own, as the selection
// mark is also worked out again here.
void FormulariosAdmisionDesktop::rebuildList()
{
    _list->clear();
    const auto &forms = _vm->formularios();
    // A list that did not load says so, and shows no empty state it does not know.
    const bool fallo = _vm->pageLoadFailed();
    if (fallo)
        _list->addChild(new LoadFailedNotice(_vm, {.name = QStringLiteral("formularios-load-error"),
                                                   .message = QStringLiteral("No se pudieron cargar tus formularios."),
                                                   .desktop = true}));
    // The empty note needs a finished, successful load: during loading or after a failure, an
    // empty list does not mean that there are no forms.
    if (forms.isEmpty() && !_vm->cargando() && !fallo) {
        auto *note = new DesktopListNote(QStringLiteral("Todavía no tienes formularios."));
        note->setObjectName(QStringLiteral("formularios-vacio"));
        _list->addChild(note);
    }
    for (const models::FormularioAdmision &form : forms) {
        // A new, unsaved form is a selection without id, which equals none built from a form's id,
        // so no tile is marked then, nor when nothing is selected.
        const bool selected = _vm->seleccion() == FormularioSeleccion{form.id()};
        const IntakeAudienceColors colors = intakeAudienceColors(form.esInfantojuvenil());
        DesktopListTile::Params tile;
        tile.title = form.nombre();
        tile.subtitle = _vm->meta(form);
        tile.selected = selected;
        tile.leading = new DesktopListIcon({form.esInfantojuvenil() ? LucideIcons::baby : LucideIcons::clipboardList,
                                            selected, colors.foreground, colors.background});
        // The two tags are independent; a form that has both shows the link tag first.
        if (form.enLink())
            tile.trailing.append(new DesktopTag({QStringLiteral("En tu link")}));
        if (form.esInfantojuvenil())
            tile.trailing.append(new DesktopTag({QStringLiteral("Infantojuvenil"), colors.foreground,
                                                 colors.background, colors.background}));
        FormulariosAdmisionViewModel *vm = _vm;
        // The form is captured by value because the tile is clicked long after this loop, when the
        // list it came from may have changed.
        tile.onSelect = [vm, form]() -> core::Task<> { return vm->seleccionarFormulario(form); };
        auto *widget = new DesktopListTile(tile);
        widget->setObjectName(QStringLiteral("formulario-") + form.id());
        _list->addChild(widget);
    }
    FormulariosAdmisionViewModel *vm = _vm;
    // Added last in every case, so a new form can be started from an empty list or after a failed
    // load too.
    auto *add = new DesktopListAddButton(QStringLiteral("Nuevo formulario"),
                                         [vm]() -> core::Task<> { return vm->seleccionarNuevo(); });
    add->setObjectName(QStringLiteral("formularios-nuevo"));
    _list->addChild(add);
}

#include "moc_formularios_admision_desktop.cpp"
