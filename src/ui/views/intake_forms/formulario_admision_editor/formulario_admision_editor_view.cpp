/*
 * Builds the intake form editor around one view model, either as the bare desktop editor or as a
 * host that picks between a compact page and a desktop page. Edits travel from the widgets into
 * the view model through callbacks, and its change signal leads back to sync(), which refreshes
 * the compact page. That page builds its frame once; only the form data card and the question
 * cards are made or replaced later. Saving, deleting, loading and previewing run as coroutines
 * spawned from button handlers or the constructor.
 */
#include "ui/views/intake_forms/formulario_admision_editor/formulario_admision_editor_view.h"

#include "core/bottom_sheet_service.h"
#include "core/service_locator.h"
#include "services/shell/desktop_dialog_service.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/intake_forms/formulario_admision_editor/formulario_admision_editor_desktop.h"
#include "ui/views/intake_forms/formulario_admision_editor/formulario_admision_editor_view_model.h"
#include "ui/views/intake_forms/formulario_admision_editor/pregunta_card.h"
#include "ui/views/intake_forms/formulario_admision_editor/pregunta_editor_body.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/app_switch.h"
#include "ui/widgets/common/app_top_bar.h"
#include "ui/widgets/common/desktop_collapsible_card.h"
#include "ui/widgets/common/desktop_text_field.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/sticky_bottom_bar.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/wrap_row.h"
#include "ui/widgets/intake_forms/formulario_vista_previa_dialog.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// The same number must be used to register the builder and to open the sheet, because it is the
// only link between the two calls in showCompactPreview.
constexpr int kVistaPreviaSheetType = 3403;

// The arguments are taken by value so that the coroutine owns its copies: it suspends while the
// dialog is shown, when the caller's strings and list may already be gone.
core::Task<> showDesktopPreview(QString titulo, QString descripcion, QList<models::PreguntaAdmision> preguntas)
{
    QWidget *dialog = new FormularioVistaPreviaDialog(titulo, descripcion, preguntas);
    co_await core::locator().get<DesktopDialogService>().showDialog(dialog);
}

// Takes copies for the same reason as the desktop variant: openPreview passes temporaries that are
// gone before the awaited sheet finishes.
core::Task<> showCompactPreview(QString titulo, QString descripcion, QList<models::PreguntaAdmision> preguntas)
{
    core::BottomSheetService &sheets = core::locator().get<core::BottomSheetService>();
    // Registered for this opening: the sheet's content is fixed when it opens.
    QHash<int, core::SheetBuilder> builders;
    // The lambda captures its own copies of the texts and questions, so the builder does not
    // depend on this function's variables. It ignores the completer because the preview has no
    // result to hand back.
    builders.insert(kVistaPreviaSheetType,
                    [titulo, descripcion, preguntas](const core::SheetRequest &, core::SheetCompleter) {
                        return new FormularioVistaPreviaSheet(titulo, descripcion, preguntas);
                    });
    // Must come before showCustomSheet, which finds the content by the type number. Registering
    // again on each opening replaces what an earlier preview captured with the current draft.
    sheets.registerCustomSheetBuilders(builders);
    core::SheetRequest request;
    request.extent = FormularioVistaPreviaSheet::kExtent;
    co_await sheets.showCustomSheet(kVistaPreviaSheetType, request);
}

// A title, a caption and a switch, as the compact form card shows its flags.
QWidget *switchRow(const QString &title, const QString &caption, bool value, std::function<void(bool)> onChanged,
                   const QString &label, const QString &key)
{
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new TextLine(title, AppTextStyles::label(), PaletteRole::text));
    auto *captionLine = new TextLine(caption, AppTextStyles::meta(), PaletteRole::textMuted);
    // The caption's name is derived from the switch's key: "formulario-en-link" gives
    // "formulario-en-link-caption", so both can be looked up from one key.
    captionLine->setObjectName(key + QStringLiteral("-caption"));
    texts->addWidget(captionLine);
    // The stretch of 1 gives the texts all the spare width, which keeps the switch at the right
    // edge whatever the length of the title.
    h->addLayout(texts, 1);
    auto *toggle = new AppSwitch({value, std::move(onChanged), label});
    toggle->setObjectName(key);
    h->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

// The field is reparented to the returned box through its layout, so it lives and dies with that
// box.
QWidget *labelled(const QString &label, QWidget *field)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new TextLine(label, AppTextStyles::sans(700, 13, 18), PaletteRole::text));
    column->addWidget(field);
    return box;
}

