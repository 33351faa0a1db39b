#pragma once

#include "app_export.h"

#include <QWidget>

class AppButton;
class BackLink;
class NoteBusyOverlay;
class NoteGenerationDesktop;
class AppMenu;
class QStackedWidget;
class SegmentedTabs;
class SessionNoteContent;
class SessionNoteSide;
class SessionNoteViewModel;
class StatusChip;
class TextLine;

// The desktop layout of the note screen: a header with the way back to the
// patient's record, the title and session line, the note's chip and its
// actions ("Regenerar", "Aprobar y guardar", "Más acciones"); the note
// (sections edited in place) beside a side panel with the transcript or the
// summary. While the note is written, the generation page replaces all of it.
class APP_EXPORT SessionNoteDesktop : public QWidget
{
    Q_OBJECT

public:
    // The entries of "Más acciones", in the order they are listed.
    enum class Accion { editarTodo, razonamiento, versiones, eliminar };

    explicit SessionNoteDesktop(SessionNoteViewModel *model, QWidget *parent = nullptr);
    void refresh();

    // The entries "Más acciones" offers now (the divider goes before
    // `eliminar` when other entries precede it).
    QList<Accion> acciones() const;
    AppMenu *menu() const { return _menu; }
    // Opens "Más acciones" under its button.
    void openMenu();
    NoteBusyOverlay *busyOverlay() const { return _busy; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:

    SessionNoteViewModel *_model;
    QStackedWidget *_pages = nullptr;
    BackLink *_ficha = nullptr;
    TextLine *_title = nullptr;
    TextLine *_detail = nullptr;
    StatusChip *_chip = nullptr;
    AppButton *_regenerar = nullptr;
    AppButton *_approve = nullptr;
    AppButton *_volver = nullptr;
    AppButton *_more = nullptr;
    AppMenu *_menu = nullptr;
    NoteGenerationDesktop *_generation = nullptr;
    SessionNoteContent *_content = nullptr;
    SegmentedTabs *_sideTabs = nullptr;
    SessionNoteSide *_resumen = nullptr;
    SessionNoteSide *_transcript = nullptr;
    NoteBusyOverlay *_busy = nullptr;
    bool _transcriptAsked = false;
};
