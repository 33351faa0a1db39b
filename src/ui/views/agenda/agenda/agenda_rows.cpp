#include "ui/views/agenda/agenda/agenda_rows.h"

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
    return end < minutesOf(session.start) ? 24 * 60 : end;
}

std::optional<int> endMinuteOnNextDay(const AgendaSession &session)
{
    const int end = minutesOf(session.end);
    if (end >= minutesOf(session.start) || end == 0)
        return std::nullopt;
    return end;
}

QString formatClock(int minutes)
{
    return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QList<AgendaRow> agendaRows(const QList<AgendaSession> &sessions, std::optional<int> nowMinutes)
{
    QList<AgendaRow> rows;
    bool markerPending = nowMinutes.has_value();
    int holder = -1;
    if (nowMinutes) {
        for (int i = 0; i < sessions.size(); ++i) {
            const int s = minutesOf(sessions.at(i).start);
            const int e = endMinuteOnItsDay(sessions.at(i));
            if (s <= *nowMinutes && *nowMinutes < e) {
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
    for (int i = 0; i < sessions.size(); ++i) {
        const AgendaSession &session = sessions.at(i);
        const int s = minutesOf(session.start);
        const int e = endMinuteOnItsDay(session);
        if (markerPending && *nowMinutes < s) {
            rows.append(nowRow());
            markerPending = false;
        }
        AgendaRow row;
        row.kind = AgendaRowKind::appointment;
        row.session = session;
        row.isPast = nowMinutes && *nowMinutes >= e;
        if (i == holder)
            row.progress = e <= s ? 0.0 : double(*nowMinutes - s) / double(e - s);
        rows.append(row);
        if (i + 1 < sessions.size()) {
            const int next = minutesOf(sessions.at(i + 1).start);
            if (next - e >= 60) {
                if (markerPending && *nowMinutes < next) {
                    rows.append(nowRow());
                    markerPending = false;
                }
                AgendaRow gap;
                gap.kind = AgendaRowKind::gap;
                gap.gapLabel = QStringLiteral("Libre hasta las ") + sessions.at(i + 1).start;
                rows.append(gap);
            }
        }
    }
    if (markerPending)
        rows.append(nowRow());
    return rows;
}
