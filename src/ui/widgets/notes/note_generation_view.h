#pragma once

#include "app_export.h"
#include "ui/widgets/notes/note_generation_state.h"

#include <QWidget>

#include <functional>

class AppButton;
class NoteSectionBadge;
class QVBoxLayout;
class RazonamientoCard;
class RazonamientoDesktop;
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
    struct Actions {
        // "Salir y avisarme al terminar" / "Seguir trabajando".
        std::function<void()> onSalir;
        // "Ocultar" on the reasoning card, once the preview shows.
        std::function<void()> onToggleThinking;
    };

    // `desktop`: the desktop page's wording and layout (title "Generando tu
    // nota", live chip and elapsed seconds, "Seguir trabajando").
    NoteGenerationView(Actions actions, bool desktop, QWidget *parent = nullptr);

    void setState(const NoteGenerationState &state);
    // Only the elapsed seconds changed (the 1 s tick).
    void setThinkingSeconds(int seconds);

private:
    void syncPreview();
    void refreshSeconds();

    Actions _actions;
    NoteGenerationState _state;
    bool _desktop;
    TextLine *_subtitulo = nullptr;
    StepProgress *_progress = nullptr;
    int _shownPaso = -1;
    TextLine *_paso = nullptr;
    StatusChip *_live = nullptr;
    TextLine *_seconds = nullptr;
    QList<QWidget *> _steps;
    RazonamientoCard *_razonamiento = nullptr;
    RazonamientoDesktop *_razonamientoDesktop = nullptr;
    // The reasoning and preview columns (desktop), which grow as the note is written.
    QWidget *_desktopColumns = nullptr;
    QVBoxLayout *_reasoningSlot = nullptr;
    bool _razonamientoToggle = false;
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
