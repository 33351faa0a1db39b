#pragma once

#include "ui/widgets/notes/note_generation_view.h"

class QWidget;
class SessionNoteViewModel;

// The generation displays draw a NoteGenerationState and call back through
// their actions; these two read the note screen's model for them, and the
// last one keeps a display's elapsed seconds in step with the model's tick.
NoteGenerationState generationStateOf(const SessionNoteViewModel &model);
NoteGenerationView::Actions generationActionsOf(SessionNoteViewModel *model);
void followThinkingTick(SessionNoteViewModel *model, NoteGenerationView *view);
