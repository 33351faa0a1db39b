#pragma once

#include <QtGlobal>

#include <algorithm>

// How many minutes of a session a tramo carries, for every text that counts
// the minutes sent: its own stretch (from where its index starts to where the
// next one starts, or to the end of the audio; the overlap with its neighbours
// is theirs), counted in whole minutes, a started minute as one. A tramo of a
// live recording is one minute; one of a file processed at once is ten, and
// its last one what is left of the file.
namespace tramo_minutes {

// The minutes of a tramo of `tramoSegundos` whose length is not known yet.
inline int nominal(int tramoSegundos)
{
    return std::max(1, tramoSegundos / 60);
}

// The minutes of tramo `indice`, whose audio ends at `audioFinMs` of the session.
inline int of(int indice, qint64 audioFinMs, int tramoSegundos)
{
    const qint64 lengthMs = qint64(std::max(tramoSegundos, 1)) * 1000;
    const qint64 start = qint64(indice) * lengthMs;
    const qint64 own = std::clamp<qint64>(audioFinMs - start, 0, lengthMs);
    if (own <= 0)
        return nominal(tramoSegundos);
    return int(std::max<qint64>(1, (own + 59'999) / 60'000));
}

} // namespace tramo_minutes
