/*
 * Lays out the session note as a stack of two pages: page 0 is the note with its tabs and bottom
 * bar, page 1 the editor of one section. The constructor builds the fixed widgets and wires them
 * to the model; refresh then reads the model, sets texts, visibility and handlers, and calls
 * refreshEditor, which picks the page. _editorCodigo, _lastTab and _barKey remember what was last
 * shown, so a repeated refresh does not rebuild the editor or lay out the title bar needlessly.
 */
#include "ui/views/notes/session_note/session_note_compact.h"

#include "core/focus_keeper.h"
#include "core/snackbar_service.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/notes/session_note/session_note_content.h"
#include "ui/views/notes/session_note/session_note_generation.h"
#include "ui/views/notes/session_note/session_note_side.h"
#include "ui/views/notes/session_note/session_note_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/app_scroll_area.h"
#include "ui/widgets/common/collapsing_title_bar.h"
#include "ui/widgets/common/circle_icon_button.h"
#include "ui/widgets/common/segmented_tabs.h"
#include "ui/widgets/common/status_chip.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/notes/nota_capture_bar.h"
#include "ui/widgets/notes/note_busy_overlay.h"
#include "ui/widgets/notes/note_editor.h"
#include "ui/widgets/notes/note_image_objects.h"
#include "ui/widgets/notes/note_generation_view.h"
#include "ui/widgets/notes/note_save_failure.h"
#include "ui/widgets/notes/note_toolbar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollBar>
#include <QTextEdit>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Citations come as qint64 orders, but the model's openRef is called with int turns.
QList<int> asInts(const QList<qint64> &orders)
{
    QList<int> ints;
    for (qint64 o : orders)
        ints.append(int(o));
    return ints;
}

} // namespace

