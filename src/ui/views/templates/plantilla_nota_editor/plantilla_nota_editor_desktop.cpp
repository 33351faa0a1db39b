/*
 * Builds the desktop editor of a note template as one card of lasting holders whose contents are
 * swapped. The view model's changed signal runs sync, which goes over the parts and remakes one
 * only when the key, revision or editable state it was built for differs, so typing and focus
 * survive unrelated changes. User input goes the other way, from widget callbacks into the view
 * model. Section callbacks keep a section's id and look up its index when they run. The page class
 * puts the same editor, on the same view model, under a header with breadcrumbs.
 */
#include "ui/views/templates/plantilla_nota_editor/plantilla_nota_editor_desktop.h"

#include "core/async.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/templates/plantilla_nota_editor/plantilla_nota_editor_view.h"
#include "ui/views/templates/plantilla_nota_editor/plantilla_nota_editor_viewmodel.h"
#include "ui/views/templates/plantilla_nota_editor/plantilla_nota_vista_previa.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/reload_failed_bar.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/app_switch.h"
#include "ui/widgets/common/desktop_ai_hint.h"
#include "ui/widgets/common/desktop_collapsible_card.h"
#include "ui/widgets/common/desktop_danger_button.h"
#include "ui/widgets/common/desktop_drag_handle.h"
#include "ui/widgets/common/desktop_editor_card.h"
#include "ui/widgets/common/desktop_editor_header.h"
#include "ui/widgets/common/desktop_editor_message.h"
#include "ui/widgets/common/desktop_field.h"
#include "ui/widgets/common/desktop_field_grid.h"
#include "ui/widgets/common/desktop_icon_button.h"
#include "ui/widgets/common/desktop_page.h"
#include "ui/widgets/common/desktop_page_header.h"
#include "ui/widgets/common/desktop_reorderable_list.h"
#include "ui/widgets/common/desktop_section_title.h"
#include "ui/widgets/common/desktop_setting_row.h"
#include "ui/widgets/common/desktop_text_field.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QPointer>

#include <memory>
#include <QVBoxLayout>

namespace {

// A holder whose one child is replaced when what it shows changes.
QWidget *slot(const char *name)
{
    auto *holder = new QWidget;
    holder->setObjectName(QString::fromLatin1(name));
    auto *layout = new QVBoxLayout(holder);
    // No margins or spacing, so the holder adds nothing to the size of its child.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return holder;
}

// Puts child in the place of whatever the holder had; the holder's layout makes it a child widget,
// so Qt frees it with the holder. A null child leaves the holder empty and hidden.
void fill(QWidget *holder, QWidget *child)
{
    QLayout *layout = holder->layout();
    // takeAt gives up the layout item but not its widget, so the two are freed separately. The old
    // widget goes through deleteLater because fill can run from one of its own click handlers, and
    // deleting it at once would destroy a widget whose code is still running. Hiding it keeps it
    // off the screen until then.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    if (child)
        layout->addWidget(child);
    holder->setVisible(child != nullptr);
}

QString cuenta(int n)
{
    // Only 1 takes the singular; an empty list reads "0 secciones".
    return n == 1 ? QStringLiteral("1 sección") : QString::number(n) + QStringLiteral(" secciones");
}

// The position counts from 1. A name of blanks at position 3 gives "Sección 3", while " Plan "
// gives "Plan".
QString tituloDe(const QString &nombre, int posicion)
{
    const QString trimmed = nombre.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Sección ") + QString::number(posicion) : trimmed;
}

QString resumenDe(const QString &descripcion)
{
    // Line breaks and runs of blanks become single blanks, so a description of several lines reads
    // as one. Nothing is cut here.
    return descripcion.simplified();
}

// One section of the desktop list; its fields stay while it moves.
class SeccionItem final : public DesktopCollapsibleCard
{
public:
    // Keeps pointers to controls that sit inside the card's body, so that seccionItem can update a
    // card it made earlier without searching for them. The body's widget tree owns them, not these
    // members.
    SeccionItem(int id, Params params, DesktopTextField *nombre, DesktopTextField *descripcion, QWidget *subir,
                QWidget *bajar, DesktopDangerButton *eliminar)
        : DesktopCollapsibleCard(std::move(params)), id(id), nombre(nombre), descripcion(descripcion), subir(subir),
          bajar(bajar), eliminar(eliminar)
    {
    }

