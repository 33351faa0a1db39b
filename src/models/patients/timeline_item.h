#pragma once

#include "app_export.h"
#include "core/civil_date_time.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace models {

// The kinds of row of a patient's timeline, in this order.
enum class TimelineItemKind { session, milestone, admission, generalNote };

// The filter of the desktop timeline, in this order.
enum class TimelineFiltro { todo, hitos, notas };
APP_EXPORT QString timelineFiltroLabel(TimelineFiltro filtro);

// The marker of a compact timeline row, in this order.
enum class TimelineMarker { current, session, milestone, origin };

// One row of a patient's timeline: a recorded session, one of its milestones,
// the latest intake or the general note. Immutable; the with… functions give
// changed copies.
struct APP_EXPORT TimelineItem {
    QString dateLabel;
    QString title;
    QString body;
    std::optional<QString> sesionId;
    TimelineItemKind kind = TimelineItemKind::session;
    QStringList hitos;
    bool hasNote = false;
    // The general note is not written yet.
    bool placeholder = false;
    // The session's audio is still being uploaded or processed.
    bool uploading = false;
    std::optional<QString> uploadLabel;
    std::optional<int> sessionNumber;
    // The note is a draft waiting for the therapist's review.
    bool readyForReview = false;
    // The note is being read (the record shows before its notes arrive), or
    // could not be read: whether there is one, and whether it waits for
    // review, is not known.
    bool noteLoading = false;
    bool noteUnread = false;
    // The clinic's wall-clock time of the row.
    std::optional<core::CivilDateTime> date;

    friend bool operator==(const TimelineItem &, const TimelineItem &) = default;
};

} // namespace models
