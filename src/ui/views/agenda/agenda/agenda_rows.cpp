/*
 * Converts sessions' clock texts to minutes of one day and builds the compact day list from them.
 * agendaRows() first places every session as a span on that day, then finds the span holding now,
 * and finally walks the spans in order to emit rows. The now marker appears at most once, and not
 * at all when a session holds now.
 */
#include "ui/views/agenda/agenda/agenda_rows.h"

#include "time/spanish_dates.h"

// "09:30" gives 9 * 60 + 30 = 570. A part that does not parse counts as 0.
int minutesOf(const QString &hhmm)
{
    const QStringList parts = hhmm.split(QLatin1Char(':'));
    if (parts.size() < 2)
        return 0;
    return parts.at(0).trimmed().toInt() * 60 + parts.at(1).left(2).toInt();
}

int endMinuteOnItsDay(const AgendaSession &session)
{
    const int end = minutesOf(session.end);
    // For 23:40 to 00:30, 30 is less than 1420, so the result is 1440. An end of 00:00 is handled
    // the same way.
    return end < minutesOf(session.start) ? 24 * 60 : end;
}

std::optional<int> endMinuteOnNextDay(const AgendaSession &session)
{
    const int end = minutesOf(session.end);
    // An end of exactly 00:00 leaves nothing to show on the next day, while 00:30 returns 30.
    if (end >= minutesOf(session.start) || end == 0)
        return std::nullopt;
    return end;
}

QString nightEndSpoken(const AgendaSession &session)
{
    return QStringLiteral("Fin de la sesión del ") + spanish_dates::weekdayName(session.date.dayOfWeek()).toLower()
           + QStringLiteral(", de ") + session.start + QStringLiteral(" a ") + session.end + QStringLiteral(", ")
           + session.clientName;
}

QString formatClock(int minutes)
{
    return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

namespace {

// A session as the day list places it: where it starts and ends on this day.
struct DaySpan {
    // Points into the caller's lists, so a span is valid only during the call; the rows receive
    // copies.
    const AgendaSession *session;
    int start;
    int end;
    bool continued;
};

} // namespace

QList<AgendaRow> agendaRows(const QList<AgendaSession> &sessions, std::optional<int> nowMinutes,
                            const QList<AgendaSession> &continuing)
{
    QList<DaySpan> spans;
    spans.reserve(continuing.size() + sessions.size());
    for (const AgendaSession &session : continuing)
        if (const std::optional<int> end = endMinuteOnNextDay(session))
            spans.append({&session, 0, *end, true});
    for (const AgendaSession &session : sessions)
        spans.append({&session, minutesOf(session.start), endMinuteOnItsDay(session), false});

    QList<AgendaRow> rows;
    bool markerPending = nowMinutes.has_value();
    int holder = -1;
    if (nowMinutes) {
        for (int i = 0; i < spans.size(); ++i) {
            // The end is exclusive: at 11:00 a session from 10:00 to 11:00 is over and one
            // starting at 11:00 holds now. If sessions overlap, the first in the list wins.
            if (spans.at(i).start <= *nowMinutes && *nowMinutes < spans.at(i).end) {
                holder = i;
                markerPending = false;
                break;
            }
        }
    }
    const auto nowRow = [] {
        AgendaRow row;
        row.kind = AgendaRowKind::now;
        return row;
    };
    for (int i = 0; i < spans.size(); ++i) {
        const DaySpan &span = spans.at(i);
        const int s = span.start;
        const int e = span.end;
        if (markerPending && *nowMinutes < s) {
            rows.append(nowRow());
            markerPending = false;
        }
        AgendaRow row;
        row.kind = AgendaRowKind::appointment;
        row.session = *span.session;
        row.continued = span.continued;
        row.isPast = nowMinutes && *nowMinutes >= e;
        // At 10:15, a session from 10:00 to 11:00 gives 15 / 60 = 0.25.
        if (i == holder)
            row.progress = e <= s ? 0.0 : double(*nowMinutes - s) / double(e - s);
        rows.append(row);
        if (i + 1 < spans.size()) {
            const int next = spans.at(i + 1).start;
            if (next - e >= 60) {
                // Now inside a long gap goes before the gap row: with an end at 10:00, the next
                // start at 12:00 and now at 10:30, the order is appointment, now, gap. In a
                // shorter gap the check at the top of the next pass places it.
                if (markerPending && *nowMinutes < next) {
                    rows.append(nowRow());
                    markerPending = false;
                }
                AgendaRow gap;
                gap.kind = AgendaRowKind::gap;
                gap.gapLabel = QStringLiteral("Libre hasta las ") + spans.at(i + 1).session->start;
                rows.append(gap);
            }
        }
    }
    // Now falls after the last session, or the day has none.
    if (markerPending)
        rows.append(nowRow());
    return rows;
}