SessionNoteCompact::SessionNoteCompact(SessionNoteViewModel *model, QWidget *parent) : QWidget(parent), _model(model)
{
    setObjectName(QStringLiteral("session-note-compact"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _pages = new QStackedWidget;
    outer->addWidget(_pages);

    // ---- The note page
    auto *page = new QWidget;
    auto *pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    pageColumn->setSpacing(0);

    // At the right of the title: the delete button, then the note's chip.
    auto *trailing = new QWidget;
    auto *top = new QHBoxLayout(trailing);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(8);
    CircleIconButton::Params del;
    del.icon = AppIcon(LucideIcons::trash2);
    del.label = QStringLiteral("Eliminar sesión");
    del.tint = PaletteRole::danger;
    // The tap handler cannot await, so the coroutine is spawned and runs on by itself; the string
    // names it.
    del.onTap = [this] { core::spawn(_model->eliminarSesion(), "SessionNoteCompact.delete"); };
    _delete = new CircleIconButton(del);
    _delete->setObjectName(QStringLiteral("note-delete"));
    _delete->setToolTip(del.label);
    top->addWidget(_delete);
    // Created blank: refresh gives it its label and decides whether it shows.
    _chip = new StatusChip({});
    _chip->setObjectName(QStringLiteral("note-chip"));
    top->addWidget(_chip, 0, Qt::AlignVCenter);
    CollapsingTitleBar::Params titleBar;
    // refresh replaces this handler, and takes it away while the session is being deleted.
    titleBar.onBack = [this] { core::spawn(_model->goBack(), "SessionNoteCompact.back"); };
    titleBar.trailing = trailing;
    titleBar.titleKey = QStringLiteral("note-title");
    titleBar.subtitleKey = QStringLiteral("note-session-line");
    _titleBar = new CollapsingTitleBar(titleBar);
    _titleBar->backButton()->setObjectName(QStringLiteral("note-back"));
    _titleBar->captionLine()->setObjectName(QStringLiteral("note-version-line"));

    _generation = new NoteGenerationView(generationActionsOf(_model), false);
    followThinkingTick(_model, _generation);
    _tabs = new SegmentedTabs({{QStringLiteral("Nota"), QStringLiteral("Resumen"), QStringLiteral("Transcripción")},
                               0,
                               [this](int i) { _model->selectTab(i); },
                               {QStringLiteral("note-tab"), QStringLiteral("note-summary-tab"),
                                QStringLiteral("note-transcript-tab")}});
    _content = new SessionNoteContent(_model, false);
    _resumen = new SessionNoteSide(_model, SessionNoteSide::Panel::resumen, false);
    _transcript = new SessionNoteSide(_model, SessionNoteSide::Panel::transcripcion, false);
    AppScreen::Params screen;
    screen.titleBar = _titleBar;
    // The five widgets share one scroll area and refresh shows those that apply. They therefore
    // share one scroll bar too, which is why the note's offset has to be kept apart.
    screen.children = {_generation, _tabs, _content, _resumen, _transcript};
    screen.topPadding = 8;
    // Pull-to-refresh (F5) reloads the note.
    screen.onRefresh = [this] { return _model->recargar(); };
    _screen = new AppScreen(screen);
    _screen->setObjectName(QStringLiteral("note-screen"));
    // The note column's offset, which the model keeps while another tab is shown.
    connect(_screen->scrollArea()->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Scrolling in another tab moves the same bar, so its values must not overwrite the note's
        // offset. Values set by restoreNotesOffset are skipped as well, since that method stores
        // the final one itself.
        if (_model->selectedTab() == 0 && !_restoring)
            _model->setNotesOffset(value);
    });
    pageColumn->addWidget(_screen, 1);

    _bottom = new QWidget;
    _bottom->setObjectName(QStringLiteral("note-bottom-bar"));
    core::SnackbarService::keepClearOf(_bottom);
    auto *bar = new QHBoxLayout(_bottom);
    bar->setContentsMargins(20, 12, 20, 16);
    bar->setSpacing(12);
    AppButton::Params editAll;
    editAll.label = QStringLiteral("Editar todo");
    editAll.variant = AppButtonVariant::secondary;
    editAll.icon = AppIcon(LucideIcons::pencil);
    editAll.fullWidth = true;
    editAll.onPressed = [this] { _model->editAll(); };
    _editAll = new AppButton(editAll);
    _editAll->setObjectName(QStringLiteral("note-edit-all"));
    AppButton::Params approve;
    approve.icon = AppIcon(LucideIcons::check);
    approve.fullWidth = true;
    // Label and handler are left out here because they depend on whether the note is approved;
    // refresh sets both.
    _approve = new AppButton(approve);
    _approve->setObjectName(QStringLiteral("note-approve"));
    AppButton::Params volver;
    volver.label = QStringLiteral("Volver a la actual");
    volver.fullWidth = true;
    volver.onPressed = [this] { _model->volverAActual(); };
    _volver = new AppButton(volver);
    _volver->setObjectName(QStringLiteral("note-back-to-current"));
    bar->addWidget(_editAll, 1);
    bar->addWidget(_approve, 1);
    bar->addWidget(_volver, 1);
    pageColumn->addWidget(_bottom);
    _pages->addWidget(page);

    // ---- The section editor page
    _editorPage = new QWidget;
    _editorPage->setObjectName(QStringLiteral("note-section-editor-page"));
    auto *editorColumn = new QVBoxLayout(_editorPage);
    editorColumn->setContentsMargins(20, 16, 20, 16);
    editorColumn->setSpacing(12);
    auto *editorTop = new QHBoxLayout;
    CircleIconButton::Params editorBack;
    editorBack.icon = AppIcon(LucideIcons::arrowLeft);
    editorBack.label = QStringLiteral("Volver");
    editorBack.onTap = [this] {
        core::spawn(_model->pedirCerrarEdicion(), "SessionNoteCompact.editorBack");
    };
    editorTop->addWidget(new CircleIconButton(editorBack));
    _editorTitle = new TextLine(QString(), AppTextStyles::title(), PaletteRole::text);
    _editorTitle->setObjectName(QStringLiteral("note-editor-title"));
    editorTop->addWidget(_editorTitle, 1, Qt::AlignVCenter);
    _editorCode = new TextLine(QString(), AppTextStyles::overline(), PaletteRole::primary);
    _editorCode->setObjectName(QStringLiteral("note-editor-code"));
    _editorCode->setUpperCase(true);
    editorTop->addWidget(_editorCode, 0, Qt::AlignVCenter);
    editorColumn->addLayout(editorTop);
    // The pinned formatting bar: the note toolbar, scrolling sideways, and "Cerrar teclado".
    _formatBar = new QWidget;
    _formatBar->setObjectName(QStringLiteral("note-format-bar"));
    auto *formatRow = new QHBoxLayout(_formatBar);
    formatRow->setContentsMargins(0, 0, 0, 0);
    formatRow->setSpacing(8);
    _toolbarScroll = new AppScrollArea;
    _toolbarScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _toolbarScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The toolbar keeps its own size instead of being squeezed into the visible width, which is
    // what lets it scroll sideways. For the same reason refreshFormatBar has to call adjustSize
    // after changing it.
    _toolbarScroll->setWidgetResizable(false);
    _toolbar = new NoteToolbar({});
    _toolbar->setObjectName(QStringLiteral("note-toolbar"));
    _toolbarScroll->setContent(_toolbar);
    _toolbarScroll->setFixedHeight(_toolbar->sizeHint().height() + 6);
    formatRow->addWidget(_toolbarScroll, 1);
    CircleIconButton::Params hide;
    hide.icon = AppIcon(LucideIcons::keyboardOff);
    hide.label = QStringLiteral("Cerrar teclado");
    hide.onTap = [this] {
        // Focus is dropped only if it lies inside the editor page, so a widget elsewhere in the
        // application keeps its own.
        if (QWidget *focused = QApplication::focusWidget(); focused && _editorPage->isAncestorOf(focused))
            focused->clearFocus();
    };
    auto *hideButton = new CircleIconButton(hide);
    hideButton->setObjectName(QStringLiteral("note-hide-keyboard"));
    hideButton->setToolTip(hide.label);
    formatRow->addWidget(hideButton);
    editorColumn->addWidget(_formatBar);
    _editorSlot = new QVBoxLayout;
    editorColumn->addLayout(_editorSlot, 1);
    // The save notice and the two buttons: a snackbar stays above them.
    auto *editorActions = new QWidget;
    editorActions->setObjectName(QStringLiteral("note-editor-actions"));
    auto *actionsColumn = new QVBoxLayout(editorActions);
    actionsColumn->setContentsMargins(0, 0, 0, 0);
    actionsColumn->setSpacing(12);
    core::SnackbarService::keepClearOf(editorActions);
    auto *editorBar = new QHBoxLayout;
    AppButton::Params cancel;
    cancel.label = QStringLiteral("Cancelar");
    cancel.variant = AppButtonVariant::secondary;
    cancel.fullWidth = true;
    cancel.onPressed = [this] { core::spawn(_model->cancelarEdicion(), "SessionNoteCompact.cancel"); };
    auto *cancelButton = new AppButton(cancel);
    cancelButton->setObjectName(QStringLiteral("note-editor-cancel"));
    AppButton::Params save;
    save.fullWidth = true;
    save.onPressed = [this] {
        // The model is passed as a parameter because the coroutine frame copies parameters. A
        // captured pointer would sit in the temporary lambda, which is gone by the time the
        // coroutine resumes after a suspension.
        core::spawn([](SessionNoteViewModel *m) -> core::Task<> { co_await m->guardarSeccion(); }(_model),
                    "SessionNoteCompact.save");
    };
    _editorSave = new AppButton(save);
    _editorSave->setObjectName(QStringLiteral("note-editor-save"));
    editorBar->addWidget(cancelButton, 1);
    editorBar->addWidget(_editorSave, 1);
    _editorNotice = new NoteSaveFailure;
    _editorNotice->setObjectName(QStringLiteral("note-section-notice"));
    // A notice and a failure have separate widgets, so both can be on the page at once.
    _editorNotice->setNotice(true);
    actionsColumn->addWidget(_editorNotice);
    _editorFailure = new NoteSaveFailure;
    actionsColumn->addWidget(_editorFailure);
    actionsColumn->addLayout(editorBar);
    editorColumn->addWidget(editorActions);
    _pages->addWidget(_editorPage);
    // Over both pages: the session being deleted, an excerpt being fetched.
    _busy = new NoteBusyOverlay(this);
    refresh();
}

// Brings the whole widget in line with the model and may be run again at any time after
// construction. The order matters in two places: the previous tab is read before it is
// overwritten, and the scroll offset is restored after the panels have been shown or hidden.
void SessionNoteCompact::refresh()
{
    const auto &nota = _model->nota();
    const bool generando = nota && nota->isGenerating();
    const bool deleting = _model->busy(SessionNoteViewModel::busyDelete());
    // One overlay serves both waits, so it stays up until neither the deletion nor the excerpt is
    // pending.
    _busy->setActive(deleting || _model->busy(SessionNoteViewModel::busyQuote()));
    _delete->setVisible(_model->sesionDisponible());
    _delete->setEnabled(!deleting);
    // A live generation wins over the note's own state. When no branch applies the chip keeps its
    // former label, and the visibility test below repeats the same conditions so that an outdated
    // label is not shown.
    if (generando && _model->realtimeConnected())
        _chip->setParams({QStringLiteral("En vivo"), AppIcon(), StatusChipTone::ai});
    else if (nota && nota->estado() == 3)
        _chip->setParams({QStringLiteral("Borrador"), AppIcon(LucideIcons::sparkles), StatusChipTone::ai});
    else if (nota && nota->estado() == 4)
        _chip->setParams({QStringLiteral("Aprobada"), AppIcon(LucideIcons::check), StatusChipTone::neutral});
    // A deleted session's note is neither a draft nor approved any more.
    _chip->setVisible((generando && _model->realtimeConnected())
                      || (nota && (nota->estado() == 3 || nota->estado() == 4) && !_model->notaEliminada()));

    CollapsingTitleBar::Params bar = _titleBar->params();
    bar.title = _model->tituloVisible();
    bar.subtitle = _model->resumenSesion();
    bar.caption = _model->versionEnPantalla().value_or(QString());
    // An empty function while deleting, so the page cannot be left through this button until the
    // deletion ends.
    bar.onBack = deleting ? std::function<void()>()
                          : std::function<void()>([this] { core::spawn(_model->goBack(), "SessionNoteCompact.back"); });
    // The bar lays out again only when something on it changed.
    const QString barKey = bar.title + QLatin1Char('\x1f') + bar.subtitle + QLatin1Char('\x1f') + bar.caption
                           + QLatin1Char('\x1f') + QString::number(int(deleting)) + QLatin1Char('\x1f')
                           + QString::number(int(_delete->isVisibleTo(_titleBar))) + QLatin1Char('\x1f')
                           + (_chip->isVisibleTo(_titleBar) ? _chip->params().label : QString());
    // The separator keeps neighbouring fields apart: title "ab" with subtitle "c" differs from "a"
    // with "bc". The delete button's and the chip's visibility count because they change the width
    // at the right, and the deleting flag because it changes onBack. A new value shown on the bar
    // must be added to the key, or it will not appear.
    if (barKey != _barKey) {
        _barKey = barKey;
        // The trailing widget takes its new size first, so that the bar is laid out with the
        // current width of button and chip.
        _titleBar->params().trailing->adjustSize();
        _titleBar->setParams(bar);
    }

    _generation->setVisible(generando);
    // The generation view takes the place of the tabs and panels, so its state is passed on only
    // while it shows.
    if (generando)
        _generation->setState(generationStateOf(*_model));
    _tabs->setVisible(!generando);
    _tabs->setSelectedIndex(_model->selectedTab());
    const int tab = _model->selectedTab();
    // True just on the change from another tab to the note, for instance _lastTab 2 and tab 0. It
    // has to be worked out before _lastTab is updated, or it would be false every time.
    const bool backToNotes = tab == 0 && _lastTab != 0;
    _lastTab = tab;
    _content->setVisible(!generando && tab == 0);
    _resumen->setVisible(!generando && tab == 1);
    _transcript->setVisible(!generando && tab == 2);
    // A hidden panel is not refreshed; it catches up in the refresh that shows it.
    if (!generando && tab == 0)
        _content->refresh();
    if (!generando && tab == 1)
        _resumen->refresh();
    if (!generando && tab == 2)
        _transcript->refresh();

    // With no older version on view the note is the current one. Approving and going back to the
    // current version exclude each other through this flag.
    const bool actual = !_model->versionVista().has_value();
    _editAll->setVisible(_model->notaEditable());
    _approve->setVisible(actual && _model->sesionDisponible());
    _volver->setVisible(!actual);
    // The bar needs a finished note whose estado is not 5, a tab other than the transcript, and at
    // least one button to hold. With an older version open on tab 0, for example, "Volver a la
    // actual" alone is enough to keep it.
    _bottom->setVisible(nota && !generando && nota->estado() != 5 && tab != 2
                        && (_model->notaEditable() || _model->sesionDisponible() || !actual));
    const bool aprobada = nota && nota->estado() == 4;
    _approve->setLabel(aprobada ? QStringLiteral("Guardada") : QStringLiteral("Aprobar y guardar"));
    // An approved note gets an empty handler, so pressing "Guardada" does not approve it a second
    // time.
    _approve->setOnPressed(aprobada ? std::function<void()>()
                                    : std::function<void()>([this] {
                                          core::spawn(_model->approveAndSave(), "SessionNoteCompact.approve");
                                      }));
    refreshEditor();
    // Without a stored offset the scroll bar is left where the previous tab had it.
    if (backToNotes && _model->restoreOffset())
        restoreNotesOffset(*_model->restoreOffset());
}

void SessionNoteCompact::restoreNotesOffset(int offset)
{
    // After the next frame, once the note column has its height again.
    QPointer<SessionNoteCompact> self(this);
    // The wait gives time for the tab to change again or for the model to be disposed, so both are
    // checked once more when the timer fires.
    QTimer::singleShot(0, this, [self, offset] {
        if (!self || self->_model->isDisposed() || self->_model->selectedTab() != 0)
            return;
        QScrollBar *bar = self->_screen->scrollArea()->verticalScrollBar();
        self->_restoring = true;
        // The column may be shorter than when the offset was stored: 900 with a maximum of 640
        // gives 640. setValue emits valueChanged before it returns, so _restoring covers exactly
        // this call.
        bar->setValue(std::clamp(offset, 0, bar->maximum()));
        self->_restoring = false;
        // Stored explicitly, because the listener skipped the change and because setValue emits
        // nothing when the value stays the same.
        self->_model->setNotesOffset(bar->value());
    });
}

// Points the formatting bar at the section's controller and hides it when the section has none. It
// works on the one toolbar built by the constructor, whose parameters are replaced only when they
// differ.
void SessionNoteCompact::refreshFormatBar(const ui::NoteSection &section)
{
    NoteTextController *controller = _model->editor(section.codigo);
    NotaGeneralEditing &editing = _model->editing();
    const bool locked = editing.dictando() || editing.procesandoDictado() || editing.transcribiendoNotas();
    _formatBar->setVisible(controller != nullptr);
    NoteToolbar::Params toolbar;
    toolbar.controller = controller;
    toolbar.subiendoImagen = _model->subiendoImagenEn() == section.codigo;
    // While a dictation or a photo of notes is being read the handler stays empty, so no image can
    // be inserted into the locked text.
    if (!locked) {
        QPointer<SessionNoteViewModel> model(_model);
        const QString codigo = section.codigo;
        // The callback holds a copy of the code and a guarded pointer, because section belongs to
        // the caller and the model may go before the toolbar does.
        toolbar.onImagen = [model, codigo](ImageSource source) {
            if (model)
                core::spawn(model->insertarImagen(codigo, int(source)), "SessionNoteCompact.imagen");
        };
    }
    const NoteToolbar::Params &shown = _toolbar->params();
    // std::function objects cannot be compared with each other, so only the presence of onImagen
    // is. That is enough while the controller stays the same; a section with another controller
    // gets a new callback.
    if (shown.controller != toolbar.controller || shown.subiendoImagen != toolbar.subiendoImagen
        || bool(shown.onImagen) != bool(toolbar.onImagen)) {
        _toolbar->setParams(toolbar);
        _toolbar->adjustSize();
    }
}

void SessionNoteCompact::clearEditorSlot()
{
    // Deleting the layout item does not delete its widget, so the two are released separately.
    // Afterwards the slot is empty and can take a new editor.
    while (_editorSlot->count() > 0) {
        QLayoutItem *item = _editorSlot->takeAt(0);
        // Off the screen at once, not a turn later: a page shown meanwhile
        // would paint it.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

// Takes one of three paths: no section being edited closes the editor and goes to page 0; the
// section already on screen is updated in place; another one gets a new capture bar and editor.
// The title, save button, notices and formatting bar are set for the last two alike.
void SessionNoteCompact::refreshEditor()
{
    std::optional<ui::NoteSection> editing;
    // A code that is not among the sections leaves editing empty, so it is handled as if no
    // section were open.
    if (_model->seccionEditando())
        for (const ui::NoteSection &s : _model->sections())
            if (s.codigo == *_model->seccionEditando())
                editing = s;
    if (!editing) {
        // Both values are read before they are reset below. They are what tells the moment of
        // closing from an ordinary refresh of the note page, which must not move the focus or the
        // scroll position.
        const QString closed = _editorCodigo;
        const bool wasEditing = _pages->currentIndex() == 1;
        _pages->setCurrentIndex(0);
        _editorCodigo.clear();
        // Back at the section just edited, with the focus on its pencil, as
        // a closed dialog gives the focus back to what opened it: not on
        // whichever control of the note the page handed it to (the vote
        // button at its end, which the page scrolled to).
        if (wasEditing && !closed.isEmpty()) {
            QPointer<SessionNoteCompact> self(this);
            QTimer::singleShot(0, this, [self, closed] {
                if (!self || self->_pages->currentIndex() != 0)
                    return;
                // The name must match the one the note content gives its pencils: for a section
                // with code "X" it is "note-edit-X". A pencil that is absent, hidden or disabled
                // leaves scroll and focus alone.
                QWidget *pencil = self->_content->findChild<QWidget *>(QStringLiteral("note-edit-") + closed);
                if (!pencil || !pencil->isVisible() || !pencil->isEnabled())
                    return;
                // Runs the pending layouts now, so that the pencil is at its final position when
                // the scroll area measures it.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                self->_screen->scrollArea()->ensureWidgetVisible(pencil, 0, 24);
                pencil->setFocus(Qt::OtherFocusReason);
            });
        }
        // The closed section's editor goes now: the text it shows goes with
        // the section's controller, and the page must never show it again.
        clearEditorSlot();
        return;
    }
    _editorTitle->setText(editing->titulo);
    _editorCode->setText(editing->codigo);
    _editorSave->setLabel(_model->guardandoSeccion() ? QStringLiteral("Guardando") : QStringLiteral("Guardar"));
    // Without a failure both texts are passed empty, which clears what an earlier attempt left
    // there.
    const auto &fallo = _model->falloGuardado();
    _editorFailure->setFailure(fallo ? fallo->mensaje : QString(), fallo ? fallo->detalle : QString());
    // Nothing can be saved any more: the text is offered to copy instead.
    const bool eliminada = _model->notaEliminada();
    QPointer<SessionNoteViewModel> model(_model);
    // The button's text depends on the deletion, but the callback is the same either way; it
    // checks that the model still exists when pressed.
    _editorFailure->setAction(eliminada ? QStringLiteral("Copiar el texto") : QString(), [model] {
        if (model)
            model->copiarTextoDeSeccion();
    });
    _editorSave->setVisible(!eliminada);
    const auto &aviso = _model->avisoSeccion();
    _editorNotice->setFailure(aviso ? aviso->mensaje : QString(), aviso ? aviso->detalle : QString());
    refreshFormatBar(*editing);
    // Dictating, or a dictation or photo of notes being read: the text takes
    // no input until it is done.
    NotaGeneralEditing &dictation = _model->editing();
    const bool locked = dictation.dictando() || dictation.procesandoDictado() || dictation.transcribiendoNotas();
    // The same section is updated in place, because a new editor would replace the text widget,
    // caret included, at every refresh. The controller is checked too: if it was missing when the
    // page opened, the code below tries again.
    if (_editorCodigo == editing->codigo && _model->editor(editing->codigo)) {
        _pages->setCurrentIndex(1);
        // Dictating shows on the tiles, which also wait for the other capture to finish.
        if (_captureBar)
            _captureBar->refresh();
        if (_sectionEditor) {
            // Capture can begin or end while the section stays open, so the lock is set again at
            // each refresh and not just on building.
            _sectionEditor->setLocked(locked);
            // A photo just uploaded, or renewed in another view of the note.
            _sectionEditor->images()->setImagenUrls(_model->imagenUrls());
        }
        return;
    }
    // Stored before building, so the next refresh recognises the section and takes the path above.
    _editorCodigo = editing->codigo;
    clearEditorSlot();
    _pages->setCurrentIndex(1);
    // Without a controller the page shows an empty slot, and a later refresh fills it once the
    // model has one.
    NoteTextController *controller = _model->editor(editing->codigo);
    if (!controller)
        return;
    _captureBar = new NotaCaptureBar(_model->editing(), NotaGeneralEditing::busyDictado(), true);
    _editorSlot->addWidget(_captureBar);
    NoteEditor::Params editor;
    editor.controller = controller;
    editor.placeholder = QStringLiteral("Escribí la sección");
    // The callback outlives the local editing, so it needs its own copy of the code.
    const QString codigo = editing->codigo;
    editor.onFocus = [this, codigo] { _model->enfocar(codigo); };
    editor.onCita = [this](const QList<qint64> &orders) {
        core::spawn(_model->openRef(asInts(orders), true), "SessionNoteCompact.openRef");
    };
    editor.imagenUrls = _model->imagenUrls();
    editor.onRefrescarImagen = sessionNoteImageRefresh(_model);
    auto *widget = new NoteEditor(editor);
    widget->setObjectName(QStringLiteral("note-section-editor"));
    // A capture may already be running as the editor is built, so the lock cannot wait for the
    // next refresh.
    widget->setLocked(locked);
    // Opened to be written in: the caret is in the text as it shows.
    core::FocusKeeper::markEntry(widget->textEdit());
    _sectionEditor = widget;
    _editorSlot->addWidget(widget, 1);
    // Shown now: its text takes the focus as it shows, before any key can
    // reach the page's other controls.
    if (_editorPage->isVisible()) {
        // A layout shows a widget added to a visible parent in a queued call, which would be a
        // turn too late here. If the page is not visible yet, both appear together with it.
        _captureBar->show();
        widget->show();
    }
}

