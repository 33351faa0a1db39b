#pragma once

#include "app_export.h"
#include "ui/views/agenda/agenda/agenda_session.h"

#include <QList>
#include <QString>

#include <optional>

enum class AgendaRowKind { appointment, gap, now };

// A row of the compact day list.
struct AgendaRow {
    AgendaRowKind kind = AgendaRowKind::appointment;
    std::optional<AgendaSession> session; // appointment rows
    QString gapLabel;                     // gap rows: "Libre hasta las HH:MM"
    bool isPast = false;                  // appointment rows that ended before now
    std::optional<double> progress;       // only on the appointment that holds now
    bool continued = false;               // the end, after midnight, of the night before's session
};

// "HH:MM" → hours × 60 + minutes (0 for a text that is not a time).
APP_EXPORT int minutesOf(const QString &hhmm);
// Where a session ends, in minutes from the midnight that starts its day: a
// session that runs past midnight (its end reads earlier than its start)
// runs to the end of its day, 1440.
APP_EXPORT int endMinuteOnItsDay(const AgendaSession &session);
// Where a session that ran past midnight ends on the next day, in minutes
// from that midnight; none for a session that ends on its own day (or just
// at midnight).
APP_EXPORT std::optional<int> endMinuteOnNextDay(const AgendaSession &session);
// How the end of the night before's session is read where the next day
// begins with it: "Fin de la sesión del miércoles, de 23:40 a 00:30, Ana
// López". It is never read as a session of that day.
APP_EXPORT QString nightEndSpoken(const AgendaSession &session);
// Minutes since midnight → "HH:MM".
APP_EXPORT QString formatClock(int minutes);

// The rows of one day's sessions (sorted by start): first the parts after
// midnight of the day before's late sessions (`continuing`, running from
// 00:00), then the sessions, a dashed free-time row before each gap of an
// hour or more, and the now marker where now falls, unless a session holds
// now (it then carries the progress).
APP_EXPORT QList<AgendaRow> agendaRows(const QList<AgendaSession> &sessions, std::optional<int> nowMinutes,
                                       const QList<AgendaSession> &continuing = {});
