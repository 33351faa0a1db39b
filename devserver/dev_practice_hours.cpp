// Where a session of the demo practice may go: every seed that lays a session
// out relative to the clock asks here, so no hour of the week books two
// patients at once, opens a closed day or runs into a block.
#include "dev_sessions.h"
#include "dev_store.h"

#include <QDateTime>
#include <QTimeZone>

namespace devhours {

constexpr qint64 kMinuteMs = 60'000;
constexpr qint64 kQuarterMs = 15 * kMinuteMs;
// Three weeks either way: past that the practice has no room, which the
// practice's own week never comes near.
constexpr int kMaxSteps = 21 * 24 * 4;

std::optional<int> minuteOfDay(const QString &hhmm)
{
    const QTime time = QTime::fromString(hhmm, QStringLiteral("HH:mm"));
    return time.isValid() ? std::optional<int>(time.msecsSinceStartOfDay() / 60'000) : std::nullopt;
}

} // namespace devhours


bool DevStore::isFreeForSession(const QString &professionalId, qint64 startUtcMs, int minutes, bool withinHours,
                                const QString &except) const
{
    const std::optional<DevProfessional> professional = professionalById(professionalId);
    if (!professional)
        return false;
    const QTimeZone zone(professional->timeZoneId.toLatin1());
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(startUtcMs, zone);
    const qint64 endUtcMs = startUtcMs + qint64(minutes) * devhours::kMinuteMs;
    const QDate day = start.date();
    const int from = start.time().msecsSinceStartOfDay() / 60'000;
    const int to = from + minutes;
    // Over before midnight: a session belongs to one day of the agenda.
    if (to > 24 * 60)
        return false;

    // A day the week opens, from its opening on; inside one of its spans of
    // hours when asked.
    bool open = false;
    bool inside = false;
    std::optional<int> opening;
    for (const DevWeekDay &weekday : weeklySchedule(professionalId)) {
        if (weekday.dayOfWeek != day.dayOfWeek() % 7 || !weekday.enabled)
            continue;
        for (const auto &[a, b] : weekday.ranges) {
            const std::optional<int> rangeFrom = devhours::minuteOfDay(a);
            const std::optional<int> rangeTo = devhours::minuteOfDay(b);
            if (!rangeFrom || !rangeTo)
                continue;
            open = true;
            opening = opening ? std::min(*opening, *rangeFrom) : *rangeFrom;
            inside = inside || (*rangeFrom <= from && to <= *rangeTo);
        }
    }
    if (!open || from < *opening || (withinHours && !inside))
        return false;

    for (const DevBlock &block : _blocks) {
        if (block.professionalId != professionalId || day < block.startDate || day > block.endDate)
            continue;
        if (block.fullDay || !block.fromHHMM || !block.toHHMM)
            return false;
        const std::optional<int> blockFrom = devhours::minuteOfDay(*block.fromHHMM);
        const std::optional<int> blockTo = devhours::minuteOfDay(*block.toHHMM);
        if (blockFrom && blockTo && from < *blockTo && *blockFrom < to)
            return false;
    }
    for (const DevReservation &other : _reservations)
        if (other.id != except && other.professionalId == professionalId && (other.isConfirmed() || other.isRequest())
            && other.startUtcMs < endUtcMs && startUtcMs < other.endUtcMs())
            return false;
    // Recordings of no appointment take their own time.
    if (_recordings)
        for (const DevSesion &sesion : _recordings->all()) {
            if (sesion.esPrueba || sesion.reservationId || !sesion.iniciadaMs || sesion.terapeutaId != professional->userId)
                continue;
            const qint64 recordedEnd = sesion.finalizadaMs.value_or(*sesion.iniciadaMs + 50 * devhours::kMinuteMs);
            if (*sesion.iniciadaMs < endUtcMs && startUtcMs < std::max(recordedEnd, *sesion.iniciadaMs + devhours::kMinuteMs))
                return false;
        }
    return true;
}

qint64 DevStore::freeStart(const QString &professionalId, qint64 wantedUtcMs, int minutes, bool earlier,
                           bool withinHours) const
{
    qint64 start = wantedUtcMs;
    for (int step = 0; step < devhours::kMaxSteps; ++step) {
        if (isFreeForSession(professionalId, start, minutes, withinHours))
            return start;
        start += earlier ? -devhours::kQuarterMs : devhours::kQuarterMs;
    }
    return wantedUtcMs;
}
