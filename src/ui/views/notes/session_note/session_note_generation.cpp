/*
 * Carries the note screen's model to the generation displays and back: one function copies what
 * they draw, one wraps their buttons as callbacks, and one forwards the running seconds. The
 * copied state does not follow the model, so later changes need a fresh copy.
 */
#include "ui/views/notes/session_note/session_note_generation.h"

#include "ui/views/notes/session_note/session_note_view_model.h"

#include <QPointer>

NoteGenerationState generationStateOf(const SessionNoteViewModel &model)
{
    NoteGenerationState state;
    state.subtitulo = model.subtitulo();
    state.paso = model.pasoActual();
    state.pasosGeneracion = model.pasosGeneracion();
    state.pasoLabel = model.pasoLabel();
    state.realtimeConnected = model.realtimeConnected();
    state.thinkingSeconds = model.thinkingSeconds();
    state.razonamientoPasos = model.razonamientoPasos();
    state.seccionesPlantilla = model.seccionesPlantilla();
    state.seccionesPreview = model.seccionesPreview();
    state.vistaPreviaVisible = model.vistaPreviaVisible();
    return state;
}

NoteGenerationView::Actions generationActionsOf(SessionNoteViewModel *model)
{
    // QPointer turns null when the model is destroyed, so a callback that outlives it does
    // nothing.
    QPointer<SessionNoteViewModel> guarded(model);
    NoteGenerationView::Actions actions;
    actions.onSalir = [guarded] {
        if (guarded)
            core::spawn(guarded->salirYAvisar(), "NoteGeneration.salirYAvisar");
    };
    actions.onToggleThinking = [guarded] {
        if (guarded)
            guarded->toggleThinking();
    };
    return actions;
}

void followThinkingTick(SessionNoteViewModel *model, NoteGenerationView *view)
{
    // With the view as context, Qt drops the connection when either object dies, so the lambda's
    // raw pointers are still valid whenever it runs.
    QObject::connect(model, &SessionNoteViewModel::thinkingTick, view,
                     [model, view] { view->setThinkingSeconds(model->thinkingSeconds()); });
}