    // The section's id, not its place in the list: it stays the same when the card moves.
    int id;
    DesktopTextField *nombre;
    DesktopTextField *descripcion;
    // The two arrows and the delete button are null on a read-only card, which is built without
    // the row of buttons.
    QWidget *subir;
    QWidget *bajar;
    DesktopDangerButton *eliminar;
};

} // namespace

// All the holders must exist before the first sync, since sync writes to every part. The holders
// stay for the life of the editor; only what is in them is replaced.
PlantillaNotaEditorDesktop::PlantillaNotaEditorDesktop(PlantillaNotaEditorViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("plantilla-editor-desktop"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    _headerSlot = slot("plantilla-editor-header");
    _message = new DesktopEditorMessage(QString());
    _message->setObjectName(QStringLiteral("plantilla-editor-mensaje"));
    auto *retry = new AppButton({.label = QStringLiteral("Reintentar"),
                                 .onPressed = [this] { core::spawn(_vm->reload(), "PlantillaNotaEditorDesktop.reintentar"); },
                                 .icon = LucideIcons::refreshCw,
                                 .variant = AppButtonVariant::secondary,
                                 .size = AppButtonSize::small});
    retry->setObjectName(QStringLiteral("plantilla-editor-reintentar"));
    // The button sits in a row of its own so that the row can be shown and hidden as a whole, and
    // the stretch keeps the button at its natural width on the left.
    _retry = new QWidget;
    auto *retryRow = new QHBoxLayout(_retry);
    retryRow->setContentsMargins(0, 0, 0, 0);
    retryRow->addWidget(retry);
    retryRow->addStretch(1);
    _fieldsSlot = slot("plantilla-editor-campos");
    _settingSlot = slot("plantilla-editor-predeterminada");
    auto *hint = new DesktopAiHint(QStringLiteral(
        "Halvora lee el nombre y la explicación de cada sección para decidir qué escribir en ella. Cuanto más "
        "concreta la explicación, mejor la nota."));
    _sectionTitleSlot = slot("plantilla-editor-secciones-titulo");
    _listSlot = slot("plantilla-editor-secciones");
    _footerSlot = slot("plantilla-editor-acciones");

    auto *card = new DesktopEditorCard({_headerSlot, _message, _retry, _fieldsSlot, _settingSlot, hint,
                                        _sectionTitleSlot, _listSlot, _footerSlot},
                                       [this] { save(); });
    _skeleton = new AppSkeleton({.loading = false, .child = card});
    outer->addWidget(_skeleton);

    // The signal tells only of later changes, so sync is also called once by hand; without that
    // call the holders would stay empty until the view model next changed.
    connect(_vm, &core::BaseViewModel::changed, this, &PlantillaNotaEditorDesktop::sync);
    sync();
    // A read again that failed over the fields: said over the top of the
    // page, where it moves nothing (not in the message line); the fields
    // stay as they were.
    ReloadFailedBar::following(_vm, _message, QStringLiteral("plantilla-editor-recarga"), true,
                               {.failed = [vm = _vm] { return vm->recargaFallida(); },
                                .message = [vm = _vm] { return vm->mensaje().value_or(QString()); },
                                .detail = [vm = _vm] { return vm->detalleRecargaFallida(); }});
}

// Shared by the header button and the card's callback. The button is only as fresh as the last
// header build, so puedeGuardar is asked again at the moment of the call.
void PlantillaNotaEditorDesktop::save()
{
    // Only the editor with the focus hears Ctrl+S, and only while it may save.
    if (_vm->puedeGuardar())
        core::spawn(_vm->guardar(), "PlantillaNotaEditorDesktop.save");
}

void PlantillaNotaEditorDesktop::sync()
{
    // The skeleton is for the first read of a stored or standard template, while revision is still
    // 0. A new template has neither id nor style and so nothing to wait for, a later reload leaves
    // the fields in view, and a failed load ends the skeleton so that the message can be seen.
    _skeleton->setLoading(_vm->cargando() && _vm->revision() == 0 &&
                          (_vm->plantillaId() || _vm->estiloEstandar()) && !_vm->cargaFallida());
    rebuildHeader();
    const std::optional<QString> mensaje = _vm->mensajeEnLinea();
    _message->setMessage(mensaje.value_or(QString()));
    _message->setVisible(mensaje.has_value());
    // Retry depends on the message too: without a text to explain it, the row stays hidden even if
    // the view model offers a retry.
    _retry->setVisible(mensaje && _vm->ofreceReintentar());
    // _fieldsRevision starts at -1, which differs from the first revision of 0, so the first sync
    // makes the fields. After that, plain typing must not change the revision, or the field would
    // be replaced under the cursor.
    if (_fieldsRevision != _vm->revision() || _fieldsEditable != _vm->editable())
        rebuildFields();
    rebuildSetting();
    syncSecciones();
    rebuildFooter();
}

void PlantillaNotaEditorDesktop::rebuildHeader()
{
    const QString eyebrow = _vm->esEstandar() ? QStringLiteral("Plantilla estándar")
        : !_vm->plantillaId()                 ? QStringLiteral("Nueva plantilla")
                                              : QStringLiteral("Plantilla personalizada");
    // The key holds what the header shows or decides by; the eyebrow already tells standard, new
    // and stored templates apart. The flags become 0 or 1, so a new template titled "Ansiedad"
    // that may be saved and is not waiting gives "Nueva plantilla|Ansiedad|10". Anything new the
    // header depends on must join the key, or its changes will not show.
    const QString key = eyebrow + QLatin1Char('|') + _vm->titulo() + QLatin1Char('|') +
        QString::number(_vm->puedeGuardar()) + QString::number(_vm->esperaCarga());
    if (key == _headerKey)
        return;
    _headerKey = key;
    // The callback asks the view model when pressed, so the preview has the draft as it is then,
    // even if the header was built long before.
    auto *preview = new AppButton({.label = QStringLiteral("Vista previa"),
                                   .onPressed = [this] {
                                       PlantillaNotaVistaPreviaDialog::abrir(_vm->tituloVistaPrevia(),
                                                                             _vm->vistaPrevia());
                                   },
                                   .icon = LucideIcons::eye,
                                   .variant = AppButtonVariant::secondary,
                                   .size = AppButtonSize::small});
    preview->setObjectName(QStringLiteral("plantilla-editor-vista-previa"));
    // Stays null while a stored template is still awaited; the header then has the preview as its
    // only action.
    AppButton *main = nullptr;
    if (_vm->esEstandar()) {
        main = new AppButton({.label = QStringLiteral("Duplicar y editar"),
                              .onPressed = [this] { _vm->duplicar(); },
                              .icon = LucideIcons::copy,
                              .size = AppButtonSize::small});
        main->setObjectName(QStringLiteral("plantilla-editor-duplicar"));
    } else if (!_vm->esperaCarga()) {
        // A stored template not read yet offers nothing to save.
        std::function<void()> onSave;
        // Without permission to save the button gets an empty callback. puedeGuardar is part of
        // the key, so the header is made again with a real one as soon as that changes.
        if (_vm->puedeGuardar())
            onSave = [this] { save(); };
        main = new AppButton({.label = QStringLiteral("Guardar"), .onPressed = onSave, .size = AppButtonSize::small});
        main->setObjectName(QStringLiteral("plantilla-editor-guardar"));
    }
    QList<QWidget *> actions{preview};
    if (main)
        actions.append(main);
    fill(_headerSlot, new DesktopEditorHeader(eyebrow, _vm->titulo(), actions));
}

void PlantillaNotaEditorDesktop::rebuildFields()
{
    // Notes what the fields are built for, which is what sync compares with on the next change.
    _fieldsRevision = _vm->revision();
    _fieldsEditable = _vm->editable();
    const bool readOnly = !_fieldsEditable;
    DesktopTextField::Params nombre;
    // The text goes in once, as the initial value. From then on edits flow from the field to the
    // view model, and sync does not write them back.
    nombre.initialValue = _vm->nombre();
    nombre.readOnly = readOnly;
    nombre.semanticLabel = QStringLiteral("Nombre de la plantilla");
    // A read-only field gets no callback, so it cannot write to the view model.
    if (!readOnly)
        nombre.onChanged = [this](const QString &text) { _vm->setNombre(text); };
    auto *nombreField = new DesktopTextField(nombre);
    nombreField->setObjectName(QStringLiteral("plantilla-editor-nombre"));
    DesktopTextField::Params cuando;
    cuando.initialValue = _vm->cuandoUsarla();
    cuando.readOnly = readOnly;
    cuando.minLines = 1;
    cuando.maxLines = 3;
    cuando.semanticLabel = QStringLiteral("Cuándo usarla (opcional)");
    if (!readOnly)
        cuando.onChanged = [this](const QString &text) { _vm->setCuando(text); };
    auto *cuandoField = new DesktopTextField(cuando);
    cuandoField->setObjectName(QStringLiteral("plantilla-editor-cuando"));
    fill(_fieldsSlot, new DesktopFieldGrid({.children = {new DesktopField(QStringLiteral("Nombre de la plantilla"),
                                                                           nombreField),
                                                          new DesktopField(QStringLiteral("Cuándo usarla (opcional)"),
                                                                           cuandoField)},
                                            .minWidth = 480}));
}

void PlantillaNotaEditorDesktop::rebuildSetting()
{
    // Each flag is a single digit, so no separator is needed: a standard template that is the
    // default, not editable and not waiting gives "1100".
    const QString key = QString::number(_vm->esEstandar()) + QString::number(_vm->predeterminada()) +
        QString::number(_vm->editable()) + QString::number(_vm->esperaCarga());
    if (key == _settingKey)
        return;
    _settingKey = key;
    QWidget *control = nullptr;
    // A standard template gets a button: a plain label when it is already the default, otherwise
    // one that starts the task making it so. An own template gets a switch that sets the value in
    // the view model.
    if (_vm->esEstandar()) {
        if (_vm->predeterminada()) {
            control = new AppButton({.label = QStringLiteral("Predeterminada"),
                                     .variant = AppButtonVariant::secondary,
                                     .size = AppButtonSize::small});
        } else {
            control = new AppButton({.label = QStringLiteral("Usar"),
                                     .onPressed =
                                         [this] {
                                             core::spawn(_vm->usarPredeterminada(),
                                                         "PlantillaNotaEditorDesktop.usarPredeterminada");
                                         },
                                     .variant = AppButtonVariant::secondary,
                                     .size = AppButtonSize::small});
        }
    } else {
        // Left empty when the template is not editable, so the switch shows the value but has
        // nothing to call.
        std::function<void(bool)> onChanged;
        if (_vm->editable())
            onChanged = [this](bool value) { _vm->setPredeterminada(value); };
        control = new AppSwitch({.value = _vm->predeterminada(), .onChanged = onChanged,
                                 .label = QStringLiteral("Predeterminada")});
    }
    // Whichever control was made gets the same object name, so it is found the same way in all
    // three cases.
    control->setObjectName(QStringLiteral("plantilla-editor-predeterminada-control"));
    fill(_settingSlot,
         new DesktopSettingRow(QStringLiteral("Predeterminada"), QStringLiteral("Se aplica a los pacientes nuevos"),
                               control));
}

// Turns a section's id into its present index, or -1 if the section is gone. The result holds only
// until the list next changes, so callbacks ask for it each time and never store it.
int PlantillaNotaEditorDesktop::indexOf(int seccionId) const
{
    const QList<SeccionDraft> &secciones = _vm->secciones();
    for (int i = 0; i < secciones.size(); ++i)
        if (secciones[i].id == seccionId)
            return i;
    return -1;
}

// Brings the heading and the cards in line with the view model's sections. The list widget is made
// on the first call and again when the editable state flips; otherwise it is kept and given the
// item count, even an unchanged one, because renames, moves and expanded states must reach the
// cards as well.
void PlantillaNotaEditorDesktop::syncSecciones()
{
    const QList<SeccionDraft> &secciones = _vm->secciones();
    // The stored count starts at -1, so even an empty list gets its heading on the first call.
    if (_sectionCount != secciones.size()) {
        _sectionCount = int(secciones.size());
        fill(_sectionTitleSlot, new DesktopSectionTitle(QStringLiteral("Secciones"), cuenta(_sectionCount)));
    }
    QList<int> ids;
    for (const SeccionDraft &seccion : secciones)
        ids.append(seccion.id);
    if (!_secciones || _listEditable != _vm->editable()) {
        // Read-only and editable sections differ in their fields: all are made again.
        _listEditable = _vm->editable();
        _ids = ids;
        DesktopReorderableList::Params params;
        params.itemCount = int(secciones.size());
        // Keyed by id and not by index, so that a card follows its section when the order changes.
        // value() returns a default draft for an index out of range, where operator[] must not be
        // used.
        params.keyOf = [this](int index) {
            return QStringLiteral("seccion-") + QString::number(_vm->secciones().value(index).id);
        };
        params.itemBuilder = [this](int index, QWidget *existing) { return seccionItem(index, existing); };
        // The view model owns the order. If it may not be edited, a drop changes nothing there and
        // the list is built again from the order it still has.
        params.onReorder = [this](int from, int to) {
            if (_vm->editable())
                _vm->reordenar(from, to);
            else if (_secciones)
                _secciones->rebuild();
        };
        // The member points to the new list before fill schedules the old one for deletion, so it
        // does not go on pointing to a widget about to be freed.
        _secciones = new DesktopReorderableList(params);
        fill(_listSlot, _secciones);
        return;
    }
    _ids = ids;
    // Same widgets by key: moved sections keep their fields, others update in place.
    _secciones->setItemCount(int(secciones.size()));
}

// Item builder of the reorderable list. Given the card made earlier for the section it updates and
// returns that same card; given none it builds a new one. An index outside the present sections
// gives null.
QWidget *PlantillaNotaEditorDesktop::seccionItem(int index, QWidget *existing)
{
    const QList<SeccionDraft> &secciones = _vm->secciones();
    if (index < 0 || index >= secciones.size())
        return nullptr;
    const SeccionDraft &seccion = secciones[index];
    const int count = int(secciones.size());
    const bool editable = _vm->editable();
    // Copied out because the callbacks outlive this call, and because an index would go stale. A
    // section with id 7 that moves from index 2 to 0 is still found by its id, now at 0.
    const int id = seccion.id;

    auto toggle = [this, id] {
        const int at = indexOf(id);
        // A removed section's card can still exist for a moment, so an id that is no longer found
        // is ignored.
        if (at >= 0)
            _vm->toggle(at);
    };
    // The second argument is the step: -1 moves the section one place up, +1 one place down.
    auto subirAction = [this, id] { _vm->mover(indexOf(id), -1); };
    auto bajarAction = [this, id] { _vm->mover(indexOf(id), +1); };
    auto eliminarAction = [this, id] { _vm->eliminarSeccion(indexOf(id)); };

    // The cast of a null pointer is null, so a section without a card falls through to the build
    // below. An existing card has its number, title, summary and state refreshed, but its text
    // fields are left alone so that the cursor and the selection stay.
    if (auto *item = dynamic_cast<SeccionItem *>(existing)) {
        item->setNumber(index + 1);
        item->setTitle(tituloDe(seccion.nombre, index + 1));
        item->setSummary(resumenDe(seccion.descripcion));
        item->setExpanded(seccion.expandida);
        // A read-only card has no handle. Where there is one, it was built with an older index and
        // must learn the new one, or a drag would start from the wrong place.
        if (item->dragHandle())
            item->dragHandle()->setIndex(index);
        if (editable) {
            // The limits depend on index and count, so they are set anew on each pass: of three
            // sections, index 0 has no way up and index 2 no way down. The casts hold because an
            // editable list contains only cards built editable, with DesktopIconButton arrows; a
            // flip of the editable state makes a new list.
            static_cast<DesktopIconButton *>(item->subir)->setOnPressed(index > 0 ? std::function<void()>(subirAction)
                                                                                  : std::function<void()>());
            static_cast<DesktopIconButton *>(item->bajar)->setOnPressed(
                index < count - 1 ? std::function<void()>(bajarAction) : std::function<void()>());
            // The last remaining section gets no delete action, so a template cannot be emptied
            // from here.
            item->eliminar->setAction(count > 1 ? std::function<void()>(eliminarAction) : std::function<void()>());
            item->eliminar->update();
        }
        return item;
    }

    // Typing goes to the draft without a repaint of the editor; the card's own
    // title and summary follow it.
    auto cardRef = std::make_shared<QPointer<SeccionItem>>();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    DesktopTextField::Params nombre;
    nombre.initialValue = seccion.nombre;
    nombre.readOnly = !editable;
    nombre.semanticLabel = QStringLiteral("Nombre de la sección");
    DesktopTextField::Params descripcion;
    descripcion.initialValue = seccion.descripcion;
    descripcion.readOnly = !editable;
    descripcion.minLines = 3;
    descripcion.maxLines = 8;
    descripcion.semanticLabel = QStringLiteral("Qué debe escribir Halvora aquí");
    if (editable) {
        // The fields are made before the card that contains them, so the callbacks share a holder
        // that is filled once the card exists, at the end of this method. It holds a QPointer,
        // which turns null if the card is deleted, hence the test before use.
        nombre.onChanged = [this, id, cardRef](const QString &text) {
            const int at = indexOf(id);
            if (at < 0)
                return;
            // Stores the text first, then sets the card's title directly with the present
            // position: clearing the name of the second section shows "Sección 2".
            _vm->setSeccionNombre(at, text);
            if (*cardRef)
                (*cardRef)->setTitle(tituloDe(text, at + 1));
        };
        descripcion.onChanged = [this, id, cardRef](const QString &text) {
            const int at = indexOf(id);
            if (at < 0)
                return;
            _vm->setSeccionDescripcion(at, text);
            if (*cardRef)
                (*cardRef)->setSummary(resumenDe(text));
        };
    }
    auto *nombreField = new DesktopTextField(nombre);
    nombreField->setObjectName(QStringLiteral("plantilla-seccion-nombre"));
    // All sections give their fields the same object names, so the id kept as a property tells
    // them apart. The property name is the compact editor's, whose showSeccionTexts is also run
    // over this layout by the page.
    nombreField->setProperty(PlantillaNotaEditorCompact::kSeccionId, id);
    auto *descripcionField = new DesktopTextField(descripcion);
    descripcionField->setObjectName(QStringLiteral("plantilla-seccion-descripcion"));
    descripcionField->setProperty(PlantillaNotaEditorCompact::kSeccionId, id);
    column->addWidget(new DesktopField(QStringLiteral("Nombre de la sección"), nombreField));
    column->addWidget(new DesktopField(QStringLiteral("Qué debe escribir Halvora aquí"), descripcionField));

    // These stay null on a read-only card and are passed on to SeccionItem that way.
    DesktopIconButton *bajar = nullptr;
    DesktopIconButton *subir = nullptr;
    DesktopDangerButton *eliminar = nullptr;
    if (editable) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        // The first callbacks follow the same limits as the update branch above; a change to one
        // rule has to be made in both places.
        bajar = new DesktopIconButton({.icon = LucideIcons::arrowDown,
                                       .tooltip = QStringLiteral("Bajar"),
                                       .onPressed = index < count - 1 ? std::function<void()>(bajarAction)
                                                                      : std::function<void()>()});
        bajar->setObjectName(QStringLiteral("plantilla-seccion-bajar"));
        subir = new DesktopIconButton({.icon = LucideIcons::arrowUp,
                                       .tooltip = QStringLiteral("Subir"),
                                       .onPressed = index > 0 ? std::function<void()>(subirAction)
                                                              : std::function<void()>()});
        subir->setObjectName(QStringLiteral("plantilla-seccion-subir"));
        eliminar = new DesktopDangerButton({.label = QStringLiteral("Eliminar"),
                                            .onPressed = count > 1 ? std::function<void()>(eliminarAction)
                                                                   : std::function<void()>(),
                                            .height = 34});
        eliminar->setObjectName(QStringLiteral("plantilla-seccion-eliminar"));
        row->addWidget(bajar);
        row->addWidget(subir);
        row->addStretch(1);
        row->addWidget(eliminar);
        column->addLayout(row);
    }

    DesktopCollapsibleCard::Params params;
    // The number shown counts from 1, while the drag handle below takes the index, which counts
    // from 0.
    params.number = index + 1;
    params.title = tituloDe(seccion.nombre, index + 1);
    params.summary = resumenDe(seccion.descripcion);
    params.expanded = seccion.expandida;
    params.onToggle = toggle;
    params.body = body;
    // Without a handle a read-only card offers nothing to drag by.
    params.dragHandle = editable ? new DesktopDragHandle(index) : nullptr;
    auto *item = new SeccionItem(id, params, nombreField, descripcionField, subir, bajar, eliminar);
    // Has the same form as the list's key for this section, such as "seccion-7".
    item->setObjectName(QStringLiteral("seccion-") + QString::number(id));
    *cardRef = item;
    return item;
}

