/*
 * Works out the free slots of a day as whole minutes and turns them back into texts. Held ranges
 * are parsed once, then each candidate start is tested against them.
 */
#include "ui/views/agenda/turno_manual/horario_slot.h"

#include "time/time_of_day.h"

#include <utility>

using time_of_day::formatHm;
using time_of_day::tryParseHm;

namespace {

using HeldPair = std::pair<int, int>;

QList<HeldPair> parseHeld(const QList<models::TimeRange> &held)
{
    QList<HeldPair> pairs;
    pairs.reserve(held.size());
    for (const models::TimeRange &range : held) {
        const std::optional<int> start = tryParseHm(range.start);
        const std::optional<int> end = tryParseHm(range.end);
        // Dropping empty and reversed pairs keeps start < end for each pair that overlapsHeld()
        // sees.
        if (!start || !end || *start >= *end)
            continue;
        pairs.append({*start, *end});
    }
    return pairs;
}

bool overlapsHeld(int start, int duration, const QList<HeldPair> &held)
{
    for (const HeldPair &pair : held) {
        // With 10:00–11:00 held (600, 660) and 60 minutes, a 9:00 start ends at 600 and is free,
        // while 9:30 ends at 630 and overlaps.
        if (start < pair.second && start + duration > pair.first)
            return true;
    }
    return false;
}

} // namespace

QList<HorarioSlot> buildHorarioSlots(int duration, const QList<models::TimeRange> &held,
                                     const std::optional<QStringList> &starts, const QList<models::TimeRange> &ranges)
{
    if (duration < 1)
        duration = 60;
    const QList<HeldPair> heldPairs = parseHeld(held);
    QList<HorarioSlot> found;
    // A list that is present but empty yields no slots; the ranges are not used instead.
    if (starts) {
        for (const QString &text : *starts) {
            const std::optional<int> start = tryParseHm(text);
            if (!start || overlapsHeld(*start, duration, heldPairs))
                continue;
            found.append(HorarioSlot{text, formatHm(*start + duration)});
        }
        return found;
    }
    for (const models::TimeRange &range : ranges) {
        const std::optional<int> from = tryParseHm(range.start);
        const std::optional<int> to = tryParseHm(range.end);
        if (!from || !to || *from >= *to)
            continue;
        // The whole appointment must fit: 9:00–11:00 with 60 minutes gives 9:00, 9:30 and 10:00,
        // but not 10:30.
        for (int start = *from; start + duration <= *to; start += 30) {
            if (overlapsHeld(start, duration, heldPairs))
                continue;
            found.append(HorarioSlot{formatHm(start), formatHm(start + duration)});
        }
    }
    return found;
}
