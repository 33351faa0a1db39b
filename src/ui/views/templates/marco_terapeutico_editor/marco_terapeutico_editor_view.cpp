/*
 * Builds the editor for one therapeutic framework around a single view model that holds its texts
 * and flags. The outer view creates that model, picks either the embedded desktop editor or a host
 * that switches between a compact and a desktop page, then starts the load. The compact page is a
 * fixed set of slots. Every change signal of the model runs one sync pass, which compares a key
 * per slot and builds again the slots whose key differs. User input goes the other way, from the
 * handlers into the model, so the widgets hold no state that has to be saved.
 */
#include "ui/views/templates/marco_terapeutico_editor/marco_terapeutico_editor_view.h"

#include "core/async.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/templates/marco_terapeutico_editor/marco_terapeutico_editor_desktop.h"
#include "ui/widgets/common/ai_label.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/reload_failed_bar.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/app_switch.h"
#include "ui/widgets/common/app_text_area.h"
#include "ui/widgets/common/app_top_bar.h"
#include "ui/widgets/common/circle_icon_button.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/reload_key.h"
#include "ui/widgets/common/sticky_bottom_bar.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/templates/widget_slot.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// The view model is made in the initialiser list because the body hands it to every layout. The id
// and the callbacks are moved into it, so the parameters must not be read afterwards.
MarcoTerapeuticoEditorView::MarcoTerapeuticoEditorView(std::optional<QString> marcoId,
                                                       std::optional<int> enfoqueEstandar, bool embebido,
                                                       MarcoTerapeuticoEditorViewModel::Callbacks callbacks,
                                                       QWidget *parent)
    : QWidget(parent),
      _vm(new MarcoTerapeuticoEditorViewModel(std::move(marcoId), enfoqueEstandar, std::move(callbacks), this))
{
    setObjectName(QStringLiteral("marco-terapeutico-editor-view"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (embebido) {
        layout->addWidget(new MarcoTerapeuticoEditorDesktop(_vm));
    } else {
        // A local copy of the pointer lets both builders capture the model by value instead of the
        // view. Both pages get the same model, so text typed in one layout is still there when the
        // host shows the other.
        MarcoTerapeuticoEditorViewModel *vm = _vm;
        layout->addWidget(new LayoutHost([vm] { return new MarcoTerapeuticoEditorCompact(vm); },
                                         [vm] { return new MarcoTerapeuticoEditorDesktopPage(vm); }));
        // On its own page F5 reads the framework again; beside the list the
        // list's page has the key.
        bindReloadKey(this, _vm);
    }
    // Loading starts last, once the layout is in place. A compact page made earlier hears of the
    // result through the change signal, and one made later reads the current state in its own
    // constructor, so either order ends with the right content.
    _vm->load();
}

MarcoTerapeuticoEditorView::~MarcoTerapeuticoEditorView()
{
    // The destructor body runs before the base class deletes the children, so the model is still
    // whole here and can be told to stop before any widget goes.
    _vm->dispose();
}

// Creates the slots once and keeps them for the life of the page; only their content changes
// later. The model is borrowed: the outer view creates it and disposes of it, so this class must
// not delete it.
MarcoTerapeuticoEditorCompact::MarcoTerapeuticoEditorCompact(MarcoTerapeuticoEditorViewModel *viewModel,
                                                             QWidget *parent)
    : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("marco-editor-compact"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _top = new WidgetSlot(QStringLiteral("marco-editor-top"));
    _mensaje = new WidgetSlot(QStringLiteral("marco-editor-mensaje"));
    _campos = new WidgetSlot(QStringLiteral("marco-editor-campos"));
    _predeterminado = new WidgetSlot(QStringLiteral("marco-editor-predeterminado"));
    _ejemplo = new WidgetSlot(QStringLiteral("marco-editor-ejemplo"));
    _duplicar = new WidgetSlot(QStringLiteral("marco-editor-duplicar-slot"));
    _bottom = new WidgetSlot(QStringLiteral("marco-editor-bottom"));
    // Every block has its place from the start, even when it has nothing to show, so a block that
    // appears later cannot change the order. The save row is kept out of the scrolling children
    // and goes into the bottom bar.
    layout->addWidget(new AppScreen({.children = {_top, _mensaje, _campos, _predeterminado, _ejemplo, _duplicar},
                                     .spacing = 14,
                                     .topPadding = 12,
                                     .bottomBar = new StickyBottomBar({.children = {_bottom}})}));
    // Connected before the first sync, so that no change is missed between the two.
    connect(_vm, &core::BaseViewModel::changed, this, &MarcoTerapeuticoEditorCompact::sync);
    // A read again that failed over the fields: said over the top of the
    // page, where it moves nothing (not in the message line); the fields
    // stay as they were.
    ReloadFailedBar::following(_vm, _mensaje, QStringLiteral("marco-editor-recarga"), false,
                               {.failed = [vm = _vm] { return vm->recargaFallida(); },
                                .message = [vm = _vm] { return vm->mensaje().value_or(QString()); },
                                .detail = [vm = _vm] { return vm->detalleRecargaFallida(); }});
    // The first fill can't wait for a signal: the model may already be loaded when this page is
    // made, and then nothing would announce it.
    sync();
}

// Brings the page in line with the model and can be run any number of times. Each slot gets a key
// made from the values its builder reads; with an equal key the widgets stay. A builder that
// starts to read another value needs that value in its key, or the slot goes stale. The builders
// capture locals by reference and so must run during the call, while the handlers they create
// outlive it and capture only the page.
void MarcoTerapeuticoEditorCompact::sync()
{
    const bool estandar = _vm->esEstandar();
    _top->fillFor(_vm->nombre() + QString::number(estandar), [&]() -> QWidget * {
        AppTopBar::Params bar;
        bar.onLeading = [this] { _vm->goBack(); };
        bar.leadingIcon = LucideIcons::chevronLeft;
        bar.leadingLabel = QStringLiteral("Volver");
        auto *titles = new QWidget;
        auto *column = new QVBoxLayout(titles);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *caption = new TextLine(QStringLiteral("MARCO PERSONALIZADO"), AppTextStyles::overline(),
                                     PaletteRole::textMuted);
        auto *title = new TextLine(estandar ? _vm->nombre() : QStringLiteral("Editar marco"), AppTextStyles::title(),
                                   PaletteRole::text);
        title->setObjectName(QStringLiteral("marco-editor-titulo"));
        title->setMaxLines(1);
        title->setElide(true);
        // With the Ignored policy the layout may make the title narrower than its text, so a long
        // name is cut with an ellipsis instead of widening the bar.
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        column->addWidget(caption);
        column->addWidget(title);
        bar.middle = titles;
        return new AppTopBar(bar);
    });
    const std::optional<QString> mensaje = _vm->mensajeEnLinea();
    // Retry is tied to a message: without one the slot is empty and there is no place for the
    // button. A message "X" with retry gives the key "X1", and the same message without it "X0",
    // so gaining or losing the button also rebuilds the line.
    const bool reintentar = mensaje && _vm->ofreceReintentar();
    _mensaje->fillFor(mensaje.value_or(QString()) + QString::number(reintentar), [&]() -> QWidget * {
        if (!mensaje)
            return nullptr;
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        auto *line = new TextLine(*mensaje, AppTextStyles::meta(), PaletteRole::danger);
        line->setObjectName(QStringLiteral("marco-editor-mensaje-texto"));
        column->addWidget(line);
        if (reintentar) {
            auto *retry = new AppButton({.label = QStringLiteral("Reintentar"),
                                         .onPressed =
                                             [this] {
                                                 core::spawn(_vm->reload(), "MarcoTerapeuticoEditorCompact.reintentar");
                                             },
                                         .variant = AppButtonVariant::secondary,
                                         .size = AppButtonSize::small});
            retry->setObjectName(QStringLiteral("marco-editor-reintentar"));
            column->addWidget(retry, 0, Qt::AlignLeft);
        }
        return box;
    });
    const bool editable = _vm->editable();
    // The key leaves out the texts on purpose. Version 3 while editable gives "31", and typing
    // doesn't alter that, so the field under the cursor survives each sync. Were the name or
    // instructions in the key, a keystroke would replace the field and lose focus and cursor. New
    // texts from the model therefore need a new version to appear through this path.
    _campos->fillFor(QString::number(_vm->version()) + QString::number(editable), [&]() -> QWidget * {
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        AppTextArea::Params nombre;
        nombre.label = QStringLiteral("Nombre");
        nombre.initialValue = _vm->nombre();
        // A read-only framework gets no change handler, and the editor is disabled as well, so
        // nothing can be written back to the model from it.
        if (editable)
            nombre.onChanged = [this](const QString &text) { _vm->setNombre(text); };
        auto *nombreArea = new AppTextArea(nombre);
        nombreArea->setObjectName(QStringLiteral("marco-editor-nombre"));
        nombreArea->editor()->setEnabled(editable);
        AppTextArea::Params instrucciones;
        instrucciones.label = QStringLiteral("Instrucciones de redacción");
        instrucciones.footnote = QStringLiteral(
            "Qué conceptos usar, qué términos evitar y desde qué mirada describir lo que pasó en la sesión.");
        instrucciones.initialValue = _vm->instrucciones();
        instrucciones.minLines = 6;
        instrucciones.maxLines = 10;
        if (editable)
            instrucciones.onChanged = [this](const QString &text) { _vm->setInstrucciones(text); };
        auto *instruccionesArea = new AppTextArea(instrucciones);
        instruccionesArea->setObjectName(QStringLiteral("marco-editor-instrucciones"));
        instruccionesArea->editor()->setEnabled(editable);
        // Created empty, because the text and colour are set right after the slot is filled. The
        // member is assigned again on each rebuild, so it follows the label that is now on screen.
        _contador = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted);
        _contador->setObjectName(QStringLiteral("marco-editor-contador"));
        _contador->setAlignment(Qt::AlignRight);
        column->addWidget(nombreArea);
        column->addSpacing(6);
        column->addWidget(instruccionesArea);
        column->addWidget(_contador);
        return box;
    });
    // Done outside the builder so that the count follows the typing while the fields stay. With
    // 1250 characters it reads "1250 / 1200". The 1200 here is only text: the colour comes from
    // the model's own limit check, so a new limit has to be changed in both places.
    if (_contador) {
        _contador->setText(QString::number(_vm->caracteres()) + QStringLiteral(" / 1200"));
        _contador->setColor(_vm->excedeLimite() ? PaletteRole::danger : PaletteRole::textMuted);
    }
    // Two flags make the key: "10" is the default framework, loaded, and "01" is one still waiting
    // for its data. The wait flag belongs in it because it decides whether the switch gets a
    // handler.
    _predeterminado->fillFor(QString::number(_vm->predeterminado()) + QString::number(_vm->esperaCarga()),
                             [&]() -> QWidget * {
                                 auto *row = new QWidget;
                                 auto *layout = new QHBoxLayout(row);
                                 layout->setContentsMargins(0, 0, 0, 0);
                                 auto *texts = new QVBoxLayout;
                                 texts->setSpacing(2);
                                 texts->addWidget(new TextLine(QStringLiteral("Usar por defecto"),
                                                               AppTextStyles::titleSm(), PaletteRole::text));
                                 texts->addWidget(new TextLine(QStringLiteral("Salvo que el paciente tenga otro marco."),
                                                               AppTextStyles::meta(), PaletteRole::textMuted));
                                 layout->addLayout(texts, 1);
                                 std::function<void(bool)> onChanged;
                                 // Until the framework is loaded the handler stays empty, so a tap
                                 // can't store a setting for data that hasn't arrived.
                                 if (!_vm->esperaCarga())
                                     onChanged = [this](bool value) {
                                         core::spawn(_vm->setPredeterminado(value),
                                                     "MarcoTerapeuticoEditorCompact.setPredeterminado");
                                     };
                                 auto *control = new AppSwitch({.value = _vm->predeterminado(),
                                                                .onChanged = onChanged,
                                                                .label = QStringLiteral("Usar por defecto")});
                                 control->setObjectName(QStringLiteral("marco-editor-predeterminado-control"));
                                 layout->addWidget(control, 0, Qt::AlignVCenter);
                                 return new AppCard({.child = row});
                             });
    // The control character stands for "no example", which keeps that case apart from an example
    // that is an empty string. The trimmed name is used because that is what the card shows: going
    // from "Gestalt" to "Gestalt " leaves the key as it was and the card untouched.
    const QString ejemploKey = _vm->ejemplo().value_or(QStringLiteral("\u0001")) + QLatin1Char('|') +
        _vm->mensajeEjemplo().value_or(QString()) + QString::number(_vm->armandoEjemplo()) +
        QString::number(_vm->instruccionesCambiaron()) + _vm->nombre().trimmed();
    _ejemplo->fillFor(ejemploKey, [&]() -> QWidget * {
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        auto *label = new TextLine(QStringLiteral("Así se redactaría con tu enfoque"), AppTextStyles::label(),
                                   PaletteRole::ai);
        column->addWidget(label);
        if (!_vm->nombre().trimmed().isEmpty())
            column->addWidget(new TextLine(_vm->nombre().trimmed(), AppTextStyles::meta(), PaletteRole::textMuted));
        const bool armando = _vm->armandoEjemplo();
        // Shared by the first request and the repeat. While an example is being made, the progress
        // label replaces the given text and the handler is left empty, so this button can't start
        // a second request. The helper refers to locals of the builder and must not be kept beyond
        // it; the handler it makes captures only the page.
        auto boton = [&](const QString &texto) {
            std::function<void()> onPedir;
            if (!armando)
                onPedir = [this] { core::spawn(_vm->verEjemplo(), "MarcoTerapeuticoEditorCompact.verEjemplo"); };
            auto *button = new AppButton({.label = armando ? QStringLiteral("Armando el ejemplo…") : texto,
                                          .onPressed = onPedir,
                                          .icon = LucideIcons::sparkles,
                                          .variant = AppButtonVariant::ai,
                                          .size = AppButtonSize::small});
            button->setObjectName(QStringLiteral("marco-editor-ejemplo-pedir"));
            return button;
        };
        // Without an example the line shows either the model's message in the danger colour or, if
        // there is none, the muted hint. The request button follows in both cases, so a failed
        // attempt can be repeated.
        if (!_vm->ejemplo()) {
            auto *aviso = new TextLine(_vm->mensajeEjemplo().value_or(QStringLiteral(
                                           "Prueba tus instrucciones con un fragmento de una sesión ficticia antes "
                                           "de guardar.")),
                                       AppTextStyles::meta(),
                                       _vm->mensajeEjemplo() ? PaletteRole::danger : PaletteRole::textMuted);
            aviso->setObjectName(QStringLiteral("marco-editor-ejemplo-aviso"));
            column->addWidget(aviso);
            column->addWidget(boton(QStringLiteral("Vista previa")), 0, Qt::AlignLeft);
        } else {
            column->addWidget(new TextLine(QStringLiteral("Ejemplo con una frase de una sesión ficticia."),
                                           AppTextStyles::caption(), PaletteRole::textMuted));
            auto *texto = new TextLine(QStringLiteral("“") + *_vm->ejemplo() + QStringLiteral("”"),
                                       AppTextStyles::body(), PaletteRole::text);
            texto->setObjectName(QStringLiteral("marco-editor-ejemplo-texto"));
            column->addWidget(texto);
            // An example that still matches the instructions has no button; asking again is
            // offered only after they have changed.
            if (_vm->instruccionesCambiaron())
                column->addWidget(boton(QStringLiteral("Regenerar ejemplo")), 0, Qt::AlignLeft);
        }
        return new AppCard({.child = box, .backgroundColor = ThemeColor(PaletteRole::aiSoft),
                            .borderColor = ThemeColor(PaletteRole::aiSoft)});
    });
    // Only a standard framework offers the copy. For any other the builder returns null and the
    // slot has no content. The call is a plain one, without the spawn that the asynchronous
    // actions need.
    _duplicar->fillFor(QString::number(estandar), [&]() -> QWidget * {
        if (!estandar)
            return nullptr;
        auto *duplicar = new AppButton({.label = QStringLiteral("Duplicar y editar"),
                                        .onPressed = [this] { _vm->duplicar(); },
                                        .variant = AppButtonVariant::secondary,
                                        .fullWidth = true});
        duplicar->setObjectName(QStringLiteral("marco-editor-duplicar"));
        return duplicar;
    });
    // A stored framework not read yet (or whose reading failed) offers
    // nothing to save or delete: there is nothing on screen to act on.
    _bottom->fillFor(QString::number(_vm->muestraEliminar()) + QString::number(_vm->puedeEliminar()) +
                         QString::number(_vm->puedeGuardar()) + QString::number(_vm->esperaCarga()),
                     [&]() -> QWidget * {
                         if (_vm->esperaCarga())
                             return nullptr;
                         auto *row = new QWidget;
                         auto *layout = new QHBoxLayout(row);
                         layout->setContentsMargins(0, 0, 0, 0);
                         layout->setSpacing(12);
                         // Showing and allowing are separate questions: the button can be visible
                         // but have no handler. The key "1010", for example, means delete shown
                         // but not possible, save possible, and loading finished.
                         if (_vm->muestraEliminar()) {
                             std::function<void()> onDelete;
                             if (_vm->puedeEliminar())
                                 onDelete = [this] {
                                     core::spawn(_vm->eliminar(), "MarcoTerapeuticoEditorCompact.eliminar");
                                 };
                             auto *eliminar = new CircleIconButton(
                                 {.icon = LucideIcons::trash2, .label = QStringLiteral("Eliminar"), .onTap = onDelete});
                             eliminar->setObjectName(QStringLiteral("marco-editor-eliminar"));
                             eliminar->setToolTip(QStringLiteral("Eliminar"));
                             layout->addWidget(eliminar, 0, Qt::AlignVCenter);
                         }
                         std::function<void()> onSave;
                         // When saving isn't possible the button keeps its place and merely has no
                         // handler, so the row doesn't jump while the user types towards a valid
                         // state.
                         if (_vm->puedeGuardar())
                             onSave = [this] { core::spawn(_vm->guardar(), "MarcoTerapeuticoEditorCompact.guardar"); };
                         auto *guardar = new AppButton(
                             {.label = QStringLiteral("Guardar marco"), .onPressed = onSave, .fullWidth = true});
                         guardar->setObjectName(QStringLiteral("marco-editor-guardar"));
                         layout->addWidget(guardar, 1);
                         return row;
                     });
}

// Writes the model's current texts into the existing fields. Sync doesn't do this, since it leaves
// the fields alone while the version is the same, so text that changed elsewhere under that
// version would not show. The fields are looked up by object name, so these names must stay equal
// to the ones set when the fields are built.
void MarcoTerapeuticoEditorCompact::showModelState()
{
    showTexts(this, {{QStringLiteral("marco-editor-nombre"), _vm->nombre()},
                     {QStringLiteral("marco-editor-instrucciones"), _vm->instrucciones()}});
}

#include "moc_marco_terapeutico_editor_view.cpp"
