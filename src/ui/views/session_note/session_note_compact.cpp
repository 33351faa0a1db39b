/*
 * Stacks two pages, the note and a full-screen section editor, and keeps both in step with one
 * view model. The constructor builds the fixed widgets once and ends in refresh(), which reads the
 * model again and sets texts, visibility and enabled state. refresh() ends in refreshEditor(),
 * which chooses the page and builds the editor's widgets when another section is opened. Presses
 * go straight to the model, with core::spawn where the action is a task. This class subscribes to
 * nothing in the model, so a change there shows once refresh() is called.
 */
#include "ui/views/session_note/session_note_compact.h"

#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/session_note/session_note_content.h"
#include "ui/views/session_note/session_note_side.h"
#include "ui/views/session_note/session_note_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_scroll_area.h"
#include "ui/widgets/common/circle_icon_button.h"
#include "ui/widgets/common/segmented_tabs.h"
#include "ui/widgets/common/status_chip.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/notes/nota_capture_bar.h"
#include "ui/widgets/notes/note_editor.h"
#include "ui/widgets/notes/note_generation_view.h"
#include "ui/widgets/notes/note_toolbar.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Narrows the 64-bit orders of a citation to the int list that openRef() is given. Order and
// duplicates are kept, an empty list stays empty, and the values have to fit an int.
QList<int> asInts(const QList<qint64> &orders)
{
    QList<int> ints;
    for (qint64 o : orders)
        ints.append(int(o));
    return ints;
}

} // namespace

