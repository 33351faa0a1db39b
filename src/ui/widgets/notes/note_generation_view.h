#pragma once

#include "app_export.h"

#include <QWidget>

class AppButton;
class NoteSectionBadge;
class QVBoxLayout;
class RazonamientoCard;
class SessionNoteViewModel;
class StatusChip;
class StepProgress;
class TextLine;

// What the AI is doing while it writes a session's note, on the compact
// note screen: the step it is on, its reasoning as it arrives, the sections
// written so far and the way out ("Salir y avisarme al terminar"). Refreshed
// in place on every change of the model (a hub event or the 1 s tick).
class APP_EXPORT NoteGenerationView : public QWidget
{
    Q_OBJECT

public:
    // `desktop`: the desktop page's wording and layout (title "Generando tu
    // nota", live chip and elapsed seconds, "Seguir trabajando").
    NoteGenerationView(SessionNoteViewModel *model, bool desktop, QWidget *parent = nullptr);

    void refresh();

private:
    void syncPreview();
    void refreshSeconds();

    SessionNoteViewModel *_model;
    bool _desktop;
    TextLine *_subtitulo = nullptr;
    StepProgress *_progress = nullptr;
    int _shownPaso = -1;
    TextLine *_paso = nullptr;
    StatusChip *_live = nullptr;
    TextLine *_seconds = nullptr;
    QList<TextLine *> _steps;
    RazonamientoCard *_razonamiento = nullptr;
    QWidget *_preview = nullptr;
    QVBoxLayout *_previewList = nullptr;
    struct PreviewRow {
        QWidget *row = nullptr;
        NoteSectionBadge *badge = nullptr;
        TextLine *caption = nullptr;
        TextLine *writing = nullptr;
        TextLine *body = nullptr;
        QWidget *placeholder = nullptr;
    };
    QList<PreviewRow> _previewRows;
};