// Only the emptiness test trims; a title with text is returned as typed. For example, "   " gives
// the placeholder, while " Edad " keeps its spaces.
QString tituloDe(const PreguntaDraft &p)
{
    return p.pregunta.trimmed().isEmpty() ? QStringLiteral("Pregunta sin título") : p.pregunta;
}

} // namespace

// Exactly one of _embedded and _host is created, depending on params.embebido, and both layouts
// work on the same view model, so a switch of layout keeps the draft.
FormularioAdmisionEditorView::FormularioAdmisionEditorView(Params params, QWidget *parent)
    : QWidget(parent),
      _vm(new FormularioAdmisionEditorViewModel(params.formularioId,
                                                {params.onGuardado, params.onEliminado, params.onCambioEdicion}, this))
{
    setObjectName(QStringLiteral("formulario-admision-editor-view"));
    // This presenter covers previews requested through the view model; the compact page does not
    // use it and opens its own sheet in openPreview.
    _vm->setPreviewPresenter(showDesktopPreview);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (params.embebido) {
        _embedded = new FormularioAdmisionEditorDesktop(_vm);
        layout->addWidget(_embedded);
    } else {
        // A local copy of the pointer lets the factories capture just the view model instead of
        // the whole view.
        FormularioAdmisionEditorViewModel *vm = _vm;
        _host = new LayoutHost([vm] { return new FormularioAdmisionEditorCompact(vm); },
                               [vm] { return new FormularioAdmisionEditorDesktopPage(vm); },
                               LayoutHost::Rule::shellSidebar);
        _host->setObjectName(QStringLiteral("formulario-editor-layouts"));
        layout->addWidget(_host);
    }
    // Started last, when the layout is in place. The layouts must therefore cope with a view model
    // that has loaded nothing yet.
    core::spawn(_vm->load(), "FormularioAdmisionEditorView.load");
}

// The body runs before the base class deletes the child objects, so the view model still exists
// when it is told to stop. A spawned load or save may be pending at this point.
FormularioAdmisionEditorView::~FormularioAdmisionEditorView()
{
    _vm->dispose();
}

// Relies on the constructor's choice: _host is read only when there is no embedded editor, as it
// is not created in that case.
QWidget *FormularioAdmisionEditorView::currentLayout() const
{
    return _embedded ? _embedded : _host->currentView();
}

// ---- Compact ------------------------------------------------------------------------------------

