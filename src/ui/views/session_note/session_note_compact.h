#pragma once

#include "app_export.h"

#include <QWidget>

class AppButton;
class CircleIconButton;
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

private:
    void refreshEditor();

    SessionNoteViewModel *_model;
    QStackedWidget *_pages = nullptr;
    TextLine *_title = nullptr;
    TextLine *_resumenLine = nullptr;
    TextLine *_versionLine = nullptr;
    CircleIconButton *_back = nullptr;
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
    QWidget *_busy = nullptr;
    // Full-screen section editor
    QWidget *_editorPage = nullptr;
    TextLine *_editorTitle = nullptr;
    QVBoxLayout *_editorSlot = nullptr;
    QString _editorCodigo;
    AppButton *_editorSave = nullptr;
};