// The model is borrowed: it is neither reparented nor deleted here, and the callbacks and
// refresh() use it without a null check, so it has to outlive this widget.
SessionNoteCompact::SessionNoteCompact(SessionNoteViewModel *model, QWidget *parent) : QWidget(parent), _model(model)
{
    setObjectName(QStringLiteral("session-note-compact"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Created without a parent, as are the widgets below: the layout or stack that takes them in
    // reparents them, and that ties their lifetime to this screen.
    _pages = new QStackedWidget;
    outer->addWidget(_pages);

    // ---- The note page
    auto *page = new QWidget;
    auto *pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    pageColumn->setSpacing(0);
    // The body goes inside the scroll area, while the bottom bar joins the page's own column, so
    // the actions stay in view however long the note is.
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 16, 20, 24);
    column->setSpacing(16);

    auto *top = new QHBoxLayout;
    CircleIconButton::Params back;
    back.icon = AppIcon(LucideIcons::arrowLeft);
    back.label = QStringLiteral("Volver");
    back.onTap = [this] { core::spawn(_model->goBack(), "SessionNoteCompact.back"); };
    _back = new CircleIconButton(back);
    _back->setObjectName(QStringLiteral("note-back"));
    top->addWidget(_back);
    top->addStretch();
    CircleIconButton::Params del;
    del.icon = AppIcon(LucideIcons::trash2);
    del.label = QStringLiteral("Eliminar sesión");
    del.onTap = [this] { core::spawn(_model->eliminarSesion(), "SessionNoteCompact.delete"); };
    _delete = new CircleIconButton(del);
    _delete->setObjectName(QStringLiteral("note-delete"));
    _delete->setToolTip(del.label);
    top->addWidget(_delete);
    // Empty until refresh() gives it a text; it is hidden whenever none applies.
    _chip = new StatusChip({});
    _chip->setObjectName(QStringLiteral("note-chip"));
    top->addWidget(_chip);
    column->addLayout(top);
    _title = new TextLine(QString(), AppTextStyles::displayMd(), PaletteRole::text);
    _title->setObjectName(QStringLiteral("note-title"));
    _title->setHeading(true);
    column->addWidget(_title);
    _resumenLine = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted);
    _resumenLine->setObjectName(QStringLiteral("note-session-line"));
    column->addWidget(_resumenLine);
    _versionLine = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::primary);
    _versionLine->setObjectName(QStringLiteral("note-version-line"));
    column->addWidget(_versionLine);

    _generation = new NoteGenerationView(_model, false);
    column->addWidget(_generation);
    // The positions are a contract with refresh(): 0 is the note, 1 the summary, 2 the transcript.
    // A press stores the index in the model, and refresh() reads it back to choose the panel, so a
    // reordering here has to be repeated there.
    _tabs = new SegmentedTabs({{QStringLiteral("Nota"), QStringLiteral("Resumen"), QStringLiteral("Transcripción")},
                               0,
                               [this](int i) { _model->selectTab(i); },
                               {QStringLiteral("note-tab"), QStringLiteral("note-summary-tab"),
                                QStringLiteral("note-transcript-tab")}});
    column->addWidget(_tabs);
    // The three panels share the column and are switched by visibility; a hidden one takes no
    // height in the layout.
    _content = new SessionNoteContent(_model, false);
    column->addWidget(_content);
    _resumen = new SessionNoteSide(_model, SessionNoteSide::Panel::resumen, false);
    column->addWidget(_resumen);
    _transcript = new SessionNoteSide(_model, SessionNoteSide::Panel::transcripcion, false);
    column->addWidget(_transcript);
    column->addStretch();
    auto *scroll = new AppScrollArea;
    scroll->setContent(body);
    pageColumn->addWidget(scroll, 1);

    _bottom = new QWidget;
    _bottom->setObjectName(QStringLiteral("note-bottom-bar"));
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
    // Label and handler are left out because both depend on whether the note is approved;
    // refresh() sets them.
    AppButton::Params approve;
    approve.icon = AppIcon(LucideIcons::check);
    approve.fullWidth = true;
    _approve = new AppButton(approve);
    _approve->setObjectName(QStringLiteral("note-approve"));
    AppButton::Params volver;
    volver.label = QStringLiteral("Volver a la actual");
    volver.fullWidth = true;
    volver.onPressed = [this] { _model->volverAActual(); };
    _volver = new AppButton(volver);
    _volver->setObjectName(QStringLiteral("note-back-to-current"));
    // Equal stretch splits the bar in halves between the first two buttons. When only the third is
    // visible it gets the whole width.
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
    editorBack.onTap = [this] { core::spawn(_model->goBack(), "SessionNoteCompact.editorBack"); };
    editorTop->addWidget(new CircleIconButton(editorBack));
    _editorTitle = new TextLine(QString(), AppTextStyles::title(), PaletteRole::text);
    _editorTitle->setObjectName(QStringLiteral("note-editor-title"));
    editorTop->addWidget(_editorTitle, 1);
    editorColumn->addLayout(editorTop);
    // Stays empty until refreshEditor() fills it for a section; the bars above and below it are
    // permanent.
    _editorSlot = new QVBoxLayout;
    editorColumn->addLayout(_editorSlot, 1);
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
        // The small coroutine drops whatever guardarSeccion() yields, so that a plain Task<> is
        // spawned. The model goes in as a parameter because parameters are copied into the
        // coroutine's frame; a capture would live in the lambda object, which is gone once this
        // statement ends.
        core::spawn([](SessionNoteViewModel *m) -> core::Task<> { co_await m->guardarSeccion(); }(_model),
                    "SessionNoteCompact.save");
    };
    _editorSave = new AppButton(save);
    _editorSave->setObjectName(QStringLiteral("note-editor-save"));
    editorBar->addWidget(cancelButton, 1);
    editorBar->addWidget(_editorSave, 1);
    editorColumn->addLayout(editorBar);
    // Added second, so its index is 1, the number refreshEditor() switches to.
    _pages->addWidget(_editorPage);
    // Has to come last: refresh() touches the widgets built above without checking them for null.
    refresh();
}

