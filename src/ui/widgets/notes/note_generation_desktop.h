#pragma once

#include "app_export.h"
#include "ui/widgets/notes/note_generation_view.h"

// The desktop page shown while a note is written: the five steps side by
// side with the live chip and the elapsed seconds, the reasoning beside the
// preview, and "Seguir trabajando".
class APP_EXPORT NoteGenerationDesktop : public NoteGenerationView
{
    Q_OBJECT

public:
    explicit NoteGenerationDesktop(Actions actions, QWidget *parent = nullptr)
        : NoteGenerationView(std::move(actions), true, parent)
    {
    }
};
