#pragma once

#include "app_export.h"

#include <QWidget>

class AppButton;
class NoteGenerationDesktop;
class QMenu;
class SegmentedTabs;
class SessionNoteContent;
class SessionNoteSide;
class SessionNoteViewModel;
class StatusChip;
class TextLine;

// The desktop layout of the note screen: a header with the way back, the
// title and session line, the note's chip and its actions ("Regenerar",
// "Aprobar y guardar", "Más acciones"); the note (sections edited in place)
// beside a side panel with the summary and the transcript. While the note is
// written, the generation page instead.
class APP_EXPORT SessionNoteDesktop : public QWidget
{
    Q_OBJECT

public:
    explicit SessionNoteDesktop(SessionNoteViewModel *model, QWidget *parent = nullptr);
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    SessionNoteViewModel *_model;
    TextLine *_title = nullptr;
    TextLine *_detail = nullptr;
    TextLine *_ficha = nullptr;
    StatusChip *_chip = nullptr;
    AppButton *_regenerar = nullptr;
    AppButton *_approve = nullptr;
    AppButton *_volver = nullptr;
    AppButton *_more = nullptr;
    QMenu *_menu = nullptr;
    QWidget *_columns = nullptr;
    NoteGenerationDesktop *_generation = nullptr;
    SessionNoteContent *_content = nullptr;
    SegmentedTabs *_sideTabs = nullptr;
    SessionNoteSide *_resumen = nullptr;
    SessionNoteSide *_transcript = nullptr;
    bool _transcriptAsked = false;
};
