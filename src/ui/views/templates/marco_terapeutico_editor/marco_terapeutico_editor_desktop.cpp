/*
 * Builds the desktop editor of a therapeutic framework from a card of slots, each given a key and
 * a function that builds its content. Every changed signal of the view model runs sync(), which
 * composes the keys from the values the contents depend on. Typing goes back to the model through
 * the fields' callbacks, and the character counter is updated in place, outside the keys. The page
 * class puts this editor under a header with breadcrumbs, filled by the same scheme; both listen
 * to the same model on their own.
 */
#include "ui/views/templates/marco_terapeutico_editor/marco_terapeutico_editor_desktop.h"

#include "core/async.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/templates/marco_terapeutico_editor/marco_terapeutico_editor_viewmodel.h"
#include "ui/widgets/common/ai_label.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/reload_failed_bar.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/app_switch.h"
#include "ui/widgets/common/desktop_danger_button.h"
#include "ui/widgets/common/desktop_editor_card.h"
#include "ui/widgets/common/desktop_editor_header.h"
#include "ui/widgets/common/desktop_editor_message.h"
#include "ui/widgets/common/desktop_field.h"
#include "ui/widgets/common/desktop_page.h"
#include "ui/widgets/common/desktop_page_header.h"
#include "ui/widgets/common/desktop_setting_row.h"
#include "ui/widgets/common/desktop_text_field.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/templates/widget_slot.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

const QString kAyuda = QStringLiteral(
    "Qué conceptos usar, qué términos evitar y desde qué mirada describir lo que pasó en la sesión.");

// Gives, for 350 characters, "350 / 1200". The limit here is only text: whether the count exceeds
// it is asked of the model's excedeLimite().
QString contador(const MarcoTerapeuticoEditorViewModel &vm)
{
    return QString::number(vm.caracteres()) + QStringLiteral(" / 1200");
}

} // namespace

// The model is borrowed, neither reparented nor deleted here, and the callbacks built in sync()
// use it unchecked, so it has to outlive the editor.
MarcoTerapeuticoEditorDesktop::MarcoTerapeuticoEditorDesktop(MarcoTerapeuticoEditorViewModel *viewModel,
                                                             QWidget *parent)
    : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("marco-editor-desktop"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The slots live as long as the editor, while their contents come and go. Hence the members
    // hold slots, and a button or field is made anew inside a builder.
    _header = new WidgetSlot(QStringLiteral("marco-editor-header"));
    _mensaje = new WidgetSlot(QStringLiteral("marco-editor-mensaje"));
    _campos = new WidgetSlot(QStringLiteral("marco-editor-campos"));
    _predeterminado = new WidgetSlot(QStringLiteral("marco-editor-predeterminado"));
    _ejemplo = new WidgetSlot(QStringLiteral("marco-editor-ejemplo"));
    _eliminar = new WidgetSlot(QStringLiteral("marco-editor-acciones"));
    // The slots are listed from top to bottom. The save callback is handed over once and stays in
    // place even when saving is not allowed, so save() makes the check itself.
    auto *card = new DesktopEditorCard({_header, _mensaje, _campos, _predeterminado, _ejemplo, _eliminar},
                                       [this] { save(); });
    // Starts as not loading; the sync() below sets the real state before the constructor returns.
    _skeleton = new AppSkeleton({.loading = false, .child = card});
    layout->addWidget(_skeleton);
    // Connected first and then run once by hand, because the signal does not report the state the
    // model already has.
    connect(_vm, &core::BaseViewModel::changed, this, &MarcoTerapeuticoEditorDesktop::sync);
    sync();
    // A read again that failed over the fields: said over the top of the
    // page, where it moves nothing (not in the message line); the fields
    // stay as they were.
    ReloadFailedBar::following(_vm, _mensaje, QStringLiteral("marco-editor-recarga"), true,
                               {.failed = [vm = _vm] { return vm->recargaFallida(); },
                                .message = [vm = _vm] { return vm->mensaje().value_or(QString()); },
                                .detail = [vm = _vm] { return vm->detalleRecargaFallida(); }});
}

// Does nothing when the model does not allow saving. The header button is built without a handler
// in that case, but the card's callback can still arrive here.
void MarcoTerapeuticoEditorDesktop::save()
{
    if (_vm->puedeGuardar())
        core::spawn(_vm->guardar(), "MarcoTerapeuticoEditorDesktop.save");
}

