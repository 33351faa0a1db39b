#pragma once

#include "app_export.h"
#include "text/note_section.h"

#include <QPointer>
#include <QWidget>

class AppButton;
class AppScrollArea;
class NoteToolbar;
class AppScreen;
class CollapsingTitleBar;
class CircleIconButton;
class NoteBusyOverlay;
class NotaCaptureBar;
class NoteEditor;
class NoteGenerationView;
class QStackedWidget;
class SegmentedTabs;
class SessionNoteContent;
class SessionNoteSide;
class SessionNoteViewModel;
class StatusChip;
class StickyBottomBar;
class TextLine;
class QVBoxLayout;

// The compact layout of the note screen: title with the session line, the
// delete button and the note's chip; the generation progress while the note
// is written, else the tabs "Nota", "Resumen" and "Transcripción"; the
// bottom bar ("Editar todo", "Aprobar y guardar" / "Volver a la actual");
// and a full-screen editor while a section is edited.
class APP_EXPORT SessionNoteCompact : public QWidget
{
    Q_OBJECT

public:
    explicit SessionNoteCompact(SessionNoteViewModel *model, QWidget *parent = nullptr);
    void refresh();

    // The note column's title bar and scrolling page.
    CollapsingTitleBar *titleBar() const { return _titleBar; }
    AppScreen *screen() const { return _screen; }
    NoteBusyOverlay *busyOverlay() const { return _busy; }

private:
    void refreshEditor();
    void clearEditorSlot();
    void restoreNotesOffset(int offset);
    void refreshFormatBar(const ui::NoteSection &section);

    SessionNoteViewModel *_model;
    QStackedWidget *_pages = nullptr;
    CollapsingTitleBar *_titleBar = nullptr;
    AppScreen *_screen = nullptr;
    int _lastTab = 0;
    QString _barKey;
    bool _restoring = false;
    CircleIconButton *_delete = nullptr;
    StatusChip *_chip = nullptr;
    SegmentedTabs *_tabs = nullptr;
    NoteGenerationView *_generation = nullptr;
    SessionNoteContent *_content = nullptr;
    SessionNoteSide *_resumen = nullptr;
    SessionNoteSide *_transcript = nullptr;
    QWidget *_bottom = nullptr;
    AppButton *_editAll = nullptr;
    AppButton *_approve = nullptr;
    AppButton *_volver = nullptr;
    NoteBusyOverlay *_busy = nullptr;
    // Full-screen section editor
    QWidget *_editorPage = nullptr;
    TextLine *_editorTitle = nullptr;
    TextLine *_editorCode = nullptr;
    QVBoxLayout *_editorSlot = nullptr;
    QWidget *_formatBar = nullptr;
    AppScrollArea *_toolbarScroll = nullptr;
    NoteToolbar *_toolbar = nullptr;
    QString _editorCodigo;
    QPointer<NoteEditor> _sectionEditor;
    QPointer<NotaCaptureBar> _captureBar;
    AppButton *_editorSave = nullptr;
    class NoteSaveFailure *_editorFailure = nullptr;
    class NoteSaveFailure *_editorNotice = nullptr;
};