FormularioAdmisionEditorCompact::FormularioAdmisionEditorCompact(FormularioAdmisionEditorViewModel *viewModel,
                                                                 QWidget *parent)
    : QWidget(parent), _vm(viewModel)
{
    // Everything made here lasts as long as the page. Texts and handlers that depend on state are
    // left empty and get their values from sync().
    setObjectName(QStringLiteral("formulario-admision-editor-compact"));
    AppTopBar::Params top;
    top.onLeading = [this] { _vm->goBack(); };
    top.leadingLabel = QStringLiteral("Volver");
    top.leadingIcon = LucideIcons::arrowLeft;
    top.eyebrow = QStringLiteral("Formulario de admisión");
    auto *topBar = new AppTopBar(top);

    _error = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::danger);
    _error->setObjectName(QStringLiteral("formulario-error"));
    AppButton::Params retry;
    retry.label = QStringLiteral("Reintentar");
    retry.variant = AppButtonVariant::secondary;
    retry.size = AppButtonSize::small;
    // Retrying is the same load the view starts with, so success and failure come back through the
    // usual change signal.
    retry.onPressed = [this] { core::spawn(_vm->load(), "FormularioAdmisionEditor.reintentar"); };
    _retry = new AppButton(retry);
    _retry->setObjectName(QStringLiteral("formulario-reintentar"));

    auto *body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(16);
    // An empty holder that keeps the data card's place above the contact card; rebuildDatos can
    // then swap the card without knowing its position in the column.
    auto *datosHost = new QWidget;
    _datosLayout = new QVBoxLayout(datosHost);
    _datosLayout->setContentsMargins(0, 0, 0, 0);
    bodyColumn->addWidget(datosHost);

    auto *contacto = new QWidget;
    auto *contactoColumn = new QVBoxLayout(contacto);
    contactoColumn->setContentsMargins(0, 0, 0, 0);
    contactoColumn->setSpacing(10);
    contactoColumn->addWidget(new TextLine(QStringLiteral("Datos de contacto · siempre incluidos"),
                                           AppTextStyles::label(), PaletteRole::text));
    // These pills are fixed text without handlers, since the contact data is part of every form.
    // The labels go through fromUtf8 because "Teléfono" holds a non-ASCII character.
    QList<QWidget *> pills;
    for (const char *label : {"Nombre y apellido", "Teléfono", "Email"})
        pills.append(new AppCard({new TextLine(QString::fromUtf8(label), AppTextStyles::meta(), PaletteRole::text),
                                  {}, QMargins(12, 6, 12, 6), 14, PaletteRole::surfaceMuted, PaletteRole::border}));
    contactoColumn->addWidget(new WrapRow({pills, 8, 8}));
    auto *contactoCard = new AppCard({contacto});
    contactoCard->setObjectName(QStringLiteral("contacto-card"));
    bodyColumn->addWidget(contactoCard);

    auto *heading = new QWidget;
    auto *headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 8, 0, 0);
    auto *preguntas = new TextLine(QStringLiteral("Preguntas"), AppTextStyles::title(), PaletteRole::text);
    preguntas->setHeading(true);
    headingRow->addWidget(preguntas);
    _conteo = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted);
    _conteo->setObjectName(QStringLiteral("formulario-conteo"));
    headingRow->addWidget(_conteo);
    headingRow->addStretch(1);
    bodyColumn->addWidget(heading);

    auto *cards = new QWidget;
    _cardsLayout = new QVBoxLayout(cards);
    _cardsLayout->setContentsMargins(0, 0, 0, 0);
    _cardsLayout->setSpacing(12);
    bodyColumn->addWidget(cards);

    auto *addRow = new QWidget;
    auto *addLayout = new QHBoxLayout(addRow);
    addLayout->setContentsMargins(0, 4, 0, 4);
    auto *addText = new TextLine(QStringLiteral("Agregar pregunta"), AppTextStyles::label(), PaletteRole::primary);
    addLayout->addStretch(1);
    addLayout->addWidget(addText);
    addLayout->addStretch(1);
    auto *add = new AppCard({addRow, [this] { _vm->agregarPregunta(); }, QMargins(16, 14, 16, 14), 16, {},
                             PaletteRole::borderStrong, 1, true});
    add->setObjectName(QStringLiteral("formulario-agregar-pregunta"));
    add->setAccessibleName(QStringLiteral("Agregar pregunta"));
    bodyColumn->addWidget(add);

    // A form without an id has not been stored, so there is nothing to delete and no button is
    // made. sync() tests _eliminar for that reason.
    if (_vm->formularioId()) {
        AppButton::Params eliminar;
        eliminar.label = QStringLiteral("Eliminar formulario");
        eliminar.variant = AppButtonVariant::text;
        _eliminar = new AppButton(eliminar);
        _eliminar->setObjectName(QStringLiteral("formulario-eliminar"));
        bodyColumn->addWidget(_eliminar, 0, Qt::AlignHCenter);
    }
    // Only the body goes inside the skeleton. The top bar, the error and the retry button stay
    // outside, so the user can leave or retry whatever the loading state.
    _skeleton = new AppSkeleton({false, body});

    AppButton::Params preview;
    preview.label = QStringLiteral("Vista previa");
    preview.variant = AppButtonVariant::secondary;
    preview.fullWidth = true;
    preview.onPressed = [this] { openPreview(); };
    auto *previewButton = new AppButton(preview);
    previewButton->setObjectName(QStringLiteral("formulario-vista-previa"));
    AppButton::Params save;
    save.label = QStringLiteral("Guardar");
    save.fullWidth = true;
    _guardar = new AppButton(save);
    _guardar->setObjectName(QStringLiteral("formulario-guardar"));
    auto *buttons = new QWidget;
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(10);
    // The stretch factors make the save button slightly wider: with 230 pixels, 10 go to the gap
    // and the other 220 split into 100 and 120, if the size limits of the buttons allow it.
    buttonRow->addWidget(previewButton, 10);
    buttonRow->addWidget(_guardar, 12);

    AppScreen::Params screen;
    screen.children = {topBar, _error, _retry, _skeleton};
    screen.topPadding = 12;
    screen.bottomBar = new StickyBottomBar({{buttons}});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppScreen(screen));
    // The first sync() is called by hand because the signal reports later changes only; without it
    // the page would show no data card until something changed.
    connect(_vm, &core::BaseViewModel::changed, this, &FormularioAdmisionEditorCompact::sync);
    sync();
}