// Runs at construction and on each change of the model, so it must be harmless to repeat. A value
// a builder reads belongs in that slot's key; one left out, such as the text of the fields, is
// left out on purpose.
void MarcoTerapeuticoEditorDesktop::sync()
{
    // Covers the card only during a first read: something stored or standard to load, nothing read
    // yet (version 0) and no failure. A new framework has neither source, so its empty form shows
    // at once, and a later reload leaves the fields in view.
    _skeleton->setLoading(_vm->cargando() && _vm->version() == 0 && (_vm->marcoId() || _vm->enfoqueEstandar()) &&
                          !_vm->cargaFallida());
    // The order matters: a standard framework is named as such even without an id, and only then
    // does a missing id mean a new one.
    const QString eyebrow = _vm->esEstandar() ? QStringLiteral("Marco estándar")
        : !_vm->marcoId()                     ? QStringLiteral("Nuevo marco")
                                              : QStringLiteral("Marco personalizado");
    // The flags join the key as 0 or 1. puedeGuardar() is among them because the button's handler
    // is fixed when it is built; whether the framework is standard is already told by the eyebrow.
    _header->fillFor(eyebrow + _vm->titulo() + QString::number(_vm->puedeGuardar()) +
                         QString::number(_vm->esperaCarga()),
                     [&]() -> QWidget * {
        AppButton *action = nullptr;
        if (_vm->esperaCarga()) {
            // A stored framework not read yet offers nothing to save.
            return new DesktopEditorHeader(eyebrow, _vm->titulo(), {});
        }
        if (_vm->esEstandar()) {
            action = new AppButton({.label = QStringLiteral("Duplicar y editar"),
                                    .onPressed = [this] { _vm->duplicar(); },
                                    .icon = LucideIcons::copy,
                                    .size = AppButtonSize::small});
            action->setObjectName(QStringLiteral("marco-editor-duplicar"));
        } else {
            // Left empty when saving is not allowed: the button keeps its place in the header but
            // has nothing to run.
            std::function<void()> onSave;
            if (_vm->puedeGuardar())
                onSave = [this] { save(); };
            action = new AppButton({.label = QStringLiteral("Guardar marco"), .onPressed = onSave,
                                    .size = AppButtonSize::small});
            action->setObjectName(QStringLiteral("marco-editor-guardar"));
        }
        return new DesktopEditorHeader(eyebrow, _vm->titulo(), {action});
    });
    const std::optional<QString> mensaje = _vm->mensajeEnLinea();
    // True only together with a message, so the retry button cannot appear alone.
    const bool reintentar = mensaje && _vm->ofreceReintentar();
    // Without a message the key is "0" and the builder returns no widget. A message that offers a
    // retry ends in "1", so the same words with and without the button count as different
    // contents.
    _mensaje->fillFor(mensaje.value_or(QString()) + QString::number(reintentar), [&]() -> QWidget * {
        if (!mensaje)
            return nullptr;
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        auto *message = new DesktopEditorMessage(*mensaje);
        message->setObjectName(QStringLiteral("marco-editor-mensaje-texto"));
        column->addWidget(message);
        if (reintentar) {
            auto *retry = new AppButton({.label = QStringLiteral("Reintentar"),
                                         .onPressed =
                                             [this] {
                                                 core::spawn(_vm->reload(), "MarcoTerapeuticoEditorDesktop.reintentar");
                                             },
                                         .icon = LucideIcons::refreshCw,
                                         .variant = AppButtonVariant::secondary,
                                         .size = AppButtonSize::small});
            retry->setObjectName(QStringLiteral("marco-editor-reintentar"));
            column->addWidget(retry, 0, Qt::AlignLeft);
        }
        return box;
    });
    const bool editable = _vm->editable();
    // The key holds the version and the editable flag, "31" for version 3 while editable, but not
    // the text. With the text in it, each letter typed would replace the field and lose the
    // cursor. So a text the model changes by itself reaches the fields through a new version.
    if (_campos->fillFor(QString::number(_vm->version()) + QString::number(editable), [&]() -> QWidget * {
            auto *box = new QWidget;
            auto *column = new QVBoxLayout(box);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(14);
            DesktopTextField::Params nombre;
            nombre.initialValue = _vm->nombre();
            nombre.readOnly = !editable;
            nombre.semanticLabel = QStringLiteral("Nombre");
            // A read-only field gets no callback, so it cannot write into the model.
            if (editable)
                nombre.onChanged = [this](const QString &text) { _vm->setNombre(text); };
            auto *nombreField = new DesktopTextField(nombre);
            nombreField->setObjectName(QStringLiteral("marco-editor-nombre"));
            // Marks the field with the version it was built for: version 3 gives "marco-nombre-3".
            nombreField->setProperty("clave", QStringLiteral("marco-nombre-") + QString::number(_vm->version()));
            DesktopTextField::Params instrucciones;
            instrucciones.initialValue = _vm->instrucciones();
            instrucciones.readOnly = !editable;
            instrucciones.minLines = 6;
            instrucciones.maxLines = 14;
            instrucciones.semanticLabel = QStringLiteral("Instrucciones para Halvora");
            if (editable)
                instrucciones.onChanged = [this](const QString &text) { _vm->setInstrucciones(text); };
            auto *instruccionesField = new DesktopTextField(instrucciones);
            instruccionesField->setObjectName(QStringLiteral("marco-editor-instrucciones"));
            instruccionesField->setProperty("clave",
                                            QStringLiteral("marco-instrucciones-") + QString::number(_vm->version()));
            auto *ayuda = new QWidget;
            auto *ayudaRow = new QHBoxLayout(ayuda);
            ayudaRow->setContentsMargins(0, 0, 0, 0);
            // The help wraps beside the counter: a separator would end a
            // wrapped line on its own.
            ayudaRow->setSpacing(16);
            auto *texto = new TextLine(kAyuda, AppDesktopText::caption(), PaletteRole::textMuted);
            // Kept in a member because sync() updates it between rebuilds. Each rebuild stores the
            // new counter here, so the pointer follows the one on screen.
            _contador = new TextLine(contador(*_vm), AppDesktopText::caption(), PaletteRole::textMuted);
            _contador->setObjectName(QStringLiteral("marco-editor-contador"));
            ayudaRow->addWidget(texto, 1);
            // Aligned to the top, so that the counter stays level with the first line when the
            // help wraps.
            ayudaRow->addWidget(_contador, 0, Qt::AlignTop);
            column->addWidget(new DesktopField(QStringLiteral("Nombre"), nombreField));
            column->addWidget(new DesktopField(QStringLiteral("Instrucciones para Halvora"), instruccionesField, ayuda));
            return box;
        })) {
    }
    // The count can change while the key of the fields stays the same, so the text and its colour
    // are set here on every sync() and not in the builder.
    if (_contador) {
        _contador->setText(contador(*_vm));
        _contador->setColor(_vm->excedeLimite() ? PaletteRole::danger : PaletteRole::textMuted);
    }
    // The model's value is in the key, so a default changed elsewhere gives a new switch with the
    // right position.
    _predeterminado->fillFor(QString::number(_vm->predeterminado()) + QString::number(_vm->esperaCarga()),
                             [&]() -> QWidget * {
                                 // Stays empty while a stored framework is still awaited: the
                                 // switch is shown, but flipping it starts no task.
                                 std::function<void(bool)> onChanged;
                                 if (!_vm->esperaCarga())
                                     onChanged = [this](bool value) {
                                         core::spawn(_vm->setPredeterminado(value),
                                                     "MarcoTerapeuticoEditorDesktop.setPredeterminado");
                                     };
                                 auto *control = new AppSwitch({.value = _vm->predeterminado(),
                                                                .onChanged = onChanged,
                                                                .label = QStringLiteral("Usar por defecto")});
                                 control->setObjectName(QStringLiteral("marco-editor-predeterminado-control"));
                                 return new DesktopSettingRow(
                                     QStringLiteral("Usar por defecto"),
                                     QStringLiteral("En todas tus notas, salvo que elijas otro marco para un paciente"),
                                     control);
                             });
    // The control character stands for "no example", which keeps it apart from an example that is
    // an empty text. The bar separates example and message: "ab" with "c" and "a" with "bc" would
    // otherwise give the same key. The two flags follow as digits.
    const QString ejemploKey = _vm->ejemplo().value_or(QStringLiteral("\u0001")) + QLatin1Char('|') +
        _vm->mensajeEjemplo().value_or(QString()) + QString::number(_vm->armandoEjemplo()) +
        QString::number(_vm->instruccionesCambiaron());
    _ejemplo->fillFor(ejemploKey, [&]() -> QWidget * {
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        auto *row = new QHBoxLayout;
        auto *heading = new TextLine(QStringLiteral("Así escribiría Halvora"), AppDesktopText::title(),
                                     PaletteRole::ai);
        row->addWidget(heading, 1);
        const bool armando = _vm->armandoEjemplo();
        // Empty while an example is being put together, so a second request cannot be started from
        // the button.
        std::function<void()> onPedir;
        if (!armando)
            onPedir = [this] { core::spawn(_vm->verEjemplo(), "MarcoTerapeuticoEditorDesktop.verEjemplo"); };
        // The running request decides the label first; only when none runs does it matter whether
        // an example already exists.
        auto *pedir = new AppButton({.label = armando          ? QStringLiteral("Armando el ejemplo…")
                                             : _vm->ejemplo() ? QStringLiteral("Nueva vista previa")
                                                              : QStringLiteral("Vista previa"),
                                     .onPressed = onPedir,
                                     .icon = LucideIcons::sparkles,
                                     .variant = AppButtonVariant::secondary,
                                     .size = AppButtonSize::small,
                                     .height = 34});
        pedir->setObjectName(QStringLiteral("marco-editor-ejemplo-pedir"));
        row->addWidget(pedir);
        column->addLayout(row);
        // One line serves for two things: the hint in the muted colour, or, when the model has a
        // message about the example, that message in the danger colour in its place.
        auto *aviso = new TextLine(_vm->mensajeEjemplo().value_or(QStringLiteral(
                                       "Prueba tus instrucciones con un fragmento de una sesión ficticia antes de "
                                       "guardar.")),
                                   AppDesktopText::meta(),
                                   _vm->mensajeEjemplo() ? PaletteRole::danger : PaletteRole::textMuted);
        aviso->setObjectName(QStringLiteral("marco-editor-ejemplo-aviso"));
        column->addWidget(aviso);
        // Independent of the message above: when the model holds both an example and a message,
        // both are shown.
        if (_vm->ejemplo()) {
            // The quotation marks are added for display only; the model's text does not carry
            // them.
            auto *texto = new TextLine(QStringLiteral("“") + *_vm->ejemplo() + QStringLiteral("”"),
                                       AppDesktopText::reading(), PaletteRole::text);
            texto->setObjectName(QStringLiteral("marco-editor-ejemplo-texto"));
            column->addWidget(texto);
            // Tells whether the example still matches the instructions. The flag is in the key, so
            // the first edit after a preview changes this line without a new example.
            auto *nota = new TextLine(
                _vm->instruccionesCambiaron()
                    ? QStringLiteral("Cambiaste las instrucciones: pide una nueva vista previa para ver cómo quedan.")
                    : QStringLiteral("Generado con tus instrucciones actuales sobre una sesión ficticia."),
                AppDesktopText::caption(), PaletteRole::textMuted);
            nota->setObjectName(QStringLiteral("marco-editor-ejemplo-nota"));
            column->addWidget(nota);
        }
        return box;
    });
    // Two questions with separate answers: whether the button exists and whether it works. "10"
    // shows it without a handler, "11" with one, and a leading 0 leaves the slot empty.
    _eliminar->fillFor(QString::number(_vm->muestraEliminar()) + QString::number(_vm->puedeEliminar()),
                       [&]() -> QWidget * {
                           if (!_vm->muestraEliminar())
                               return nullptr;
                           std::function<void()> onDelete;
                           if (_vm->puedeEliminar())
                               onDelete = [this] {
                                   core::spawn(_vm->eliminar(), "MarcoTerapeuticoEditorDesktop.eliminar");
                               };
                           auto *row = new QWidget;
                           auto *layout = new QHBoxLayout(row);
                           layout->setContentsMargins(0, 0, 0, 0);
                           // Takes the free width and pushes the button to the right edge.
                           layout->addStretch(1);
                           auto *eliminar = new DesktopDangerButton(
                               {.label = QStringLiteral("Eliminar marco"), .onPressed = onDelete});
                           eliminar->setObjectName(QStringLiteral("marco-editor-eliminar"));
                           layout->addWidget(eliminar);
                           return row;
                       });
}