// Can be called at any time after construction and any number of times. The note may be absent, so
// each use of it is tested first.
void SessionNoteCompact::refresh()
{
    const auto &nota = _model->nota();
    const bool generando = nota && nota->isGenerating();
    const bool deleting = _model->busy(SessionNoteViewModel::busyDelete());
    _title->setText(_model->tituloVisible());
    _resumenLine->setText(_model->resumenSesion());
    _resumenLine->setVisible(!_model->resumenSesion().isEmpty());
    _versionLine->setText(_model->versionEnPantalla().value_or(QString()));
    _versionLine->setVisible(_model->versionEnPantalla().has_value());
    // While a deletion runs the way back is hidden and the delete button disabled, so neither
    // leaving nor a second deletion can be started from this row.
    _back->setVisible(!deleting);
    _delete->setVisible(_model->sesionId().has_value());
    _delete->setEnabled(!deleting);
    // The live state is tested first and wins over the note's own state. When no branch matches,
    // the chip keeps its former text, and the visibility set below hides it.
    if (generando && _model->realtimeConnected())
        _chip->setParams({QStringLiteral("En vivo"), AppIcon(), StatusChipTone::ai});
    else if (nota && nota->estado() == 3)
        _chip->setParams({QStringLiteral("Borrador"), AppIcon(LucideIcons::sparkles), StatusChipTone::ai});
    else if (nota && nota->estado() == 4)
        _chip->setParams({QStringLiteral("Aprobada"), AppIcon(LucideIcons::check), StatusChipTone::neutral});
    // Repeats the conditions of the branches above, so a new chip needs adding in both places. A
    // generating note without a realtime connection, in a state other than 3 or 4, gives false.
    _chip->setVisible((generando && _model->realtimeConnected()) || (nota && (nota->estado() == 3 || nota->estado() == 4)));

    _generation->setVisible(generando);
    if (generando)
        _generation->refresh();
    _tabs->setVisible(!generando);
    _tabs->setSelectedIndex(_model->selectedTab());
    const int tab = _model->selectedTab();
    _content->setVisible(!generando && tab == 0);
    _resumen->setVisible(!generando && tab == 1);
    _transcript->setVisible(!generando && tab == 2);
    // A panel is refreshed only while it is shown; the others catch up when a later refresh()
    // finds their tab selected.
    if (!generando && tab == 0)
        _content->refresh();
    if (!generando && tab == 1)
        _resumen->refresh();
    if (!generando && tab == 2)
        _transcript->refresh();

    // No viewed version means the current one is on screen. It can be edited and approved; an
    // older one offers just the way back.
    const bool actual = !_model->versionVista().has_value();
    // With state 4 and nothing generating, the bar shows on tabs 0 and 1 and disappears on tab 2.
    _bottom->setVisible(nota && !generando && nota->estado() != 5 && tab != 2);
    _editAll->setVisible(actual);
    _approve->setVisible(actual);
    _volver->setVisible(!actual);
    const bool aprobada = nota && nota->estado() == 4;
    _approve->setLabel(aprobada ? QStringLiteral("Guardada") : QStringLiteral("Aprobar y guardar"));
    // Set again on each refresh(). An approved note gets an empty function, so the button labelled
    // "Guardada" has no approval to start.
    _approve->setOnPressed(aprobada ? std::function<void()>()
                                    : std::function<void()>([this] {
                                          core::spawn(_model->approveAndSave(), "SessionNoteCompact.approve");
                                      }));
    refreshEditor();
}

void SessionNoteCompact::refreshEditor()
{
    // Stays empty when no section is being edited, or when the edited code is no longer among the
    // sections; both lead back to the note page.
    std::optional<ui::NoteSection> editing;
    if (_model->seccionEditando())
        for (const ui::NoteSection &s : _model->sections())
            if (s.codigo == *_model->seccionEditando())
                editing = s;
    _pages->setCurrentIndex(editing ? 1 : 0);
    if (!editing) {
        // Forgetting the code makes the next opening build a new editor, even for the same
        // section.
        _editorCodigo.clear();
        return;
    }
    _editorTitle->setText(editing->titulo);
    _editorSave->setLabel(_model->guardandoSeccion() ? QStringLiteral("Guardando") : QStringLiteral("Guardar"));
    // The same section with its controller still present keeps its widgets. Without this return, a
    // refresh() during typing would replace the field and lose its focus and cursor.
    if (_editorCodigo == editing->codigo && _model->editor(editing->codigo))
        return;
    _editorCodigo = editing->codigo;
    // takeAt() hands over the layout item but leaves its widget a child of the page, so both are
    // deleted. The widget goes by deleteLater(), which waits for the event loop in case one of its
    // own handlers led here.
    while (_editorSlot->count() > 0) {
        QLayoutItem *item = _editorSlot->takeAt(0);
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    NoteTextController *controller = _model->editor(editing->codigo);
    if (!controller)
        return;
    _editorSlot->addWidget(new NotaCaptureBar(_model->editing(), NotaGeneralEditing::busyDictado(), true));
    NoteEditor::Params editor;
    editor.controller = controller;
    editor.placeholder = QStringLiteral("Escribí la sección");
    // Copied because the callback runs long after the local section of this call is gone.
    const QString codigo = editing->codigo;
    editor.onFocus = [this, codigo] { _model->enfocar(codigo); };
    editor.onCita = [this](const QList<qint64> &orders) {
        core::spawn(_model->openRef(asInts(orders), true), "SessionNoteCompact.openRef");
    };
    editor.imagenUrls = _model->imagenUrls();
    auto *widget = new NoteEditor(editor);
    widget->setObjectName(QStringLiteral("note-section-editor"));
    _editorSlot->addWidget(widget, 1);
}