void FormularioAdmisionEditorCompact::openPreview()
{
    // A blank title would leave the sheet without a heading, so a fixed text takes its place. The
    // preview reads the current draft, including edits that are not saved.
    const QString titulo = _vm->titulo().trimmed().isEmpty() ? QStringLiteral("Vista previa") : _vm->titulo().trimmed();
    core::spawn(showCompactPreview(titulo, _vm->descripcion().trimmed(), _vm->vistaPrevia()),
                "FormularioAdmisionEditor.vistaPrevia");
}

// Replaces the whole data card with one made from the view model. Text typed so far survives
// because each edit is written to the view model at once and read back here as the initial value.
void FormularioAdmisionEditorCompact::rebuildDatos()
{
    // Remembers which load the card belongs to. sync() compares this number to decide on a
    // rebuild, and showModelState uses it to find the fields by name.
    _datosCargas = _vm->cargas();
    const QString cargas = QString::number(_datosCargas);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    DesktopTextField::Params titulo;
    titulo.initialValue = _vm->titulo();
    titulo.hint = QStringLiteral("Ej.: Admisión general");
    titulo.onChanged = [this](const QString &text) { _vm->setTitulo(text); };
    auto *tituloField = new DesktopTextField(titulo);
    tituloField->setObjectName(QStringLiteral("titulo-") + cargas);
    column->addWidget(labelled(QStringLiteral("Título"), tituloField));
    DesktopTextField::Params desc;
    desc.initialValue = _vm->descripcion();
    desc.minLines = 2;
    desc.maxLines = 4;
    desc.onChanged = [this](const QString &text) { _vm->setDescripcion(text); };
    auto *descField = new DesktopTextField(desc);
    descField->setObjectName(QStringLiteral("desc-") + cargas);
    column->addWidget(labelled(QStringLiteral("Descripción para el paciente"), descField));
    auto *divider = new QWidget;
    divider->setFixedHeight(1);
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(AppPalette::current().border.name()));
    column->addWidget(divider);
    column->addWidget(switchRow(QStringLiteral("Usar en mi link de admisión"),
                                _vm->enLink() ? QStringLiteral("Es el que ven los pacientes nuevos en tu link")
                                              : QStringLiteral("Hoy tu link usa otro formulario"),
                                _vm->enLink(), [this](bool value) { _vm->setEnLink(value); },
                                QStringLiteral("Usar en mi link de admisión"), QStringLiteral("formulario-en-link")));
    column->addWidget(switchRow(QStringLiteral("Es para niños y adolescentes"),
                                QStringLiteral("Lo completa un adulto responsable, no el paciente."),
                                _vm->esInfantojuvenil(), [this](bool value) { _vm->setEsInfantojuvenil(value); },
                                QStringLiteral("Es para niños y adolescentes"),
                                QStringLiteral("formulario-infantojuvenil")));
    auto *card = new AppCard({content});
    card->setObjectName(QStringLiteral("datos-card"));
    // The flags the card was built with are stored on it, so sync() can tell when the switches and
    // the caption are out of date without separate members.
    card->setProperty("enLink", _vm->enLink());
    card->setProperty("ninos", _vm->esInfantojuvenil());
    // There is no card on the first call. Later the old one is hidden at once but deleted from the
    // event loop, because the rebuild can be triggered by a switch inside that very card, whose
    // handler is still running.
    if (_datos) {
        _datosLayout->removeWidget(_datos);
        _datos->hide();
        _datos->deleteLater();
    }
    _datos = card;
    _datosLayout->addWidget(card);
}