// The editor inside gets the same model and does its own syncing, so this page looks after the
// header alone.
MarcoTerapeuticoEditorDesktopPage::MarcoTerapeuticoEditorDesktopPage(MarcoTerapeuticoEditorViewModel *viewModel,
                                                                     QWidget *parent)
    : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("marco-editor-desktop-page"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _header = new WidgetSlot(QStringLiteral("marco-editor-page-header"));
    layout->addWidget(new DesktopPage({.header = _header,
                                       .children = {new MarcoTerapeuticoEditorDesktop(viewModel)},
                                       .maxWidth = 900}));
    connect(_vm, &core::BaseViewModel::changed, this, &MarcoTerapeuticoEditorDesktopPage::sync);
    sync();
}

// A standard framework shows its own title, any other the fixed "Editar marco". The key also holds
// titulo(), since a new name changes the last breadcrumb even where the heading stays the same.
void MarcoTerapeuticoEditorDesktopPage::sync()
{
    const QString title = _vm->esEstandar() ? _vm->titulo() : QStringLiteral("Editar marco");
    _header->fillFor(title + QLatin1Char('|') + _vm->titulo(), [&]() -> QWidget * {
        DesktopPageHeader::Params params;
        params.title = title;
        // The first breadcrumb leads back through the model; the last names the page being shown
        // and so has an empty handler.
        params.breadcrumbs = {{QStringLiteral("Marcos terapéuticos"), [this] { _vm->goBack(); }},
                              {_vm->titulo(), {}}};
        return new DesktopPageHeader(params);
    });
}

// Pairs the model's current texts with the two fields by the object names that the editor's sync()
// gives them. The names are spelled out in both places and have to stay equal.
void MarcoTerapeuticoEditorDesktopPage::showModelState()
{
    showTexts(this, {{QStringLiteral("marco-editor-nombre"), _vm->nombre()},
                     {QStringLiteral("marco-editor-instrucciones"), _vm->instrucciones()}});
}

#include "moc_marco_terapeutico_editor_desktop.cpp"
