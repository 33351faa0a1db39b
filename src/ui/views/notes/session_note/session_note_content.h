#pragma once

#include "app_export.h"
#include "text/note_section.h"
#include "ui/widgets/notes/note_image_state.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class AiLabel;
class AppButton;
class AppSkeleton;
class NoteToolbar;
class ReasoningStream;
class QVBoxLayout;
class ReloadFailedBar;
class RiskPager;
class SessionNoteViewModel;
class TextLine;

// "Reintentar" on a photo of the note, in every editor and view of the note
// screen: asks the model for a fresh address, none when the model is gone.
APP_EXPORT NoteImageState::Refresh sessionNoteImageRefresh(SessionNoteViewModel *model);

// The note column of the note screen, shared by the compact and desktop
// layouts: the state blocks (no audio, error, no note yet, loading), then
// the note itself (compact: the reasoning panel, meta line and draft label;
// desktop: the earlier-version banner; then risks, sections, suggestions,
// the therapist's remarks, privacy line). On the desktop a section is edited
// in place, with the note toolbar, and no other card opens while it is. It updates the widgets it has: a hub
// event, a poll or the 1 s tick changes texts in place, and section cards are
// rebuilt only when the sections or the editing state change.
class APP_EXPORT SessionNoteContent : public QWidget
{
    Q_OBJECT

public:
    SessionNoteContent(SessionNoteViewModel *model, bool desktop, QWidget *parent = nullptr);

    void refresh();
    // The regenerate flow: the template picker, then the model's regeneration.
    void regenerarFlow();
    // "Reintentar la nota": the regeneration that got no answer again, or the regenerate flow.
    void reintentarFlow();
    void abrirRazonamiento();
    void abrirVersiones();

private:
    void rebuildSections();
    QWidget *sectionCard(const ui::NoteSection &section, bool editable);
    QWidget *editorCard(const ui::NoteSection &section);
    void rebuildExtras();
    void refreshEditorCard();

    SessionNoteViewModel *_model;
    bool _desktop;
    TextLine *_error = nullptr;
    QWidget *_errorBox = nullptr;
    QWidget *_blockSinAudio = nullptr;
    QWidget *_blockError = nullptr;
    TextLine *_blockErrorText = nullptr;
    AppButton *_reintentar = nullptr;
    AppButton *_reintentarRegeneracion = nullptr;
    QWidget *_blockSinNota = nullptr;
    QWidget *_blockCarga = nullptr;
    TextLine *_blockCargaText = nullptr;
    // Over the top of the page's scrolling area, not in the column: the note
    // does not move when it comes or goes.
    QPointer<ReloadFailedBar> _recargaFallida;
    QWidget *_recuperado = nullptr;
    TextLine *_recuperadoText = nullptr;
    QWidget *_skeleton = nullptr;
    TextLine *_skeletonLabel = nullptr;
    QWidget *_noteView = nullptr;
    ReasoningStream *_stream = nullptr;
    QWidget *_metaLine = nullptr;
    QWidget *_versionBanner = nullptr;
    TextLine *_versionBannerText = nullptr;
    TextLine *_privacy = nullptr;
    TextLine *_meta = nullptr;
    QWidget *_metaButtons = nullptr;
    AppButton *_regenerar = nullptr;
    AiLabel *_draftLabel = nullptr;
    RiskPager *_risks = nullptr;
    QVBoxLayout *_sections = nullptr;
    QVBoxLayout *_extras = nullptr;
    QString _sectionsKey;
    // The card of the section being edited in place, and what it was built for.
    QPointer<QWidget> _editorCard;
    QString _editorCardKey;
    // The in-place editor's parts that follow the model without a rebuild.
    QPointer<TextLine> _editorPosition;
    QPointer<AppButton> _editorSave;
    QPointer<AppButton> _editorCancel;
    QPointer<class NoteSaveFailure> _editorFailure;
    QPointer<class NoteSaveFailure> _editorNotice;
    QPointer<NoteToolbar> _editorToolbar;
    QString _extrasKey;
};