// Safe to repeat: it brings the existing widgets in line with the view model and rebuilds only
// what cannot be updated in place. Typing in the title or description does not rebuild the data
// card, so the field keeps its focus and cursor.
void FormularioAdmisionEditorCompact::sync()
{
    _skeleton->setLoading(_vm->cargandoPrimeraVez());
    _error->setVisible(_vm->error().has_value());
    _error->setText(_vm->error().value_or(QString()));
    // Hidden while work is under way, so a second load cannot be started from here on top of a
    // running one.
    _retry->setVisible(_vm->cargaFallida() && !_vm->ocupado());
    // Read once so that save and delete get the same answer in a pass. When it is false, both
    // receive an empty function and have nothing to call.
    const bool puede = _vm->puedeGuardar();
    _guardar->setOnPressed(puede ? std::function<void()>([this] {
        core::spawn(_vm->guardar(), "FormularioAdmisionEditor.guardar");
    })
                                 : std::function<void()>());
    if (_eliminar)
        _eliminar->setOnPressed(puede ? std::function<void()>([this] {
            core::spawn(_vm->eliminarFormulario(), "FormularioAdmisionEditor.eliminar");
        })
                                      : std::function<void()>());
    // The switches' captions follow the flags: the card is made again when they change or after a load.
    if (_datosCargas != _vm->cargas() || !_datos || _datos->property("enLink").toBool() != _vm->enLink()
        || _datos->property("ninos").toBool() != _vm->esInfantojuvenil())
        rebuildDatos();
    _conteo->setText(_vm->conteo());

    // Cards follow their questions by key, in the view model's order.
    QHash<int, QPointer<PreguntaCard>> kept;
    // The loop collects the cards still in use in kept; whatever remains only in _cards afterwards
    // belongs to removed questions. Keys must be unique, since each one stands for a single card.
    const auto &preguntas = _vm->preguntas();
    for (int i = 0; i < preguntas.size(); ++i) {
        const PreguntaDraft &p = preguntas[i];
        const bool expanded = _vm->expandida() == i;
        PreguntaCard *card = _cards.value(p.clave);
        if (!card) {
            auto *body = new QWidget;
            auto *bodyLayout = new QVBoxLayout(body);
            bodyLayout->setContentsMargins(0, 0, 0, 0);
            card = new PreguntaCard(i + 1, body);
            card->setObjectName(QStringLiteral("pregunta-") + QString::number(p.clave));
        }
        // Set on reused cards too, because a move or removal changes the position: the card at
        // index 2 shows number 3, whatever it showed before.
        card->setNumber(i + 1);
        card->setTitle(tituloDe(p), p.obligatoria);
        card->setMeta(_vm->metaDe(p));
        card->setExpanded(expanded);
        // Copied out of the draft because p refers to an element of the view model's list, which
        // may change before the handler runs.
        const int clave = p.clave;
        // The handler looks up the index from the key when it is pressed. A stored index would
        // open the wrong question after a reorder.
        card->setOnToggle([this, clave] { _vm->toggle(indiceDeClave(*_vm, clave)); });
        // The editor body is created the first time a question is expanded and then kept, so a
        // collapsed card can still have one and it is synced as well. The search stops at direct
        // children, where the layout places it.
        auto *editor = card->body()->findChild<PreguntaEditorBody *>(QString(), Qt::FindDirectChildrenOnly);
        if (expanded && !editor)
            card->body()->layout()->addWidget(new PreguntaEditorBody(_vm, clave, false));
        else if (editor)
            editor->sync();
        // Taking the card out and putting it back at i sorts the column step by step. With cards
        // 5, 7, 9 and the new order 9, 5, 7, the first step already gives 9, 5, 7 and the others
        // change nothing. Cards of removed questions end up behind the kept ones.
        _cardsLayout->removeWidget(card);
        _cardsLayout->insertWidget(i, card);
        kept.insert(clave, card);
    }
    // The null test skips cards that were already destroyed elsewhere. Deletion is deferred
    // because the action that removed the question may come from a widget inside its card.
    for (auto it = _cards.begin(); it != _cards.end(); ++it)
        if (it.value() && !kept.contains(it.key())) {
            _cardsLayout->removeWidget(it.value());
            it.value()->hide();
            it.value()->deleteLater();
        }
    _cards = kept;
}

// Pushes the view model's texts into fields that already exist, which sync() does not do for the
// title and description. The names must match those given in rebuildDatos: after load 2 they are
// "titulo-2" and "desc-2".
void FormularioAdmisionEditorCompact::showModelState()
{
    const QString cargas = QString::number(_datosCargas);
    showTexts(this, {{QStringLiteral("titulo-") + cargas, _vm->titulo()},
                     {QStringLiteral("desc-") + cargas, _vm->descripcion()}});
    for (PreguntaEditorBody *body : findChildren<PreguntaEditorBody *>())
        body->showTexts();
}

#include "moc_formulario_admision_editor_view.cpp"
