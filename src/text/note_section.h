#pragma once

// One section of a note as the note screen shows it: built one to one, in
// order, from the note's sections, and drawn by the note layouts.

#include <QString>

namespace ui {

struct NoteSection {
    QString codigo; // section code, e.g. "S"
    QString titulo;
    QString cuerpo; // markdown
    bool operator==(const NoteSection &) const = default;
};

} // namespace ui