void PlantillaNotaEditorDesktop::rebuildFooter()
{
    const QString key = QString::number(_vm->esEstandar()) + QString::number(_vm->secciones().size() < 10) +
        QString::number(_vm->muestraEliminar()) + QString::number(_vm->puedeEliminar()) +
        QString::number(_vm->editable());
    if (key == _footerKey)
        return;
    _footerKey = key;
    // A standard template can be neither extended nor deleted, so its footer is emptied and
    // hidden.
    if (_vm->esEstandar()) {
        fill(_footerSlot, nullptr);
        return;
    }
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The add button is left out, not just disabled, once the section limit is reached.
    if (_vm->editable() && _vm->secciones().size() < PlantillaNotaEditorViewModel::kMaxSecciones) {
        auto *agregar = new AppButton({.label = QStringLiteral("Agregar sección"),
                                       .onPressed = [this] { _vm->agregar(); },
                                       .icon = LucideIcons::plus,
                                       .variant = AppButtonVariant::secondary,
                                       .size = AppButtonSize::small});
        agregar->setObjectName(QStringLiteral("plantilla-editor-agregar"));
        layout->addWidget(agregar);
    }
    // Pushes the delete button to the right edge. It also counts as an item of the layout, which
    // the test at the end relies on.
    layout->addStretch(1);
    if (_vm->muestraEliminar()) {
        // The button can be shown before deleting is allowed; until then its callback is empty.
        std::function<void()> onDelete;
        if (_vm->puedeEliminar())
            onDelete = [this] { core::spawn(_vm->eliminar(), "PlantillaNotaEditorDesktop.eliminar"); };
        auto *eliminar = new DesktopDangerButton({.label = QStringLiteral("Eliminar plantilla"), .onPressed = onDelete});
        eliminar->setObjectName(QStringLiteral("plantilla-editor-eliminar"));
        layout->addWidget(eliminar);
    }
    // The stretch alone makes a count of 1, so more than 1 means at least one button: 2 with
    // either, 3 with both.
    if (layout->count() > 1) {
        fill(_footerSlot, row);
    } else {
        // The row was never put in a holder and has no parent, so nothing else would free it. It
        // was never shown either, so it can be deleted at once.
        delete row;
        fill(_footerSlot, nullptr);
    }
}

