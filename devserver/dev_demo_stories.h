#pragma once

#include <QString>
#include <QStringList>

// What each patient of the demo practice brings to therapy, in the words of
// his or her sessions: two topics (a session's title), what was worked on in
// each (its summary) and what changed (its milestones). A patient's sessions
// take them in turn, so no sentence of one patient's sessions is another's,
// and each agrees with the patient's record (general note, intakes).
struct DevStory {
    QStringList titulos;
    QStringList resumenes;
    QStringList hitos;
};

// The story of the demo patient by full name; nothing for anyone else.
const DevStory *demoStoryOf(const QString &nombreCompleto);