PlantillaNotaEditorDesktopPage::PlantillaNotaEditorDesktopPage(PlantillaNotaEditorViewModel *viewModel,
                                                               QWidget *parent)
    : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("plantilla-editor-desktop-page"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _headerSlot = slot("plantilla-editor-page-header");
    // The editor inside connects to the same view model on its own; the page looks after its
    // header only.
    layout->addWidget(new DesktopPage({.header = _headerSlot,
                                       .children = {new PlantillaNotaEditorDesktop(viewModel)},
                                       .maxWidth = 900}));
    connect(_vm, &core::BaseViewModel::changed, this, &PlantillaNotaEditorDesktopPage::rebuildHeader);
    // Called by hand for the first header, since the signal reports only later changes.
    rebuildHeader();
}

void PlantillaNotaEditorDesktopPage::rebuildHeader()
{
    // A standard template is headed by its own title, an own one by a fixed text. The key
    // therefore adds the template's title, so that renaming an own template, "Editar
    // plantilla|Ansiedad" for one, still renews the breadcrumb.
    const QString title = _vm->esEstandar() ? _vm->titulo() : QStringLiteral("Editar plantilla");
    const QString key = title + QLatin1Char('|') + _vm->titulo();
    if (key == _headerKey)
        return;
    _headerKey = key;
    DesktopPageHeader::Params params;
    params.title = title;
    // The first crumb goes back; the last stands for this page and has an empty callback.
    params.breadcrumbs = {{QStringLiteral("Plantillas de nota"), [this] { _vm->goBack(); }}, {_vm->titulo(), {}}};
    fill(_headerSlot, new DesktopPageHeader(params));
}

// Puts the view model's texts into the fields that already exist. They take their text when made
// and sync leaves them alone while the revision is the same, so a draft changed elsewhere would
// not show without this. The object names must match those given in rebuildFields.
void PlantillaNotaEditorDesktopPage::showModelState()
{
    showTexts(this, {{QStringLiteral("plantilla-editor-nombre"), _vm->nombre()},
                     {QStringLiteral("plantilla-editor-cuando"), _vm->cuandoUsarla()}});
    PlantillaNotaEditorCompact::showSeccionTexts(this, *_vm);
}

#include "moc_plantilla_nota_editor_desktop.cpp"
